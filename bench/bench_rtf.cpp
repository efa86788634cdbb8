// The RTF codec against Qt's own HTML round trip of the same document: readRtf against
// QTextDocument::setHtml and writeRtf against toHtml, on a memo of about 1 MB of RTF with mixed
// formats. Floor and subject alternate after a warm-up of each; MB/s of RTF with the medians.

#include "bench/BenchReport.h"
#include "platform/rtf/Rtf.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

constexpr int repetitions = 7;
// A lower bound of 1 048 576 bytes: the memo grows by 200 paragraphs at a time and so can end
// somewhat above it.
constexpr qsizetype memoBytes = 1 << 20;

// Accented words make both codecs handle text beyond ASCII. The literals are decoded with
// fromUtf8, so this source must stay in UTF-8.
const char *const words[] = {"cliente", "pagamento", "atrasou", "crédito", "limite", "ação", "cobrança",
                             "ligação", "às", "vencimento", "duplicata", "protesto", "negociação",
                             "R$", "1.234,50", "análise", "informações", "referência", "bancária", "ótima"};
const char *const families[] = {"Tahoma", "Arial", "Times New Roman", "Courier New"};
const QColor colours[] = {QColor(192, 0, 0), QColor(0, 0, 128), QColor(0, 128, 0)};

struct Memo {
    QTextDocument document;
    QByteArray rtf;
    QString html;

    Memo()
    {
        // The fixed seed gives the same sequence of draws on each run, which keeps the memo's text
        // and formats comparable between runs.
        std::mt19937 rng(7);
        QTextCursor cursor(&document);
        QTextCharFormat plain;
        plain.setFontFamilies({QStringLiteral("Tahoma")});
        plain.setFontPointSize(8);
        // Grow the memo until its RTF reaches the size; the document is built once.
        while (rtf.size() < memoBytes) {
            for (int paragraph = 0; paragraph < 200; ++paragraph) {
                // Skipped only while the document is empty, as a new one already has its first
                // block; otherwise the memo would open with a blank paragraph.
                if (!document.isEmpty())
                    cursor.insertBlock();
                const int runs = 1 + int(rng() % 8);
                for (int r = 0; r < runs; ++r) {
                    QTextCharFormat format = plain;
                    // Kinds 1 to 5 each change the format and 0 and 6 to 9 leave it plain, so
                    // about half of the runs carry a change.
                    const unsigned kind = rng() % 10;
                    if (kind == 1)
                        format.setFontWeight(QFont::Bold);
                    if (kind == 2)
                        format.setFontItalic(true);
                    if (kind == 3)
                        format.setFontUnderline(true);
                    if (kind == 4)
                        format.setForeground(colours[rng() % std::size(colours)]);
                    if (kind == 5) {
                        format.setFontFamilies({QString::fromUtf8(families[rng() % std::size(families)])});
                        format.setFontPointSize(8 + rng() % 8);
                    }
                    QString text;
                    for (int w = 1 + int(rng() % 12); w > 0; --w)
                        text += QString::fromUtf8(words[rng() % std::size(words)]) + u' ';
                    cursor.insertText(text, format);
                }
            }
            // Writes the whole document again after each batch, since the loop's condition needs
            // the size of the full RTF.
            rtf = writeRtf(document);
        }
        // Taken once the document is complete, so the HTML and the RTF describe the same content.
        html = document.toHtml();
    }
};

Memo &memo()
{
    static Memo m;
    return m;
}

// Both readers must give the whole memo back, or the race means nothing.
long long checked(const QTextDocument &target)
{
    // Compares the counts of characters and blocks, not the text or formats, which keeps the check
    // cheap inside the timed run.
    if (target.characterCount() != memo().document.characterCount() ||
        target.blockCount() != memo().document.blockCount())
        throw std::runtime_error("the document read is not the memo");
    return target.characterCount();
}

void printRate(const Comparison &c)
{
    // Bytes / 1000 / milliseconds equals MB/s: 1 048 576 bytes in 20 ms give 52.4. The HTML side
    // is also rated by the RTF's size, so the two rates compare directly.
    for (const Side *side : {&c.floor, &c.subject})
        std::printf("  %-44s %7.1f MB/s of RTF\n", side->label.c_str(), double(memo().rtf.size()) / 1e3 / side->median());
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object is made, which picks its platform then. A value
    // already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        memo(); // made before timing anything
        std::printf("memo: %lld bytes of RTF, %lld of HTML, %d paragraphs\n", qlonglong(memo().rtf.size()),
                    qlonglong(memo().html.toUtf8().size()), memo().document.blockCount());
        // Both readers share this document, so each has to replace what the other left; added text
        // would fail the count in checked.
        QTextDocument target;
        printRate(AlternateAndPrint("read the memo", repetitions,
                                    {"QTextDocument::setHtml", [&] { target.setHtml(memo().html); return checked(target); }},
                                    {"readRtf", [&] { readRtf(memo().rtf, target); return checked(target); }}, 1.0));
        // The counts here differ in unit, UTF-16 units for the HTML and bytes for the RTF, so they
        // are not meant to match.
        printRate(AlternateAndPrint("write the memo", repetitions,
                                    {"QTextDocument::toHtml", [] { return (long long)memo().document.toHtml().size(); }},
                                    {"writeRtf", [] { return (long long)writeRtf(memo().document).size(); }}, 1.0));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
