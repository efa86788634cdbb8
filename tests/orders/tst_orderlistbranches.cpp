// The order list across branches asked all at once: the same list, order, merge and totals as
// one branch after another, with the cap below the branch count too; a failing branch in the
// middle shows nothing of the load and says so; a failed branch switch; a second window
// started during a load.

#include "data/BranchList.h"
#include "data/HostFiles.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/DataGrid.h"
#include "grid/Sorting.h"
#include "grid/TextUtils.h"
#include "orders/OrderListSql.h"
#include "orders/UCrivex.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Errors.h"
#include "platform/system/Formats.h"
#include "tests/orders/support_orders.h"
#include "tests/support/Ports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// The merge as the order list's rule says it, spelt out with the data set's own locate and
// setValue: the row with the same group code, document digits and representative, or a new one;
// the columns of the row merged last, the totals summed, an empty authorisation and a flagged
// row's flag kept.
void mergeByTheRule(ClientDataSet &list, ClientDataSet &result, const QString &branchDb, double &grandTotal)
{
    const auto in = [&](const char *name) -> Field & { return result.fieldByName(QString::fromLatin1(name)); };
    const auto out = [&](const char *name) -> Field & { return list.fieldByName(QString::fromLatin1(name)); };
    for (result.first(); !result.eof(); result.next()) {
        const QString document = DigitsOnly(in("CPF_CNPJ").asString());
        if (list.locate(QStringLiteral("CODDH;CPF_CNPJ;COD_VENDEDOR"), {in("CODDH").value(), document, in("COD_VENDEDOR").value()}))
            list.edit();
        else
            list.append();
        for (const char *name : {"DATA", "CODDH", "NOME_CLIENTE", "COD_VENDEDOR", "NOME_VENDEDOR", "PGTO", "LOTE_COMPLETO",
                                 "CIDADE", "UF", "TELEFONE_RESIDENCIAL", "TELEFONE_COMERCIAL", "CELULAR"})
            out(name).setValue(in(name).value());
        out("CPF_CNPJ").setValue(document);
        const double total = in("TOTAL").asFloat();
        out("TOTAL").setValue(out("TOTAL").asFloat() + total);
        if (!in("AUTORIZACAO").asString().isEmpty())
            out("AUTORIZACAO").setValue(in("AUTORIZACAO").value());
        out("DB").setValue(branchDb);
        if (out("FLAG").asInteger() == 0)
            out("FLAG").setValue(in("FLAG").value());
        list.post();
        grandTotal += total;
    }
}

// One branch after another on one connection, merged by the rule: the list, its label.
struct SequentialLoad {
    ClientDataSet list;
    QString label;
    QString error;
};

std::unique_ptr<SequentialLoad> loadOneAfterAnother(TFormPrincipal &form, const QList<DemoBranch> &branches)
{
    auto result = std::make_unique<SequentialLoad>();
    result->list.copyFrom(form.CS_Pedidos);
    result->list.emptyDataSet();
    double grandTotal = 0;
    TKovaIBDatabase db;
    TKovaIBTransaction transaction;
    TKovaIBQuery query;
    transaction.setDefaultDatabase(&db);
    query.setDatabase(&db);
    query.setTransaction(&transaction);
    try {
        for (const DemoBranch &b : branches) {
            ConnectBranch(db, b.database, form.AIBZEL, b.name);
            transaction.setActive(false);
            transaction.setActive(true);
            query.SQL().clear();
            for (const QString &line : OrderListStatement(OrderStatusFilter::Novos, std::nullopt))
                query.SQL().add(line);
            query.Open();
            mergeByTheRule(result->list, query, b.database, grandTotal);
        }
    } catch (const Error &error) {
        result->error = error.message();
        return result;
    }
    result->label = QStringLiteral("Total de Pedidos: ") +
                    formatFloat(QStringLiteral("#,###,###,##0.00"), grandTotal) +
                    QStringLiteral(" - Qtd:") + QString::number(result->list.recordCount());
    SortDataSet(result->list, QStringLiteral("DATA"), false);
    return result;
}

void setParallelBranches(const QString &value)
{
    WriteHostIniValues(Demo().iniPath, {{ZELConsts::ParallelBranchesKey, value}});
}

} // namespace

