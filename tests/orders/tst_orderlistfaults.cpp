// The order list when a branch's real Firebird server dies in the middle of "Consultar": the
// analyst reads which branch failed, the window shows nothing of the failed load and stays
// usable, and once the server is back the next "Consultar" lists every branch again.

#include "app/ExceptionGuard.h"
#include "app/ExceptionHandler.h"
#include "data/BranchList.h"
#include "grid/DataGrid.h"
#include "orders/UCrivex.h"
#include "platform/system/Dialogs.h"
#include "tests/orders/support_orders.h"
#include "tests/servers/support_servers.h"
#include "tests/support/TcpRelay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

const QString remoteName = QStringLiteral("REMOTO");

int rowsFrom(ClientDataSet &list, const QString &database)
{
    int count = 0;
    const Field &db = list.fieldByName(QStringLiteral("DB"));
    for (list.first(); !list.eof(); list.next())
        count += db.asString() == database ? 1 : 0;
    list.first();
    return count;
}

QString errorLog()
{
    QFile log(Demo().hostFolder + QStringLiteral("/ZELError.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

} // namespace

class TestOrderListFaults : public QObject {
    Q_OBJECT

    QTemporaryDir bigDemoDir_;
    std::unique_ptr<FirebirdServer> firebird_;
    std::unique_ptr<TcpRelay> relay_;
    QString remoteDirect_; // the branch on the server, for the test's own looks
    QString remote_;       // the same branch through the relay, as the branch list names it

private slots:
    void initTestCase()
    {
        WriteDemoIni(Demo().branches[0].name);
        // A branch whose list needs more than the client library's largest batch of rows
        // (1 000), so that its cursor is still open on the server while any batch is held.
        demo::DemoOptions options;
        options.outDir = bigDemoDir_.filePath(QStringLiteral("grande"));
        options.branches = 1;
        options.ordersPerBranch = 10000;
        options.today = Demo().today;
        const demo::DemoResult big = demo::makeDemo(options);
        firebird_ = std::make_unique<FirebirdServer>();
        remoteDirect_ = firebird_->adoptDatabase(big.branches[0].database, QStringLiteral("remoto.fdb"));
        relay_ = std::make_unique<TcpRelay>("127.0.0.1", firebird_->port());
        remote_ = firebird_->connectionString(QStringLiteral("remoto.fdb"), relay_->port());
        InstallApplicationExceptionHandler();
    }

    void cleanupTestCase()
    {
        SetApplicationExceptionHandler(nullptr);
    }

    void serverKilledDuringTheLoad()
    {
        ScriptedDialogs dialogs;
        auto form = ConnectedForm();
        // The server checks passwords; the embedded databases take any.
        form->AIBZEL.setParams({QStringLiteral("user_name=SYSDBA"),
                                QStringLiteral("password=") + firebird_->sysdbaPassword()});
        SetExceptionTarget(form.get(), &form->AIBZEL);
        form->StartOrderList();
        UseBranchList({DemoBranch{Demo().branches[0].name, Demo().branches[0].database},
                       DemoBranch{remoteName, remote_}});
        form->CAgrupado->setChecked(true);
        form->CAgrupadoClick();

        form->BtConsultar->click();
        QCOMPARE(dialogs.texts(), QStringList());
        const QStringList whole = EveryRow(form->CS_Pedidos);
        const QString wholeTotals = form->LTotal->text();
        QVERIFY2(rowsFrom(form->CS_Pedidos, remote_) > 1000, qPrintable(wholeTotals));
        QVERIFY(rowsFrom(form->CS_Pedidos, Demo().branches[0].database) > 0);

        // Consultar again, the server's answers let through one piece at a time; the server is
        // killed as soon as the list's cursor is open on it, the rest of the answer held.
        relay_->hold();
        bool killed = false;
        QString watchError;
        QTimer watch;
        watch.setInterval(1);
        connect(&watch, &QTimer::timeout, this, [&] {
            if (killed || !watchError.isEmpty())
                return;
            try {
                if (firebird_->openStatements(remoteDirect_, QStringLiteral("PEDIDOS_PALM")) > 0) {
                    firebird_->kill();
                    killed = true;
                } else {
                    relay_->step();
                }
            } catch (const std::exception &e) {
                watchError = QString::fromUtf8(e.what());
            }
        });
        watch.start();
        form->BtConsultar->click();
        watch.stop();
        relay_->open();
        QVERIFY2(watchError.isEmpty(), qPrintable(watchError));
        QVERIFY(killed);

        // One box that names the branch before the client library's words for the lost
        // connection, and the same in the error log.
        const QStringList shown = dialogs.texts(ScriptedDialogs::Kind::Information);
        QCOMPARE(shown.size(), 1);
        const QString lead = QStringLiteral("Não foi possível consultar o CD %1.\n").arg(remoteName);
        QVERIFY2(shown.first().startsWith(lead + QStringLiteral("Error reading data from the connection")),
                 qPrintable(shown.first()));
        QVERIFY(!shown.first().contains(firebird_->sysdbaPassword()));
        QVERIFY2(errorLog().contains(QStringLiteral("Não foi possível consultar o CD %1.").arg(remoteName)),
                 qPrintable(errorLog()));
        QVERIFY(!errorLog().contains(firebird_->sysdbaPassword()));

        // Nothing of the failed load, neither of the good branch: an empty list that says so,
        // nothing loading, the filters usable, nothing to analyse.
        QCOMPARE(FailedLoadDifferences(*form), QStringList());

        // While the server is down, Consultar says the branch cannot be reached.
        dialogs.clearShown();
        form->BtConsultar->click();
        QCOMPARE(dialogs.texts().size(), 1);
        QVERIFY2(dialogs.lastText().startsWith(QStringLiteral("Não foi possível conectar ao CD %1.\n").arg(remoteName)),
                 qPrintable(dialogs.lastText()));
        QVERIFY(form->CS_Pedidos.isEmpty());
        QVERIFY(form->BtConsultar->isEnabled());

        // The server back, the next Consultar lists both branches as before.
        firebird_->start();
        dialogs.clearShown();
        form->BtConsultar->click();
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(EveryRow(form->CS_Pedidos), whole);
        QCOMPARE(form->LTotal->text(), wholeTotals);
        QCOMPARE(form->Grade->gridModel().rowCount(), whole.size());
        QVERIFY(form->BtAnalisar->isEnabled());
        QVERIFY(form->PAguarde->isHidden());
    }
};

QTEST_MAIN(TestOrderListFaults)
#include "tst_orderlistfaults.moc"
