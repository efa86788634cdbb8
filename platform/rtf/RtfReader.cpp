#include "platform/rtf/Rtf.h"
#include "platform/rtf/RtfCodePages.h"
#include "platform/rtf/RtfTokenizer.h"

#include <QColor>
#include <QHash>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace crivex {

namespace {

using namespace rtf;

// Groups deeper than this still give their text, but their format changes and destinations are
// ignored, so that hostile nesting cannot grow the state stack.
constexpr std::size_t MaxGroupDepth = 1000;
// Font and colour numbers are 16-bit in RTF; tables beyond that are hostile.
constexpr qsizetype MaxTableEntries = 32768;
constexpr int DefaultHalfPoints = 24;
constexpr int MaxHalfPoints = 3276;
constexpr std::size_t MaxWordLength = 32;

enum class Destination : quint8 { Body, FontTable, ColorTable, Skipped };

struct CharState {
    int font = -1; // -1: the document's default font (\deff)
    int halfPoints = DefaultHalfPoints;
    int colour = 0; // 0: automatic
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool operator==(const CharState &) const = default;
};

struct GroupState {
    CharState chars;
    Destination destination = Destination::Body;
    int fallbackLength = 1; // \ucN: characters that stand in for each \uN
    Qt::Alignment alignment = Qt::AlignLeft;
};

enum class Word : quint8 {
    Ansi, AnsiCpg, Mac, Pc, Pca, Deff, Uc, U,
    FontTable, ColorTable, SkippedDestination,
    F, FCharset, Cpg, Red, Green, Blue,
    Plain, Bold, Italic, Underline, UnderlineStyle, UnderlineNone, Strike, FontSize, Colour,
    Par, Line, Tab, Character,
    ParagraphDefaults, AlignLeft, AlignRight, AlignCentre, AlignJustify,
};

struct WordInfo {
    Word word;
    char16_t character = 0; // for Word::Character
};

const std::unordered_map<std::string_view, WordInfo> &wordTable()
{
    static const std::unordered_map<std::string_view, WordInfo> table = [] {
        std::unordered_map<std::string_view, WordInfo> t = {
            {"ansi", {Word::Ansi}}, {"ansicpg", {Word::AnsiCpg}}, {"mac", {Word::Mac}},
            {"pc", {Word::Pc}}, {"pca", {Word::Pca}}, {"deff", {Word::Deff}}, {"uc", {Word::Uc}},
            {"u", {Word::U}}, {"fonttbl", {Word::FontTable}}, {"colortbl", {Word::ColorTable}},
            {"f", {Word::F}}, {"fcharset", {Word::FCharset}}, {"cpg", {Word::Cpg}},
            {"red", {Word::Red}}, {"green", {Word::Green}}, {"blue", {Word::Blue}},
            {"pard", {Word::ParagraphDefaults}}, {"ql", {Word::AlignLeft}}, {"qr", {Word::AlignRight}},
            {"qc", {Word::AlignCentre}}, {"qj", {Word::AlignJustify}},
            {"plain", {Word::Plain}}, {"b", {Word::Bold}}, {"i", {Word::Italic}},
            {"ul", {Word::Underline}}, {"ulnone", {Word::UnderlineNone}},
            {"strike", {Word::Strike}}, {"striked", {Word::Strike}},
            {"fs", {Word::FontSize}}, {"cf", {Word::Colour}},
            {"par", {Word::Par}}, {"sect", {Word::Par}}, {"page", {Word::Par}},
            {"row", {Word::Par}}, {"nestrow", {Word::Par}},
            {"line", {Word::Line}}, {"tab", {Word::Tab}}, {"cell", {Word::Tab}},
            {"nestcell", {Word::Tab}},
            {"emdash", {Word::Character, 0x2014}}, {"endash", {Word::Character, 0x2013}},
            {"emspace", {Word::Character, 0x2003}}, {"enspace", {Word::Character, 0x2002}},
            {"qmspace", {Word::Character, 0x2005}}, {"bullet", {Word::Character, 0x2022}},
            {"lquote", {Word::Character, 0x2018}}, {"rquote", {Word::Character, 0x2019}},
            {"ldblquote", {Word::Character, 0x201C}}, {"rdblquote", {Word::Character, 0x201D}},
            {"zwj", {Word::Character, 0x200D}}, {"zwnj", {Word::Character, 0x200C}},
        };
        for (const char *style : {"uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                                  "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                                  "ululdbwave", "ulw", "ulwave"})
            t.emplace(style, WordInfo{Word::UnderlineStyle});
        // Destinations whose text is not part of the document's text, for writers that do not
        // mark them with \*.
        for (const char *skipped :
             {"aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnid", "author",
              "bkmkend", "bkmkstart", "blipuid", "buptim", "colorschememapping", "comment", "company",
              "creatim", "datastore", "doccomm", "docvar", "falt", "filetbl", "fldinst", "fontemb",
              "fontfile", "footer", "footerf", "footerl", "footerr", "footnote", "ftncn", "ftnsep",
              "ftnsepc", "generator", "header", "headerf", "headerl", "headerr", "info", "keywords",
              "latentstyles", "listoverridetable", "listtable", "mmathPr", "nonshppict", "objdata",
              "operator", "panose", "pgdsctbl", "pict", "printim", "private", "revtbl", "revtim",
              "rsidtbl", "shpinst", "stylesheet", "subject", "tc", "template", "themedata", "title",
              "txe", "userprops", "xe", "xmlnstbl"})
            t.emplace(skipped, WordInfo{Word::SkippedDestination});
        return t;
    }();
    return table;
}

struct FontEntry {
    QString family;
    int codePage = 0; // 0: the document's code page
};

class Reader {
public:
    explicit Reader(QTextDocument &document) : cursor_(&document) {}

