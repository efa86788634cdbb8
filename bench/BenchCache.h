#pragma once

// Where the benchmarks keep the large databases they make once: CRIVEX_BENCH_CACHE, else
// $XDG_CACHE_HOME/crivex (or ~/.cache/crivex), one folder per data set and generation.

#include <QDir>
#include <QString>

namespace crivex::bench {

// Raised whenever the demo generator writes its databases differently (2: index statistics measured on the
// data), so a benchmark never measures a folder an older generator made.
inline constexpr int BenchDataGeneration = 2;

inline QString BenchCacheFolder(const QString &name)
{
    QString base = qEnvironmentVariable("CRIVEX_BENCH_CACHE");
    if (base.isEmpty()) {
        base = qEnvironmentVariable("XDG_CACHE_HOME");
        if (base.isEmpty())
            base = QDir::home().filePath(QStringLiteral(".cache"));
        base = QDir(base).filePath(QStringLiteral("crivex"));
    }
    return QDir(base).filePath(QStringLiteral("%1-g%2").arg(name).arg(BenchDataGeneration));
}

} // namespace crivex::bench
