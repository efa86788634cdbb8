// The items of an order group asked of every branch at once: the rows, their order, the totals
// and the order keys are those of one branch after another, with the cap below the branch count
// too; a failing branch in the middle gives its own error and keeps nothing of the load.

#include "analysis/core/AnalysisSql.h"
#include "analysis/core/OrderItems.h"
#include "data/BranchList.h"
#include "data/HostFiles.h"
#include "data/KovaIBDatabase.h"
#include "data/Utils.h"
#include "data/ZELConsts.h"
#include "grid/GridColumns.h"
#include "platform/firebird/Firebird.h"
#include "platform/system/Errors.h"
#include "tests/support/demo/DemoDatabases.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace crivex;
using namespace crivex::test;

namespace {

// One static object serves the whole program, and its parameters are set afresh on each call. It
// carries just the user name and password, no database, because the tests hand it over as the
// source of a login while the databases come from the branch list.
TKovaIBDatabase &credentials()
{
    static TKovaIBDatabase db;
    db.setParams({QStringLiteral("user_name=") + demoUser, QStringLiteral("password=") + demoPassword});
    return db;
}

QString cents(const Field &field)
{
    // Rounding to whole cents makes sums of doubles comparable as text: 12.5 becomes "1250".
    return QString::number(qRound64(field.asFloat() * 100));
}

// One line per item as the list holds it: branch, branch database, order, product, quantity, total.
QStringList lines(ClientDataSet &items)
{
    QStringList out;
    for (items.first(); !items.eof(); items.next()) {
        QStringList values;
        for (const char *name : {"CD", "DBCD", "PEDIDO", "CODIGO", "QUANTIDADE"})
            values << items.fieldByName(QString::fromLatin1(name)).asString();
        values << cents(items.fieldByName(QStringLiteral("TOTAL"))) << items.fieldByName(QStringLiteral("CODDH")).asString();
        out << values.join(u'|');
    }
    return out;
}

} // namespace

class TestOrderItemsBranches : public QObject {
    Q_OBJECT

    ClientDataSet items;

private slots:
    void initTestCase()
    {
        WriteDemoIni(Demo().branches[0].name);
        // The fields have to be in place before createDataSet builds the data set from them. Both
        // tests load into this one data set, so a load must replace whatever the previous one
        // left.
        AddGridFields(items, ItemColumns());
        items.createDataSet();
    }

    void itemsEqualOneBranchAfterAnother_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("cap");
        QTest::newRow("the demo's two branches") << 2 << QString();
        QTest::newRow("five branches") << 5 << QString();
        QTest::newRow("five branches, two at a time") << 5 << QStringLiteral("2");
    }
    void itemsEqualOneBranchAfterAnother()
    {
        QFETCH(int, count);
        QFETCH(QString, cap);
        WriteDemoIni(Demo().branches[0].name);
        // A null cap leaves the key out of the ini. The cap goes in after the demo ini has been
        // written, so that it is added to that ini.
        if (!cap.isNull())
            WriteHostIniValues(Demo().iniPath, {{ZELConsts::ParallelBranchesKey, cap}});
        const QList<DemoBranch> list = RepeatedDemoBranches(count);
        UseBranchList(list);
        const QString group = Demo().facts.splitGroup;

        // One branch after another, from the plain rows of each, through the group's "like" as
        // the statement was always sent.
        const PatternMatch like{QStringLiteral("like"), group + u'%'};
        QStringList expected;
        // The key list starts with an entry that no branch yields, so the comparison also shows
        // that the load appends to the caller's list and keeps what it held.
        QStringList expectedKeys{QStringLiteral("1|existing")};
        double total = 0;
        for (const DemoBranch &b : list) {
            auto rows = Rows(b.database, rewriteNamedParameters(OrderItemsSql(like)).sql, {like.operand});
            for (; !rows->eof(); rows->next()) {
                QStringList values{b.name, b.database};
                for (const char *name : {"COD_PEDIDO", "CODIGO", "QUANTIDADE"})
                    values << rows->fieldByName(QString::fromLatin1(name)).asString();
                values << cents(rows->fieldByName(QStringLiteral("TOTAL"))) << group;
                expected << values.join(u'|');
                total += rows->fieldByName(QStringLiteral("TOTAL")).asFloat();
                const QString key = OrderKey(rows->fieldByName(QStringLiteral("COD_PEDIDO")).asInteger(), b.database);
                // A key joins an order number to its database. An order with several items, or a
                // database that comes again in the list, therefore adds its key once, while its
                // lines are repeated.
                if (!expectedKeys.contains(key))
                    expectedKeys << key;
            }
        }
        // Asking for more lines than branches keeps the comparison from passing on empty or nearly
        // empty results.
        QVERIFY(expected.size() > count);

        QStringList keys{QStringLiteral("1|existing")};
        const ItemTotals totals = LoadItemsOfGroup(items, credentials(), group, keys);
        QCOMPARE(lines(items), expected);
        QCOMPARE(keys, expectedKeys);
        QCOMPARE(qRound64(totals.total() * 100), qRound64(total * 100));
    }

    void failingBranchInTheMiddle()
    {
        WriteDemoIni(Demo().branches[0].name);
        QTemporaryDir dir;
        QList<DemoBranch> list = RepeatedDemoBranches(4);
        // Index 2 of four puts the broken branch behind two good ones and ahead of two more. The
        // path lies in a new temporary directory where no such file is created.
        list.insert(2, DemoBranch{QStringLiteral("QUEBRADA"), dir.filePath(QStringLiteral("nao-existe.fdb"))});
        UseBranchList(list);

        QString expected;
        try {
            TKovaIBDatabase db;
            // Connecting to the same broken entry directly gives the message the load must repeat.
            // If the connection succeeded, the text would stay empty and the check below would
            // stop the test.
            ConnectBranch(db, list[2].database, credentials(), list[2].name);
        } catch (const Error &error) {
            expected = error.message();
        }
        QVERIFY(!expected.isEmpty());

        QStringList keys{QStringLiteral("1|existing")};
        try {
            LoadItemsOfGroup(items, credentials(), Demo().facts.splitGroup, keys);
            QFAIL("the load did not fail");
        } catch (const DatabaseError &error) {
            QCOMPARE(error.message(), expected);
        }
        // After the comparison test this data set still holds that test's rows, so being empty
        // means that the failed load dropped the old rows as well as those of the good branches.
        QVERIFY(items.isEmpty());
        QCOMPARE(keys, QStringList{QStringLiteral("1|existing")});
    }
};

QTEST_MAIN(TestOrderItemsBranches)
#include "tst_orderitemsbranches.moc"