    void read(const QByteArray &rtf)
    {
        const qsizetype start = std::max<qsizetype>(0, rtf.indexOf('{'));
        Tokenizer tokens(rtf.constData() + start, rtf.constData() + rtf.size());
        stack_.reserve(64);
        stack_.emplace_back();
        cursor_.beginEditBlock();
        for (Token t = tokens.next(); t.kind != Token::Kind::End; t = tokens.next()) {
            if (fallbackToSkip_ > 0 && !skipFallback(t))
                continue;
            if (!dispatch(t))
                break;
        }
        finish();
        cursor_.endEditBlock();
    }

private:
    GroupState &top() { return stack_.back(); }

    // Drops what stands in for the last \uN; false when the token was consumed by it. A group
    // brace ends the fallback.
    bool skipFallback(Token &t)
    {
        switch (t.kind) {
        case Token::Kind::GroupOpen:
        case Token::Kind::GroupClose:
            fallbackToSkip_ = 0;
            return true;
        case Token::Kind::Text: {
            const qsizetype n = std::min<qsizetype>(fallbackToSkip_, t.end - t.begin);
            t.begin += n;
            fallbackToSkip_ -= int(n);
            return t.begin != t.end;
        }
        default:
            --fallbackToSkip_;
            return false;
        }
    }

    // False when the document's outermost group has closed.
    bool dispatch(const Token &t)
    {
        switch (t.kind) {
        case Token::Kind::GroupOpen:
            if (stack_.size() < MaxGroupDepth)
                stack_.push_back(top());
            else
                ++overflowDepth_;
            return true;
        case Token::Kind::GroupClose:
            return closeGroup();
        case Token::Kind::Text:
            text(t.begin, t.end);
            return true;
        case Token::Kind::HexByte:
            byte(t.symbol);
            return true;
        case Token::Kind::Symbol:
            symbol(t.symbol);
            return true;
        case Token::Kind::Word:
            word(std::string_view(t.begin, std::min<std::size_t>(t.end - t.begin, MaxWordLength + 1)),
                 t.hasParam, t.param);
            return true;
        case Token::Kind::Binary:
        case Token::Kind::End:
            return true;
        }
        return true;
    }

