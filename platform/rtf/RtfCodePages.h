#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <map>

namespace crivex::rtf {

constexpr int WindowsLatin1 = 1252;

// The Windows code page of an RTF font character set (\fcharsetN); 0 for the default and
// symbol sets and unknown ones, whose text follows the document's own code page.
int codePageOfCharset(int charset);

// The control characters no document text keeps (all but tab).
bool isDroppedControl(char16_t unit);

// The Windows-1252 byte of a UTF-16 unit, or -1 when the code page has none for it.
int windows1252Byte(char16_t unit);

// Decodes single- and multi-byte code pages; Windows-1252 (the common case) by its own table,
// others through ICU, falling back to Windows-1252 where a code page is unknown. Control bytes
// other than tab are dropped.
class CodePageDecoder {
public:
    void append(QString &out, QByteArrayView bytes, int codePage);

private:
    QStringDecoder *decoderFor(int codePage);
    std::map<int, QStringDecoder> decoders_;
};

} // namespace crivex::rtf
