#pragma once

// Where the benchmarks keep the large databases they make once: CRIVEX_BENCH_CACHE, else
// $XDG_CACHE_HOME/crivex (or ~/.cache/crivex), one folder per data set and generation.

#include "platform/system/Errors.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdio>
#include <functional>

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

// Runs `make` unless a complete earlier run left `folder` ready: the marker `markerName` is
// written last, holding what `make` returns, so a run cut short is made again. Returns the
// marker's contents.
inline QByteArray MakeOnce(const QString &folder, const QString &markerName, const std::function<QByteArray()> &make)
{
    const QString marker = QDir(folder).filePath(markerName);
    if (!QFile::exists(marker)) {
        std::printf("making the benchmark databases in %s (once)...\n", qPrintable(folder));
        std::fflush(stdout);
        const QByteArray contents = make();
        QFile file(marker);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            throw Error(QStringLiteral("Não foi possível gravar %1").arg(marker));
    }
    QFile file(marker);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler %1").arg(marker));
    return file.readAll();
}

} // namespace crivex::bench
