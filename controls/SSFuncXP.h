#pragma once

#include <QChar>
#include <QColor>

#include <optional>

class QKeyEvent;
class QWidget;

namespace crivex {

// The two one-pixel frames of the XP-style controls along the control's edge: grey outside and
// the background inside, both dark blue while the control is hot (mouse over it) or focused.
void DrawBorder(QWidget &control, const QColor &background, bool hotOrFocused);

// The control's background (the base colour of its box) in every state of its palette.
void SetBackgroundColour(QWidget &control, const QColor &colour);
// The colour of the control's text in every state of its palette.
void SetTextColour(QWidget &control, const QColor &colour);

// The character a key press types, as the original platform's key-press event saw it: Enter is
// carriage return, Esc 27, backspace 8, Ctrl with a letter the control characters 1 to 26; none
// for keys that type nothing (arrows, Delete, function keys).
std::optional<QChar> TypedCharacter(const QKeyEvent &event);

} // namespace crivex
