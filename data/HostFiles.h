#pragma once

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

namespace crivex {

// Names of the folder and files the host keeps beside its executable.
namespace HostFileNames {
inline const QString CacheFolder = QStringLiteral("TempData");
inline const QString CurrentDate = QStringLiteral("seg00.data");
inline const QString MemoSettings = QStringLiteral("seg05.data");
inline const QString Branches = QStringLiteral("seg07.data");
inline const QString Ini = QStringLiteral("ZEL.ini");
} // namespace HostFileNames

// One branch (distribution centre) as the host lists it.
struct HostBranch {
    QString name;             // NOME, shown to the user
    QString connectionString; // DB
    bool decisionsAllowed = true; // analisar_pedido "SIM"
};

// Writes the cache files the host provides, in hostFolder/TempData (created when missing):
// "seg00.data" with one row holding CURRENT_DATE, "seg05.data" with one row holding
// caminho_memo, and "seg07.data" with one row per branch (NOME, DB, analisar_pedido), in the
// order given. Each file is replaced as a whole. Failures are an Error in the user's words.
void WriteHostCacheFiles(const QString &hostFolder, const QDate &currentDate,
                         const QString &memoPath, const std::vector<HostBranch> &branches);

// Sets keys of the section "General" of an ini file (created when missing), keeping every other
// line, key and section as it was. A key already present (letter case ignored) gets the new
// value in its place; new keys go to the end of the section.
void WriteHostIniValues(const QString &iniPath,
                        const std::vector<std::pair<QString, QString>> &values);

} // namespace crivex
