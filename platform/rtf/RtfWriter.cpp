/*
 * Turns a QTextDocument into RTF bytes in two passes over its blocks. The first pass calls
 * formatOf() for its side effect of filling the font and colour tables, header() then writes those
 * tables, and the second pass writes the text, with switchTo() and align() putting out only what
 * differs from the state last written. pendingSpace_ is shared by the writing methods: it is set
 * after a control word and tells endWord() whether the next plain character needs a blank first. A
 * Writer serves one write(), since out_ is never emptied.
 */
#include "platform/rtf/Rtf.h"
#include "platform/rtf/RtfCodePages.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCharFormat>

#include <cmath>

namespace crivex {

namespace {

using namespace rtf;

// The character formats RTF carries, resolved against the document's default font.
struct RunFormat {
    int font = 0;       // index into the font table; 0 is the default font
    int halfPoints = 24;
    int colour = 0;     // index into the colour table; 0 is automatic
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const RunFormat &) const = default;
};

class Writer {
public:
    explicit Writer(const QTextDocument &document) : document_(document)
    {
        const QFont font = document.defaultFont();
        defaultFamily_ = font.family();
        // RTF counts sizes in half points, so 10.5 points becomes 21. A font sized in pixels
        // reports a point size of -1 and falls back to 24, which is 12 points.
        defaultHalfPoints_ = font.pointSizeF() > 0 ? int(std::lround(font.pointSizeF() * 2)) : 24;
        // The default family must take index 0: \deff0 in the header and a run without a family of
        // its own both refer to it.
        fonts_.append(defaultFamily_);
        fontIndex_.insert(defaultFamily_, 0);
    }

    QByteArray write()
    {
        // The tables come first in RTF, so the formats are looked at once before the text.
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            // An empty block has length 1, its separator, and no fragments, so its own character
            // format is looked at instead.
            if (block.length() <= 1)
                formatOf(block.charFormat());
            for (auto it = block.begin(); !it.atEnd(); ++it)
                formatOf(it.fragment().charFormat());
        }
        out_.reserve(document_.characterCount() + 1024);
        // Needs the finished tables: a font or colour first met after this point would get an
        // index the written header does not list.
        header();
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            align(block.blockFormat().alignment());
            if (block.length() <= 1)
                switchTo(formatOf(block.charFormat()));
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                switchTo(formatOf(fragment.charFormat()));
                text(fragment.text());
            }
            out_.append("\\par\n");
            // The line feed has already ended \par, so a blank written after it would count as
            // text.
            pendingSpace_ = false;
        }
        out_.append("}\n");
        return out_;
    }

