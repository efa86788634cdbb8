#pragma once

#include "data/ZELConsts.h"

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

namespace crivex {

// The host's folder and files, by the names of the table of fixed texts.
namespace HostFileNames {
inline const QString &CacheFolder = ZELConsts::CacheFolder;
inline const QString &CurrentDate = ZELConsts::CurrentDateFile;
inline const QString &MemoSettings = ZELConsts::MemoSettingsFile;
inline const QString &Branches = ZELConsts::BranchesFile;
inline const QString &Ini = ZELConsts::IniFileName;
} // namespace HostFileNames

// The section of the host's ini where a demo names its example orders ("dividido=<Cód DH>"):
// zel-host --analyse takes such a name in place of an order's code.
inline const QString HostExampleOrdersSection = QStringLiteral("Exemplos");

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

// Refuses (an Error naming what) a text that cannot stand in one ini line: a line break or
// another control character would start keys or sections of its own.
void RequireIniText(const QString &text, const QString &what);

// Sets keys of one section of an ini file ("General" unless told; file and section created when
// missing), keeping every other line, key and section as it was. A key already present (letter
// case ignored) gets the new value in its place; new keys go to the end of the section. A
// section, key or value that RequireIniText refuses, or a key holding "=", leaves the file as it
// was.
void WriteHostIniValues(const QString &iniPath, const std::vector<std::pair<QString, QString>> &values,
                        const QString &section = ZELConsts::IniSection);

} // namespace crivex
