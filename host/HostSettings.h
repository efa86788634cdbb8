#pragma once

#include "data/HostFiles.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace crivex::host {

// What zel-host runs with. The password never comes from the command line (which every user
// of the machine can read in the process list): it comes from the environment variable
// ZEL_PASSWORD or from the host's ini file.
struct HostSettings {
    QString hostFolder;  // ini, TempData, error log
    QString iniPath;
    QString database;    // main database, "server:path" or a bare path
    QString userName;
    QString password;    // never printed, never logged
    QString memoPath;    // caminho_memo of seg05.data
    QString supportDatabase; // where the branch register (filiais_pf) lives
    // The host's branch list from the section [CDs] ("NOME=DB", or "NOME=DB;NÃO" for a branch
    // where orders may not be decided), in file order; empty when the section has none.
    std::vector<HostBranch> branches;
    bool open = false;       // open the plug-in at start
    QString screenshot;      // PNG to save once the plug-in shows its list; implies open
    QString analyse;         // with screenshot: the order (typed into "Por Pedido") whose analysis is pictured
    int page = -1;           // with analyse: the analysis page shown first (0 to 7), -1 for none
    bool supervision = false; // with analyse: the supervision window the analysis opens is pictured instead
    bool queue = false;       // with analyse: opened from its row of the list in the review-queue mode
    QString pdf;              // with analyse: the order's credit sheet written here by "Imprimir"; implies open
    QSize size{1366, 768};    // the pictured window's size (--size WxH)
};

// Reads the command line (--host-dir DIR, --database CONN, --user NAME, --open,
// --screenshot FILE, --analyse CODE, --page N, --supervision, --queue) and the host's settings: ZEL_HOST_DIR when no --host-dir is given, else
// the program's own folder; then ZEL.ini in that folder (ZEL_INI overrides), section [Host]:
// Banco, Usuario (default SYSDBA), Senha, CaminhoMemo (default the folder "memos" in the host
// folder); section [CDs]: the branches; section [General]: DBSuporte as the plug-in reads it.
// ZEL_PASSWORD wins over Senha.
// Sets ZEL_HOST_DIR to the host folder so that the plug-in finds the same files. Bad input is
// an Error in the user's words; helpRequested is set (and nothing else read) for --help.
// A command line that cannot be used is a UsageError.
HostSettings ReadHostSettings(const QStringList &arguments, bool *helpRequested, QString *helpText);

// Whether the command line (program name first) asks for a window on the display: not for
// --screenshot or --pdf, whose windows are drawn offscreen. A UsageError when it cannot be used.
bool HostNeedsDisplay(const QStringList &arguments);

// Whether the command line (program name first) asks for the help, read without the settings
// and without a display; a UsageError when it cannot be used.
bool HostHelpRequested(const QStringList &arguments, QString *helpText);

} // namespace crivex::host
