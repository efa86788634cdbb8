#pragma once

#include "platform/system/Dialogs.h"

#include <QString>

#include <optional>

class QWidget;

namespace crivex {

// The font dialog the memo's "Fontes" opens: Qt's font chooser with a "Cor:" list of the sixteen
// colours a Windows font dialog offers (the initial colour joins the list when it is none of
// them). Nothing when cancelled.
std::optional<FontChoice> ChooseFontAndColour(QWidget *parent, const QString &title, const FontChoice &initial);

} // namespace crivex
