#pragma once

namespace crivex {

// Installs Qt's own translations (the texts of its standard buttons and dialogs: "Cancelar" for
// "Cancel") in the application, once per process: the system's Portuguese when its language is
// Portuguese, else Brazilian Portuguese, the language of every other text of the windows. Without
// the translation files (Debian's qt6-translations-l10n) Qt's English texts stay.
void InstallQtTranslations();

} // namespace crivex
