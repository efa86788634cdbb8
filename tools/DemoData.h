#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace crivex::demo {

struct DemoOptions {
    QString outDir;              // created when missing
    int branches = 3;            // 1 to 8
    int ordersPerBranch = 300;   // order headers per branch (the fixed situations may add a few)
    quint32 seed = 20261223;
    QDate today;                 // the host's current date; invalid means the system date
    QString memoPath;            // caminho_memo of seg05.data; empty means DIR/memos
    QString urlBase;             // URLBase written to the ini when not empty
    QString caFile;              // WebServerCAFile written to the ini when not empty
    bool webMode = false;        // WebServerActive=1: every connection through the web server at urlBase
    bool replace = false;        // delete the demo files of an earlier run first
};

struct DemoBranchResult {
    QString name;
    QString database;                  // connection string (a bare path: embedded engine)
    bool decisionsAllowed = true;      // analisar_pedido of seg07.data
    bool activeInRegister = true;      // filiais_pf.ativo
    std::map<QString, qint64> rows;    // table -> rows written
};

// Named situations of the data, for tests and for whoever shows the demo. Codes are the
// 18-character order group codes (CODDH) unless said otherwise.
struct DemoFacts {
    QString starDocument;          // digits of the client with every kind of history
    QString starName;
    QString splitGroup;            // one handheld order split over the first two branches
    QString sameBranchSplitGroup;  // two orders of one handheld order in the first branch
    QString incompleteBatchGroup;  // new order of an incomplete handheld batch
    QString flaggedGroup;          // new order of a client whose registration must be checked
    QString flaggedIncompleteGroup;
    QString sharedPhoneGroup;      // new order of a client whose phones other clients share
    QString sharedPhoneDocument;
    QString invalidDocumentGroup;  // new order of a client registered without CPF/CNPJ
    QString cancelledGroup;        // cancelled order, still listed (baixado NÃO)
    QString approvedGroup;         // approved, not yet settled
    QString reapprovedGroup;       // approved again after a cancellation
    QString fiveDigitRepGroup;     // new order of the representative with a five-digit code
    int fiveDigitRepCode = 0;
    QString noHandheldDocument;    // client whose orders all lack a handheld code
    int noHandheldLatestOrder = 0; // that client's latest order number (first branch)
    QString exchangeGroup;         // group with exchanges in the main database
    QString oldSupervisionDocument; // supervision record typed before the lists and masks: odd values
    QString unsupervisedDocument;   // client of the first branch with a document and no supervision record
    QString memoPath;

    // The situations above that have an order, by the short names the demo's ini lists them
    // under (section HostExampleOrdersSection), in this order: "dividido" is the split order.
    std::vector<std::pair<QString, QString>> exampleOrders() const;
};

struct DemoResult {
    QString outDir;
    QString supportDatabase;
    QString mainDatabase; // the first branch's database, which the host opens
    QString hostFolder;   // DIR/host: TempData with the cache files, ZEL.ini
    QString iniPath;
    QDate today;
    std::vector<DemoBranchResult> branches;
    std::map<QString, qint64> supportRows;
    DemoFacts facts;
    qint64 orders = 0;     // pedidos_mestre rows of all branches
    qint64 totalRows = 0;  // every row written
    double seconds = 0;    // wall time of the whole run

    QStringList describe() const; // what was made, line by line, for people
};

// Creates DIR/support.fdb, one DIR/<branch>.fdb per branch (the first named "VORMEK") and the
// host folder DIR/host with TempData/seg00.data, seg05.data, seg07.data and ZEL.ini, all on the
// embedded engine through the private Firebird root. The same options always give the same
// data. Bad options and existing files (without replace) are an Error in the user's words.
DemoResult makeDemo(const DemoOptions &options);

} // namespace crivex::demo
