#pragma once

// Where the benchmarks keep the large databases they make once: CRIVEX_BENCH_CACHE, else
// $XDG_CACHE_HOME/crivex (or ~/.cache/crivex), one folder per data set.

#include <QDir>
#include <QString>

namespace crivex::bench {

inline QString BenchCacheFolder(const QString &name)
{
    QString base = qEnvironmentVariable("CRIVEX_BENCH_CACHE");
    if (base.isEmpty()) {
        base = qEnvironmentVariable("XDG_CACHE_HOME");
        if (base.isEmpty())
            base = QDir::home().filePath(QStringLiteral(".cache"));
        base = QDir(base).filePath(QStringLiteral("crivex"));
    }
    return QDir(base).filePath(name);
}

} // namespace crivex::bench