class TestOrderListBranches : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        WriteDemoIni(Demo().branches[0].name);
    }

    void loadEqualsOneBranchAfterAnother_data()
    {
        QTest::addColumn<int>("branches");
        QTest::addColumn<QString>("cap");
        QTest::addColumn<bool>("all");
        QTest::newRow("the demo's two branches") << 2 << QString() << true;
        QTest::newRow("five branches, merged groups") << 5 << QString() << true;
        QTest::newRow("five branches, two at a time") << 5 << QStringLiteral("2") << true;
        QTest::newRow("five branches, one at a time") << 5 << QStringLiteral("1") << true;
        QTest::newRow("one branch chosen of five") << 5 << QStringLiteral("2") << false;
    }
    void loadEqualsOneBranchAfterAnother()
    {
        QFETCH(int, branches);
        QFETCH(QString, cap);
        QFETCH(bool, all);
        if (!cap.isNull())
            setParallelBranches(cap);
        auto form = ConnectedForm();
        form->StartOrderList();
        const QList<DemoBranch> list = RepeatedDemoBranches(branches);
        UseBranchList(list);
        QList<DemoBranch> asked = list;
        if (all) {
            form->CAgrupado->setChecked(true);
        } else {
            // The combo names the fourth branch; only that one is asked.
            form->CCDs->addItem(list[3].name);
            form->CCDs->setCurrentIndex(form->CCDs->count() - 1);
            asked = {list[3]};
        }

        form->LoadOrderList();
        const auto sequential = loadOneAfterAnother(*form, asked);
        QVERIFY(sequential->error.isEmpty());
        QVERIFY(sequential->list.recordCount() > 0);
        QCOMPARE(EveryRow(form->CS_Pedidos), EveryRow(sequential->list));
        QCOMPARE(form->LTotal->text(), sequential->label);
        QCOMPARE(form->Grade->gridModel().rowCount(), form->CS_Pedidos.recordCount());
        QVERIFY(form->BtAnalisar->isEnabled());
        QVERIFY(form->P1->isHidden());
        QVERIFY(form->PAguarde->isHidden());
        if (branches > 2 && all) {
            // The group split over the demo's branches is in all five: one row, the last one's DB.
            QVERIFY(form->CS_Pedidos.locate(QStringLiteral("CODDH"), Demo().facts.splitGroup));
            QCOMPARE(form->CS_Pedidos.fieldByName(QStringLiteral("DB")).asString(), list[4].database);
        }
    }

    // A document with more digits than CPF_CNPJ keeps is kept cut, so the rule's search for the
    // whole digits never finds it again: that client's orders are never merged, not within a
    // branch nor across branches, and the load at once must keep them apart the same way.
    void documentLongerThanItsColumn()
    {
        QTemporaryDir dir;
        QList<DemoBranch> list;
        for (int i = 0; i < 2; ++i) {
            const QString copy = dir.filePath(QStringLiteral("longo%1.fdb").arg(i));
            QVERIFY(QFile::copy(Demo().branches[0].database, copy));
            FbAttachment attachment(copy, QStringLiteral("SYSDBA"), QString());
            FbTransaction transaction(attachment);
            executeSql(transaction, QStringLiteral("update clientes set cpf_cnpj = '1234.5678.9012.3456.78' where codigo = "
                                                   "(select max(m.cod_cliente) from pedidos_mestre m where m.status = 'ANALISE')"));
            transaction.commit();
            list << DemoBranch{QStringLiteral("LONGO%1").arg(i), copy};
        }
        auto form = ConnectedForm();
        form->StartOrderList();
        UseBranchList(list);
        form->CAgrupado->setChecked(true);
        form->LoadOrderList();
        const auto sequential = loadOneAfterAnother(*form, list);
        QVERIFY(sequential->error.isEmpty());
        QCOMPARE(EveryRow(form->CS_Pedidos), EveryRow(sequential->list));
        QCOMPARE(form->LTotal->text(), sequential->label);
        // The client's rows of both branches, each with its own DB.
        QStringList cut;
        for (form->CS_Pedidos.first(); !form->CS_Pedidos.eof(); form->CS_Pedidos.next())
            if (form->CS_Pedidos.fieldByName(QStringLiteral("CPF_CNPJ")).asString() == QLatin1String("12345678901234"))
                cut << form->CS_Pedidos.fieldByName(QStringLiteral("DB")).asString();
        QVERIFY(cut.contains(list[0].database));
        QVERIFY(cut.contains(list[1].database));
    }

    // A branch in the middle fails after a good load: the analyst gets that branch's error, as
    // one branch after another would give it, and the window shows an empty list with its zero
    // totals, nothing loading, the filters usable and nothing to analyse.
    void failingBranchInTheMiddle()
    {
        auto form = ConnectedForm();
        form->StartOrderList();
        QVERIFY(!form->CS_Pedidos.isEmpty());
        QTemporaryDir dir;
        QList<DemoBranch> list = RepeatedDemoBranches(4);
        list.insert(2, DemoBranch{QStringLiteral("QUEBRADA"), dir.filePath(QStringLiteral("nao-existe.fdb"))});
        UseBranchList(list);
        form->CAgrupado->setChecked(true);

        const QString expected = loadOneAfterAnother(*form, list)->error;
        QVERIFY(expected.contains(QStringLiteral("nao-existe.fdb")));
        // Which branch failed comes before Firebird's own words.
        QVERIFY2(expected.startsWith(QStringLiteral("Não foi possível conectar ao CD QUEBRADA.\nI/O error")), qPrintable(expected));
        try {
            form->LoadOrderList();
            QFAIL("the load did not fail");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.message(), expected);
        }
        QCOMPARE(FailedLoadDifferences(*form), QStringList());
    }

    // A branch switch that fails, connecting the branch or rebuilding its representatives:
    // the previous branch's rows are gone, Consultar is usable, nothing says it still loads.
    void failedBranchSwitch_data()
    {
        QTest::addColumn<bool>("connects");
        QTest::newRow("the branch database is missing") << false;
        QTest::newRow("the branch has no representatives table") << true;
    }
    void failedBranchSwitch()
    {
        QFETCH(bool, connects);
        auto form = ConnectedForm();
        form->StartOrderList();
        QVERIFY(!form->CS_Pedidos.isEmpty());
        QTemporaryDir dir;
        // The support database connects but has no representatives.
        const QString bad = connects ? Demo().supportDatabase : dir.filePath(QStringLiteral("nao-existe.fdb"));
        QList<DemoBranch> list = RepeatedDemoBranches(1);
        list << DemoBranch{QStringLiteral("QUEBRADA"), bad};
        UseBranchList(list);
        form->CCDs->addItem(QStringLiteral("QUEBRADA"));
        form->CCDs->setCurrentIndex(form->CCDs->count() - 1);

        QVERIFY_THROWS_EXCEPTION(DatabaseError, form->CCDsClick());
        QVERIFY(form->CS_Pedidos.isEmpty());
        QCOMPARE(form->Grade->gridModel().rowCount(), 0);
        QVERIFY(form->BtConsultar->isEnabled());
        QVERIFY(form->P1->isHidden());
        for (QWidget *w : std::initializer_list<QWidget *>{form->CTipo, form->CCDs, form->CAgrupado,
                                                           form->CRepresentantes, form->BtCampos})
            QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }

    // A second window starts while the first one's list loads (the host's menu entry stays
    // enabled and the load lets events in): the first load reads only what it took at its
    // start, the second window's branch list is the one later loads use.
    void secondWindowStartsDuringALoad()
    {
        auto first = ConnectedForm();
        first->StartOrderList();
        // A branch that holds the load: the connection is taken and never answered until the
        // second window has started.
        SilentListener holding;
        QVERIFY(holding.port() > 0);
        QList<DemoBranch> list = RepeatedDemoBranches(2);
        list.insert(1, DemoBranch{QStringLiteral("LENTA"),
                              QStringLiteral("127.0.0.1/%1:/lenta.fdb").arg(holding.port())});
        UseBranchList(list);
        first->CAgrupado->setChecked(true);

        std::unique_ptr<TFormPrincipal> second;
        QTimer::singleShot(0, [&] {
            second = ConnectedForm();
            second->StartOrderList();
            holding.close(); // the held branch fails now
        });
        QVERIFY_THROWS_EXCEPTION(DatabaseError, first->LoadOrderList());
        QVERIFY(second);
        QVERIFY(first->CS_Pedidos.isEmpty());

        // The branch list is the second window's (the demo's cache); both windows load it.
        QCOMPARE(BranchList().recordCount(), int(Demo().branches.size()));
        first->LoadOrderList();
        second->CAgrupado->setChecked(true);
        second->LoadOrderList();
        QCOMPARE(EveryRow(first->CS_Pedidos), EveryRow(second->CS_Pedidos));
        QCOMPARE(EveryRow(first->CS_Pedidos), EveryRow(loadOneAfterAnother(*first, RepeatedDemoBranches(2))->list));
    }
};

QTEST_MAIN(TestOrderListBranches)
#include "tst_orderlistbranches.moc"