    bool closeGroup()
    {
        if (overflowDepth_ > 0) {
            --overflowDepth_;
            return true;
        }
        if (stack_.size() <= 1)
            return false;
        if (top().destination == Destination::FontTable)
            commitFont();
        stack_.pop_back();
        return stack_.size() > 1;
    }

    void symbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            text(&c, &c + 1);
            break;
        case '~': unit(0x00A0); break;
        case '_': unit(0x2011); break;
        case '\r':
        case '\n': paragraph(); break;
        case '*':
            if (overflowDepth_ == 0)
                top().destination = Destination::Skipped;
            break;
        default: break; // \- optional hyphen, \| \: and unknown symbols
        }
    }

    void word(std::string_view name, bool hasParam, int param)
    {
        const auto &table = wordTable();
        const auto found = table.find(name);
        if (found == table.end())
            return;
        const WordInfo info = found->second;
        GroupState &group = top();
        const bool on = !hasParam || param != 0;
        switch (info.word) {
        case Word::Par: paragraph(); return;
        case Word::Line: unit(0x2028); return;
        case Word::Tab: unit(u'\t'); return;
        case Word::Character: unit(info.character); return;
        case Word::U:
            if (!hasParam)
                return;
            unit(param >= -32768 && param < 0 ? char16_t(param + 65536)
                 : param >= 0 && param <= 0xFFFF ? char16_t(param) : char16_t(0xFFFD));
            if (group.destination != Destination::Skipped)
                fallbackToSkip_ = group.fallbackLength;
            return;
        default: break;
        }
        // Below here only state changes, which groups past the depth limit do not make.
        if (overflowDepth_ > 0 || group.destination == Destination::Skipped)
            return;
        switch (info.word) {
        case Word::Ansi: codePage_ = WindowsLatin1; return;
        case Word::AnsiCpg:
            if (param > 0)
                codePage_ = param;
            return;
        case Word::Mac: codePage_ = 10000; return;
        case Word::Pc: codePage_ = 437; return;
        case Word::Pca: codePage_ = 850; return;
        case Word::Deff: defaultFont_ = std::max(0, param); return;
        case Word::Uc: group.fallbackLength = hasParam ? std::max(0, param) : 1; return;
        case Word::FontTable: group.destination = Destination::FontTable; return;
        case Word::ColorTable: group.destination = Destination::ColorTable; return;
        case Word::SkippedDestination: group.destination = Destination::Skipped; return;
        default: break;
        }
        if (group.destination == Destination::FontTable) {
            fontTableWord(info.word, param);
            return;
        }
        if (group.destination == Destination::ColorTable) {
            const int component = std::clamp(param, 0, 255);
            colourHasValue_ = true;
            if (info.word == Word::Red)
                colour_.setRed(component);
            else if (info.word == Word::Green)
                colour_.setGreen(component);
            else if (info.word == Word::Blue)
                colour_.setBlue(component);
            return;
        }
        CharState &chars = group.chars;
        switch (info.word) {
        case Word::Plain: chars = CharState(); break;
        case Word::Bold: chars.bold = on; break;
        case Word::Italic: chars.italic = on; break;
        case Word::Underline: chars.underline = on; break;
        case Word::UnderlineStyle: chars.underline = on; break;
        case Word::UnderlineNone: chars.underline = false; break;
        case Word::Strike: chars.strike = on; break;
        case Word::FontSize:
            chars.halfPoints = hasParam && param > 0 ? std::min(param, MaxHalfPoints) : DefaultHalfPoints;
            break;
        case Word::F:
            if (hasParam)
                chars.font = std::max(0, param);
            break;
        case Word::Colour: chars.colour = std::max(0, param); break;
        case Word::ParagraphDefaults:
        case Word::AlignLeft: group.alignment = Qt::AlignLeft; break;
        case Word::AlignRight: group.alignment = Qt::AlignRight; break;
        case Word::AlignCentre: group.alignment = Qt::AlignHCenter; break;
        case Word::AlignJustify: group.alignment = Qt::AlignJustify; break;
        default: break;
        }
    }

    void fontTableWord(Word word, int param)
    {
        switch (word) {
        case Word::F:
            commitFont();
            font_ = FontDefinition();
            font_.number = std::max(0, param);
            font_.open = true;
            break;
        case Word::FCharset: font_.codePage = codePageOfCharset(param); break;
        case Word::Cpg: font_.codePage = std::max(0, param); break;
        default: break;
        }
    }

    void text(const char *begin, const char *end)
    {
        switch (top().destination) {
        case Destination::Body:
            beginBodyText();
            runBytes_.append(begin, end - begin);
            break;
        case Destination::FontTable:
            for (const char *p = begin; p < end; ++p) {
                if (*p == ';')
                    commitFont();
                else if (font_.open)
                    font_.nameBytes.append(*p);
            }
            break;
        case Destination::ColorTable:
            for (const char *p = begin; p < end; ++p) {
                if (*p == ';')
                    commitColour();
            }
            break;
        case Destination::Skipped: break;
        }
    }

    void byte(char b)
    {
        if (top().destination == Destination::Body) {
            beginBodyText();
            runBytes_.append(b);
        } else if (top().destination == Destination::FontTable && font_.open) {
            font_.nameBytes.append(b);
        }
    }

    void unit(char16_t u)
    {
        if (isDroppedControl(u))
            return;
        if (top().destination == Destination::Body) {
            beginBodyText();
            decodeRunBytes();
            runText_.append(QChar(u));
            runHasSurrogate_ = runHasSurrogate_ || QChar::isSurrogate(u);
        } else if (top().destination == Destination::FontTable && font_.open) {
            decoder_.append(font_.name, font_.nameBytes, fontCodePage(font_.codePage));
            font_.nameBytes.clear();
            font_.name.append(QChar(u));
        }
    }

    // A paragraph's block is made when text follows it, so that the \par ending the last
    // paragraph opens no empty one; a paragraph takes the alignment its own \par has, an empty
    // one its character format too.
    void paragraph()
    {
        if (top().destination != Destination::Body)
            return;
        if (paragraphPending_) {
            cursor_.insertBlock(blockFormat(top().alignment), formatOf(top().chars));
        } else {
            flushRun();
            cursor_.setBlockFormat(blockFormat(top().alignment));
            paragraphPending_ = true;
        }
    }

    static QTextBlockFormat blockFormat(Qt::Alignment alignment)
    {
        QTextBlockFormat format;
        if (alignment != Qt::AlignLeft)
            format.setAlignment(alignment);
        return format;
    }

    int fontCodePage(int entryCodePage) const { return entryCodePage > 0 ? entryCodePage : codePage_; }

    int codePageOf(const CharState &chars) const
    {
        const auto found = fonts_.constFind(chars.font < 0 ? defaultFont_ : chars.font);
        return fontCodePage(found == fonts_.cend() ? 0 : found->codePage);
    }

    // Text is about to be added in the current state: a paragraph ended before it is made, and
    // the pending run is written when its format or code page differ.
    void beginBodyText()
    {
        const CharState &chars = top().chars;
        textAlignment_ = top().alignment;
        if (paragraphPending_) {
            cursor_.insertBlock(QTextBlockFormat(), formatOf(chars));
            paragraphPending_ = false;
        }
        const int codePage = codePageOf(chars);
        if (!(chars == runState_) || codePage != runCodePage_) {
            flushRun();
            runState_ = chars;
            runCodePage_ = codePage;
        }
    }

    void decodeRunBytes()
    {
        if (!runBytes_.isEmpty()) {
            decoder_.append(runText_, runBytes_, runCodePage_);
            runBytes_.clear();
        }
    }

    void flushRun()
    {
        decodeRunBytes();
        if (runText_.isEmpty())
            return;
        if (runHasSurrogate_)
            replaceLoneSurrogates(runText_);
        cursor_.insertText(runText_, formatOf(runState_));
        runText_.clear();
        runHasSurrogate_ = false;
    }

    static void replaceLoneSurrogates(QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                text[i] = QChar::ReplacementCharacter;
        }
    }

    QTextCharFormat formatOf(const CharState &chars)
    {
        if (cachedState_ && *cachedState_ == chars)
            return cachedFormat_;
        QTextCharFormat format;
        const auto font = fonts_.constFind(chars.font < 0 ? defaultFont_ : chars.font);
        if (font != fonts_.cend() && !font->family.isEmpty())
            format.setFontFamilies({font->family});
        format.setFontPointSize(chars.halfPoints / 2.0);
        if (chars.bold)
            format.setFontWeight(QFont::Bold);
        if (chars.italic)
            format.setFontItalic(true);
        if (chars.underline)
            format.setFontUnderline(true);
        if (chars.strike)
            format.setFontStrikeOut(true);
        if (chars.colour > 0 && chars.colour < colours_.size() && colours_[chars.colour].isValid())
            format.setForeground(colours_[chars.colour]);
        cachedState_ = chars;
        cachedFormat_ = format;
        return format;
    }

    void commitFont()
    {
        if (!font_.open)
            return;
        font_.open = false;
        decoder_.append(font_.name, font_.nameBytes, fontCodePage(font_.codePage));
        if (fonts_.size() < MaxTableEntries || fonts_.contains(font_.number))
            fonts_.insert(font_.number, FontEntry{font_.name.trimmed(), font_.codePage});
        font_ = FontDefinition();
        cachedState_.reset();
    }

    void commitColour()
    {
        if (colours_.size() < MaxTableEntries)
            colours_.append(colourHasValue_ ? colour_ : QColor());
        colour_ = QColor(0, 0, 0);
        colourHasValue_ = false;
        cachedState_.reset();
    }

    // A last paragraph without its \par keeps the alignment its text had.
    void finish()
    {
        flushRun();
        if (!paragraphPending_)
            cursor_.setBlockFormat(blockFormat(textAlignment_));
        commitFont();
    }

    struct FontDefinition {
        int number = 0;
        int codePage = 0;
        QByteArray nameBytes;
        QString name;
        bool open = false;
    };

    QTextCursor cursor_;
    std::vector<GroupState> stack_;
    std::size_t overflowDepth_ = 0;
    int fallbackToSkip_ = 0;
    int codePage_ = WindowsLatin1;
    int defaultFont_ = 0;
    QHash<int, FontEntry> fonts_;
    QList<QColor> colours_;
    FontDefinition font_;
    QColor colour_{0, 0, 0};
    bool colourHasValue_ = false;
    CodePageDecoder decoder_;

    bool paragraphPending_ = false;
    Qt::Alignment textAlignment_ = Qt::AlignLeft;
    CharState runState_;
    int runCodePage_ = WindowsLatin1;
    QByteArray runBytes_;
    QString runText_;
    bool runHasSurrogate_ = false;
    std::optional<CharState> cachedState_;
    QTextCharFormat cachedFormat_;
};

bool looksLikeRtf(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.sliced(i).startsWith("{\\rtf");
}

QString plainText(QByteArray bytes)
{
    bytes.replace("\r\n", "\n").replace('\r', '\n');
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        text.removeIf([](QChar c) { return c.category() == QChar::Other_Control && c != u'\t' && c != u'\n'; });
        return text;
    }
    text.clear();
    CodePageDecoder decoder;
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.append(u'\n');
        decoder.append(text, lines[i], WindowsLatin1);
    }
    return text;
}

} // namespace

void readRtf(const QByteArray &rtf, QTextDocument &document)
{
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    if (!looksLikeRtf(rtf)) {
        document.setPlainText(plainText(rtf));
    } else {
        document.clear();
        Reader(document).read(rtf);
    }
    document.setUndoRedoEnabled(undo);
}

} // namespace crivex
