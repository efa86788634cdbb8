#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace crivex::host {

// The X display Qt's default platform would open, when it cannot be opened: its name (empty when
// DISPLAY is not set). Nothing when it opens, or when another platform is chosen (QT_QPA_PLATFORM,
// a Wayland session), whose own start then reports what fails. Asked before the application is
// made, since Qt ends the program with an abort when the display cannot be opened.
std::optional<QString> UnopenableDisplay();

// Quiets the lines Qt prints on a normal run without a display: the runtime folder it makes
// itself when XDG_RUNTIME_DIR is not set, and the offscreen platform's notes on window hints it
// does not support. Every other message goes where it went.
void QuietPlatformNotes();

} // namespace crivex::host
