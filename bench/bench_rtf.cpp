// The RTF codec against Qt's own HTML round trip of the same document: readRtf against
// QTextDocument::setHtml and writeRtf against toHtml, on a memo of about 1 MB of RTF with mixed
// formats. Subject and floor alternate, one repetition each in turn, so that a change in the
// machine's load falls on both; the closing lines give the medians in MB/s of RTF and the ratios.

#include "bench/BenchReport.h"
#include "platform/Rtf.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace crivex;

namespace {

constexpr int repetitions = 5;
constexpr qsizetype memoBytes = 1 << 20;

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
        std::mt19937 rng(7);
        QTextCursor cursor(&document);
        QTextCharFormat plain;
        plain.setFontFamilies({QStringLiteral("Tahoma")});
        plain.setFontPointSize(8);
        // Grow the memo until its RTF reaches the size; the document is built once.
        while (rtf.size() < memoBytes) {
            for (int paragraph = 0; paragraph < 200; ++paragraph) {
                if (!document.isEmpty())
                    cursor.insertBlock();
                const int runs = 1 + int(rng() % 8);
                for (int r = 0; r < runs; ++r) {
                    QTextCharFormat format = plain;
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
            rtf = writeRtf(document);
        }
        html = document.toHtml();
    }
};

Memo &memo()
{
    static Memo m;
    return m;
}

// Both readers must give the whole memo back, or the race means nothing.
void checkRead(benchmark::State &state, const QTextDocument &target)
{
    if (target.characterCount() != memo().document.characterCount() ||
        target.blockCount() != memo().document.blockCount())
        state.SkipWithError("the document read is not the memo");
}

void BM_ReadRtf(benchmark::State &state)
{
    QTextDocument target;
    for (auto _ : state)
        readRtf(memo().rtf, target);
    checkRead(state, target);
    state.SetBytesProcessed(state.iterations() * memo().rtf.size());
}

void BM_SetHtml(benchmark::State &state)
{
    QTextDocument target;
    for (auto _ : state)
        target.setHtml(memo().html);
    checkRead(state, target);
    state.SetBytesProcessed(state.iterations() * memo().rtf.size());
}

void BM_WriteRtf(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(writeRtf(memo().document));
    state.SetBytesProcessed(state.iterations() * memo().rtf.size());
}

void BM_ToHtml(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(memo().document.toHtml());
    state.SetBytesProcessed(state.iterations() * memo().rtf.size());
}

std::string repetitionName(const char *name, int repetition)
{
    return std::string(name) + "/rep" + std::to_string(repetition);
}

double median(const bench::RatioReporter &reporter, const char *name)
{
    std::vector<double> times;
    for (int r = 0; r < repetitions; ++r) {
        if (reporter.has(repetitionName(name, r)))
            times.push_back(reporter.times.at(repetitionName(name, r)));
    }
    if (times.empty())
        return 0;
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const std::pair<const char *, void (*)(benchmark::State &)> benchmarks[] = {
        {"html/set", BM_SetHtml}, {"rtf/read", BM_ReadRtf}, {"html/to", BM_ToHtml}, {"rtf/write", BM_WriteRtf}};
    for (int r = 0; r < repetitions; ++r) {
        for (const auto &[name, function] : benchmarks)
            benchmark::RegisterBenchmark(repetitionName(name, r).c_str(), function)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nmemo: %lld bytes of RTF, %lld of HTML, %d paragraphs\n", qlonglong(memo().rtf.size()),
                qlonglong(memo().html.toUtf8().size()), memo().document.blockCount());
    const double megabytes = double(memo().rtf.size()) / 1e6;
    for (const auto &[name, function] : benchmarks) {
        const double ms = median(reporter, name);
        if (ms > 0)
            std::printf("%-12s median %8.2f ms  %7.1f MB/s of RTF\n", name, ms, megabytes / ms * 1e3);
    }
    const auto ratio = [&](const char *what, const char *ours, const char *floor) {
        const double a = median(reporter, ours);
        const double b = median(reporter, floor);
        if (a > 0 && b > 0)
            std::printf("%-34s ratio %.2fx (goal at most 1.00x) %s\n", what, a / b, a <= b ? "ok" : "MISSED");
    };
    ratio("readRtf / setHtml", "rtf/read", "html/set");
    ratio("writeRtf / toHtml", "rtf/write", "html/to");
    return 0;
}
