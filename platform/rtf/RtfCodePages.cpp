#include "platform/rtf/RtfCodePages.h"

#include <array>

namespace crivex::rtf {

namespace {

// Windows-1252 from 0x80 to 0x9F; the five bytes the code page leaves undefined map to the
// control character of the same value, as Windows itself converts them.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

const char *icuName(int codePage)
{
    switch (codePage) {
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 10000: return "macintosh";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

} // namespace

bool isDroppedControl(char16_t unit)
{
    return (unit < 0x20 && unit != u'\t') || unit == 0x7F || (unit >= 0x80 && unit < 0xA0);
}

int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return WindowsLatin1;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 255: return 437;
    default: return 0;
    }
}

int windows1252Byte(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF))
        return unit;
    for (std::size_t i = 0; i < windows1252High.size(); ++i) {
        if (windows1252High[i] == unit && !isDroppedControl(unit))
            return int(0x80 + i);
    }
    return -1;
}

QStringDecoder *CodePageDecoder::decoderFor(int codePage)
{
    auto found = decoders_.find(codePage);
    if (found == decoders_.end()) {
        const char *name = icuName(codePage);
        const QByteArray windowsName = "windows-" + QByteArray::number(codePage);
        QStringDecoder decoder(name ? name : windowsName.constData(), QStringDecoder::Flag::Stateless);
        if (!decoder.isValid())
            decoder = QStringDecoder(("CP" + QByteArray::number(codePage)).constData(),
                                     QStringDecoder::Flag::Stateless);
        found = decoders_.emplace(codePage, std::move(decoder)).first;
    }
    return found->second.isValid() ? &found->second : nullptr;
}

void CodePageDecoder::append(QString &out, QByteArrayView bytes, int codePage)
{
    QStringDecoder *decoder = codePage == WindowsLatin1 ? nullptr : decoderFor(codePage);
    if (decoder) {
        const QString text = decoder->decode(bytes);
        decoder->resetState();
        out.reserve(out.size() + text.size());
        for (const QChar c : text) {
            if (!isDroppedControl(c.unicode()))
                out.append(c);
        }
        return;
    }
    const qsizetype start = out.size();
    out.resize(start + bytes.size());
    QChar *to = out.data() + start;
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        const char16_t unit = b >= 0x80 && b < 0xA0 ? windows1252High[b - 0x80] : char16_t(b);
        if (!isDroppedControl(unit))
            *to++ = QChar(unit);
    }
    out.truncate(to - out.constData());
}

} // namespace crivex::rtf
