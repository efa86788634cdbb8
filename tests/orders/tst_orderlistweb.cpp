// The order list window in web mode, every branch through the real zel-webserver with a relay in
// between: when the server is killed in the middle of its answer or the answers are damaged on
// the way, "Consultar" ends in a clear message, the list shows nothing of the failed load, and
// the next "Consultar" loads every branch again.

#include "app/ExceptionHandler.h"
#include "data/HostFiles.h"
#include "grid/DataGrid.h"
#include "orders/UCrivex.h"
#include "platform/system/Dialogs.h"
#include "tests/orders/support_orders.h"
#include "tests/servers/support_servers.h"
#include "tests/support/TcpRelay.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <csignal>

using namespace crivex;
using namespace crivex::test;

namespace {

enum class Fault { KilledMidAnswer, TruncatedPacket, CaptivePage, NotAPacket };

std::unique_ptr<ServerProcess> startDemoWebServer()
{
    QStringList arguments{QStringLiteral("--port"), QStringLiteral("0")};
    for (const QString &database : {Demo().mainDatabase, Demo().supportDatabase})
        arguments << QStringLiteral("--allow") << database;
    for (const auto &branch : Demo().branches)
        arguments << QStringLiteral("--allow") << branch.database;
    return startWebServer(arguments, QProcessEnvironment::systemEnvironment(), {{demoUser, demoPassword, true}});
}

// Every order of both branches, as the list must hold them.
QStringList everyOrder()
{
    QMap<OrderKey, qint64> all;
    for (const auto &branch : Demo().branches) {
        const auto orders = ExpectedOrders(branch.database, ListStatus::Novos);
        for (auto it = orders.begin(); it != orders.end(); ++it)
            all[it.key()] += it.value();
    }
    return Lines(all);
}

} // namespace

class TestOrderListWeb : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(Demo().branches.size(), size_t(2));
        InstallApplicationExceptionHandler();
    }

    void damagedAnswers_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("message"); // what the handler's box says
        QTest::addColumn<QString>("box");     // the error box shown before it, if any
        QTest::newRow("server killed in the middle of an answer")
            << Fault::KilledMidAnswer << "Não foi possível comunicar com o servidor" << QString();
        QTest::newRow("truncated packet") << Fault::TruncatedPacket << "a resposta chegou incompleta" << QString();
        QTest::newRow("HTML page of a captive proxy")
            << Fault::CaptivePage << "A consulta não recebeu dados do servidor web." << "Pacote de dados inválido";
        QTest::newRow("a body that is no packet")
            << Fault::NotAPacket << "A consulta não recebeu dados do servidor web." << "Pacote de dados inválido";
    }
    void damagedAnswers()
    {
        QFETCH(Fault, fault);
        QFETCH(QString, message);
        QFETCH(QString, box);
        std::unique_ptr<ServerProcess> server = startDemoWebServer();
        TcpRelay relay("127.0.0.1", server->port());
        WriteDemoIni(Demo().branches[0].name);
        WriteHostIniValues(Demo().iniPath, {{QStringLiteral("WebServerActive"), QStringLiteral("1")},
                                            {QStringLiteral("URLBase"), QStringLiteral("http://127.0.0.1:%1").arg(relay.port())}});
        auto form = ConnectedForm();
        form->StartOrderList();
        form->CAgrupado->setChecked(true);
        form->BtConsultar->click();
        const QStringList whole = everyOrder();
        QVERIFY(!whole.isEmpty());
        QCOMPARE(Lines(ListedOrders(form->CS_Pedidos)), whole);
        const int before = relay.connections();

        const qint64 pid = server->pid();
        switch (fault) {
        case Fault::KilledMidAnswer:
            relay.setDamage(RelayDamage::cut(8, [pid] { ::kill(pid_t(pid), SIGKILL); }));
            break;
        case Fault::TruncatedPacket:
            relay.setDamage(RelayDamage::cut(40));
            break;
        case Fault::CaptivePage:
            relay.setDamage(RelayDamage::replace(
                HttpAnswer(200, "text/html", "<html><title>Wi-Fi</title><body>Entre para navegar.</body></html>")));
            break;
        case Fault::NotAPacket:
            relay.setDamage(RelayDamage::replace(HttpAnswer(200, "text/plain", "OK: 0 linha(s) afetada(s).")));
            break;
        }
        ScriptedDialogs dialogs;
        form->BtConsultar->click();
        QVERIFY(relay.connections() > before); // the load went the web way
        const QStringList errors = dialogs.texts(ScriptedDialogs::Kind::Error);
        const QStringList told = dialogs.texts(ScriptedDialogs::Kind::Information);
        QCOMPARE(errors.size(), box.isEmpty() ? 0 : 1);
        if (!box.isEmpty())
            QVERIFY2(errors.first().contains(box), qPrintable(errors.first()));
        QCOMPARE(told.size(), 1);
        // The first branch in the list fails first (every answer is damaged); it is named.
        const QString lead = QStringLiteral("Não foi possível consultar o CD %1.\n").arg(Demo().branches[0].name);
        QVERIFY2(told.first().startsWith(lead) && told.first().contains(message), qPrintable(told.first()));

        // Nothing of the failed load is shown, nothing says it still loads, Consultar is usable.
        QVERIFY(form->CS_Pedidos.isEmpty());
        QCOMPARE(form->Grade->gridModel().rowCount(), 0);
        QCOMPARE(form->LTotal->text(), QStringLiteral("Total de Pedidos: 0,00 - Qtd:0"));
        QVERIFY(form->P1->isHidden());
        QVERIFY(form->PAguarde->isHidden());
        QVERIFY(!form->BtAnalisar->isEnabled());
        QVERIFY(form->BtConsultar->isEnabled());

        if (fault == Fault::KilledMidAnswer) {
            QVERIFY(!server->running() || server->stop() < 0);
            server = startDemoWebServer();
            WriteHostIniValues(Demo().iniPath, {{QStringLiteral("URLBase"), server->url()}});
        } else {
            relay.setDamage({});
        }
        form->BtConsultar->click();
        QCOMPARE(dialogs.texts().size(), errors.size() + told.size());
        QCOMPARE(Lines(ListedOrders(form->CS_Pedidos)), whole);
        QVERIFY(form->BtAnalisar->isEnabled());
    }
};

QTEST_MAIN(TestOrderListWeb)
#include "tst_orderlistweb.moc"
