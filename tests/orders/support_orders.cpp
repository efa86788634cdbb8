/*
 * Gives the order tests a connected form and the means to compare its order list with the
 * database. ExpectedOrders() works out the totals from the tables without the form, ListedOrders()
 * reads the same kind of map from the form's data set, and Lines() turns either into text, so that
 * a failed comparison shows which orders differ. EveryRow() flattens a whole list to compare one
 * load with another. ListedOrders() and EveryRow() move the data set's cursor and finish by
 * sending it to the first row.
 */
#include "tests/orders/support_orders.h"

#include "data/HostFiles.h"
#include "grid/DataGrid.h"
#include "orders/UCrivex.h"
#include "platform/firebird/Firebird.h"
#include "tests/support/Digits.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace crivex::test {

std::unique_ptr<TFormPrincipal> ConnectedForm()
{
    const demo::DemoResult &demo = Demo();
    auto form = std::make_unique<TFormPrincipal>(nullptr);
    form->AIBZEL.setDatabaseName(demo.mainDatabase);
    form->AIBZEL.Params() = QStringList{QStringLiteral("user_name=") + demoUser,
                                        QStringLiteral("password=") + demoPassword};
    form->AIBZEL.setConnected(true);
    form->DBSuporte.setDatabaseName(demo.supportDatabase);
    // Copies the user and password from the main connection, so it must come after they are set
    // there.
    form->DBSuporte.setParams(form->AIBZEL.Params());
    form->DBSuporte.setConnected(true);
    form->resize(1366, 768);
    return form;
}

QMap<OrderKey, qint64> ExpectedOrders(const QString &database, ListStatus status, int representative)
{
    // Plain rows, joined as the list joins them; the grouping and the filters are done here.
    auto rows = Rows(database, QStringLiteral(
        "SELECT m.coddh, c.cpf_cnpj, m.cod_vendedor, m.status, m.baixado, m.total "
        "FROM pedidos_mestre m "
        "JOIN clientes c ON c.codigo = m.cod_cliente "
        "JOIN vendedores v ON v.codigo = m.cod_vendedor "
        "JOIN pedidos_palm p ON p.pedido = m.pedido AND p.coddh = m.coddh"));
    const QString wanted = status == ListStatus::Novos        ? QStringLiteral("ANALISE")
                           : status == ListStatus::Cancelados ? QStringLiteral("CANCELADO")
                                                              : QStringLiteral("APTO");
    QMap<OrderKey, qint64> expected;
    for (; !rows->eof(); rows->next()) {
        const QString baixado = rows->fields(4).asString();
        if (rows->fields(3).asString() != wanted || baixado == QStringLiteral("SIM"))
            continue;
        // Rows marked SIM are already out. A blank mark still passes for new and cancelled orders,
        // but an Aptos order must say NÃO outright.
        if (status == ListStatus::Aptos && baixado != QStringLiteral("NÃO"))
            continue;
        const int rep = rows->fields(2).asInteger();
        // Representative 0 means no filter.
        if (representative != 0 && rep != representative)
            continue;
        const OrderKey key{rows->fields(0).asString().left(18), digitsOf(rows->fields(1).asString()), rep};
        // Totals are added in whole cents, so no rounding error builds up: rows of 10.25 and 4.10
        // with the same key give 1025 + 410 = 1435. A new key starts from zero.
        expected[key] += qRound64(rows->fields(5).asFloat() * 100);
    }
    return expected;
}

QMap<OrderKey, qint64> ListedOrders(ClientDataSet &orders)
{
    QMap<OrderKey, qint64> listed;
    const Field &coddh = orders.fieldByName(QStringLiteral("CODDH"));
    const Field &document = orders.fieldByName(QStringLiteral("CPF_CNPJ"));
    const Field &rep = orders.fieldByName(QStringLiteral("COD_VENDEDOR"));
    const Field &total = orders.fieldByName(QStringLiteral("TOTAL"));
    for (orders.first(); !orders.eof(); orders.next()) {
        const OrderKey key{coddh.asString(), document.asString(), rep.asInteger()};
        // The merge makes one row per key: a second one fails the test that reads the list.
        if (listed.contains(key))
            QTest::qFail(qPrintable(QStringLiteral("the list holds a key twice: %1|%2|%3")
                                        .arg(key.coddh, key.document).arg(key.representative)),
                         __FILE__, __LINE__);
        // qFail() only records the failure and does not return, so the reading goes on and a
        // repeated key is added up.
        listed[key] += qRound64(total.asFloat() * 100);
    }
    orders.first();
    return listed;
}

QStringList Lines(const QMap<OrderKey, qint64> &orders)
{
    QStringList lines;
    // The map is sorted by key, so two equal maps give the same lines in the same order.
    for (auto it = orders.begin(); it != orders.end(); ++it)
        lines << QStringLiteral("%1|%2|%3=%4").arg(it.key().coddh, it.key().document).arg(it.key().representative).arg(it.value());
    return lines;
}

QStringList EveryRow(ClientDataSet &list)
{
    QStringList rows;
    for (list.first(); !list.eof(); list.next()) {
        QStringList values;
        for (int i = 0; i < list.fieldCount(); ++i) {
            // The credit checks' column has a load of its own (tst_orderchecks), not the merge's.
            if (list.fields(i).fieldName() != QStringLiteral("VERIFICACOES"))
                values << list.fields(i).asString();
        }
        rows << values.join(u'|');
    }
    list.first();
    return rows;
}

// Collects what is wrong instead of stopping at the first difference; an empty result means that
// the form is empty and ready for another query.
QStringList FailedLoadDifferences(TFormPrincipal &form)
{
    QStringList differences;
    const auto expect = [&](bool holds, const char *what) {
        if (!holds)
            differences << QString::fromLatin1(what);
    };
    expect(form.CS_Pedidos.isEmpty(), "the list holds rows");
    expect(form.Grade->gridModel().rowCount() == 0, "the grid shows rows");
    if (form.LTotal->text() != QStringLiteral("Total de Pedidos: 0,00 - Qtd:0"))
        differences << QStringLiteral("the totals read ") + form.LTotal->text();
    // isHidden() looks at the widget's own state, so it gives the right answer even when the form
    // itself was never shown.
    expect(form.P1->isHidden(), "the progress bar shows");
    expect(form.PAguarde->isHidden(), "Aguarde... shows");
    expect(!form.BtAnalisar->isEnabled(), "Analisar is enabled");
    for (QWidget *w : std::initializer_list<QWidget *>{form.CTipo, form.CAgrupado, form.CRepresentantes,
                                                       form.BtConsultar, form.BtCampos})
        if (!w->isEnabled())
            differences << w->objectName() + QStringLiteral(" is disabled");
    return differences;
}

} // namespace crivex::test