private:
    RunFormat formatOf(const QTextCharFormat &format)
    {
        RunFormat run;
        const QString family = format.fontFamilies().toStringList().value(0);
        if (!family.isEmpty()) {
            auto found = fontIndex_.constFind(family);
            if (found == fontIndex_.cend()) {
                // The size before the append is the index the new family is about to get.
                found = fontIndex_.insert(family, int(fonts_.size()));
                fonts_.append(family);
            }
            run.font = *found;
        }
        const double points = format.fontPointSize();
        // A format without a point size gives 0 here and takes the default; a tiny size is kept at
        // one half point at least.
        run.halfPoints = points > 0 ? std::max(1, int(std::lround(points * 2))) : defaultHalfPoints_;
        if (format.foreground().style() != Qt::NoBrush) {
            const QRgb rgb = format.foreground().color().rgb();
            auto found = colourIndex_.constFind(rgb);
            if (found == colourIndex_.cend()) {
                // Entry 0 of the colour table is the empty one that header() writes for the
                // automatic colour, so the first colour in colours_ gets index 1.
                found = colourIndex_.insert(rgb, int(colours_.size()) + 1);
                colours_.append(rgb);
            }
            run.colour = *found;
        }
        // Weights above Medium, from DemiBold on, count as bold, as RTF has only on and off. A
        // format that sets no weight follows the default font.
        run.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() > QFont::Medium
                                                               : document_.defaultFont().bold();
        run.italic = format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic()
                                                                 : document_.defaultFont().italic();
        run.underline = format.fontUnderline();
        run.strike = format.fontStrikeOut();
        return run;
    }

    void header()
    {
        out_.append("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl");
        for (qsizetype i = 0; i < fonts_.size(); ++i) {
            out_.append("{\\f").append(QByteArray::number(i)).append("\\fnil\\fcharset0 ");
            // A semicolon would end the name early; nothing in RTF escapes it.
            text(QString(fonts_[i]).remove(u';'));
            pendingSpace_ = false;
            out_.append(";}");
        }
        out_.append("}\n{\\colortbl ;");
        for (const QRgb rgb : colours_) {
            out_.append("\\red").append(QByteArray::number(qRed(rgb)));
            out_.append("\\green").append(QByteArray::number(qGreen(rgb)));
            out_.append("\\blue").append(QByteArray::number(qBlue(rgb))).append(';');
        }
        out_.append("}\n\\viewkind4\\pard\\plain");
        // \plain puts the reader back to the default font, 12 points and no styles, and current_
        // has to say the same. If the two differed, switchTo() would leave out a change the reader
        // needs.
        current_ = RunFormat();
        current_.halfPoints = 24;
        pendingSpace_ = true;
    }

    void word(const char *name, int param)
    {
        out_.append('\\').append(name).append(QByteArray::number(param));
        pendingSpace_ = true;
    }

    void toggle(const char *on, const char *off, bool value)
    {
        out_.append('\\').append(value ? on : off);
        pendingSpace_ = true;
    }

    void switchTo(const RunFormat &run)
    {
        if (run == current_)
            return;
        if (run.font != current_.font)
            word("f", run.font);
        if (run.halfPoints != current_.halfPoints)
            word("fs", run.halfPoints);
        if (run.colour != current_.colour)
            word("cf", run.colour);
        if (run.bold != current_.bold)
            toggle("b", "b0", run.bold);
        if (run.italic != current_.italic)
            toggle("i", "i0", run.italic);
        if (run.underline != current_.underline)
            toggle("ul", "ulnone", run.underline);
        if (run.strike != current_.strike)
            toggle("strike", "strike0", run.strike);
        current_ = run;
    }

    void align(Qt::Alignment alignment)
    {
        const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
        // An alignment with none of these flags falls through to left.
        const char *word = horizontal & Qt::AlignHCenter     ? "qc"
                           : horizontal & Qt::AlignJustify   ? "qj"
                           : horizontal & (Qt::AlignRight | Qt::AlignTrailing) ? "qr"
                                                                  : "ql";
        // RTF carries the alignment over \par to the next paragraph, so only a change is written.
        // The initial "ql" matches the state after \pard in the header.
        if (qstrcmp(word, alignmentWord_) != 0) {
            out_.append('\\').append(word);
            alignmentWord_ = word;
            pendingSpace_ = true;
        }
    }

    // The blank that ends a control word before text that could be read as part of it.
    void endWord()
    {
        if (pendingSpace_) {
            out_.append(' ');
            pendingSpace_ = false;
        }
    }

    void text(QStringView text)
    {
        static constexpr char hex[] = "0123456789abcdef";
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == u'\t' || u == QChar::LineSeparator || u == QChar::ParagraphSeparator) {
                out_.append(u == u'\t' ? "\\tab" : u == QChar::LineSeparator ? "\\line" : "\\par");
                pendingSpace_ = true;
                continue;
            }
            // Other control characters and the placeholder Qt puts in the text for an embedded
            // object are dropped.
            if (u < 0x20 || u == QChar::ObjectReplacementCharacter)
                continue;
            if (u < 0x80) {
                // Without the blank, \b followed by the text "old" would read as the control word
                // \bold.
                endWord();
                if (u == u'\\' || u == u'{' || u == u'}')
                    out_.append('\\');
                out_.append(char(u));
                continue;
            }
            // The escapes below start with a backslash, which ends a control word by itself, so no
            // blank is due.
            pendingSpace_ = false;
            const int byte = windows1252Byte(u);
            if (byte >= 0) {
                // Two lower-case hex digits: a byte of 233 is written as \'e9.
                const char escaped[] = {'\\', '\'', hex[byte >> 4], hex[byte & 15]};
                out_.append(escaped, sizeof escaped);
            } else {
                out_.append("\\u").append(QByteArray::number(u > 0x7FFF ? int(u) - 65536 : int(u))).append('?');
            }
        }
    }

    // Held by reference, so the document must outlive the Writer.
    const QTextDocument &document_;
    QString defaultFamily_;
    int defaultHalfPoints_ = 24;
    QStringList fonts_;
    QHash<QString, int> fontIndex_;
    QList<QRgb> colours_;
    QHash<QRgb, int> colourIndex_;
    RunFormat current_;
    const char *alignmentWord_ = "ql";
    bool pendingSpace_ = false;
    QByteArray out_;
};

} // namespace

QByteArray writeRtf(const QTextDocument &document)
{
    return Writer(document).write();
}

} // namespace crivex
