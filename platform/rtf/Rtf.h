#pragma once

#include <QByteArray>
#include <QTextDocument>

namespace crivex {

// Replaces the document's content with the RTF text: paragraphs and their alignment, tabs,
// line breaks and the character formats bold, italic, underline, strike, font, size and colour.
// Text is decoded by the document's code page (\ansicpg) or the font's character set, \'hh and
// \uN with its \ucN fallback; tables of styles, pictures, document information and other
// destinations are skipped. A text that does not begin as RTF is taken as plain text (UTF-8,
// else Windows-1252). A damaged document is read as far as it goes; reading never fails, takes
// time linear in the input and memory bounded by it.
void readRtf(const QByteArray &rtf, QTextDocument &document);

// The document as RTF that rich-edit controls and office programs read back with the same
// text, paragraphs, alignment and character formats: Windows-1252 with \'hh, \uN? for the
// other characters.
QByteArray writeRtf(const QTextDocument &document);

} // namespace crivex
