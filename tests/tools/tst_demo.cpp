// The demo and fixture tool: what it writes, and the situations the windows rely on.

#include "data/ZELConsts.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/rtf/Rtf.h"
#include "platform/system/Errors.h"
#include "platform/system/IniFile.h"
#include "tests/support/Digits.h"
#include "tools/DemoData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTest>

#include <memory>

using namespace crivex;
using namespace crivex::demo;
using crivex::test::digitsOf;

namespace {

// Every run and query that depends on the date uses this one day, so due dates and the cached date
// come out the same whenever the tests run. It goes in as options.today and again as a query
// parameter; the two must stay equal.
const QDate kToday(2026, 12, 23);

// Independent of the generator: the modulo-11 check digits of CPF and CNPJ.
bool validDocument(const QString &digits)
{
    // Multiplies the first count digits by their weights, reduces the sum modulo 11 and compares
    // the result with the digit that follows them, at index count. The weights list therefore
    // needs exactly count entries.
    const auto check = [&](int count, const std::vector<int> &weights) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += digits[i].digitValue() * weights[size_t(i)];
        // A rest of 0 or 1 gives check digit 0, since 11 - rest would be 11 or 10 and not fit one
        // digit. A sum of 162 leaves rest 8 and so asks for digit 3; a sum of 23 leaves 1 and asks
        // for 0.
        const int rest = sum % 11;
        return (rest < 2 ? 0 : 11 - rest) == digits[count].digitValue();
    };
    // Eleven equal digits satisfy the arithmetic of a CPF but are no valid number, so they are
    // refused first. The second check runs over ten digits because it includes the first check
    // digit.
    if (digits.size() == 11)
        return digits.count(digits[0]) != 11 && check(9, {10, 9, 8, 7, 6, 5, 4, 3, 2})
               && check(10, {11, 10, 9, 8, 7, 6, 5, 4, 3, 2});
    // The CNPJ weights rise from 2 at the right up to 9 and then start again at 2; the second
    // check again takes in the first check digit.
    if (digits.size() == 14)
        return check(12, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) && check(13, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2});
    // Any other length fails, the empty text included, so a caller that allows a missing document
    // has to sort it out beforehand.
    return false;
}

// Turns a document or phone into a LIKE pattern that ignores punctuation: "12-3" becomes
// "%1%2%3%", which finds both "123" and "1.2-3". Text without digits gives a bare "%", which as a
// LIKE pattern matches any text that is not NULL.
QString likeDigits(const QString &text)
{
    QString out;
    for (QChar c : digitsOf(text))
        out += u'%' + QString(c);
    return out + u'%';
}

// A read-only look into one of the demo's databases.
class Db {
public:
    // The attachment is a member, opened with the object and used by every call on it, while each
    // call below starts a transaction of its own.
    explicit Db(const QString &path) : attachment_(path, QStringLiteral("SYSDBA"), QString()) {}

    // Copies the whole result into a data set in memory before the transaction commits, so the
    // caller can go on reading after it has ended. As each call has its own transaction, a later
    // call sees what execute() has committed in between.
    std::unique_ptr<ClientDataSet> rows(const QString &sql, const QVariantList &params = {})
    {
        FbTransaction transaction(attachment_);
        auto data = std::make_unique<ClientDataSet>();
        fetchAll(transaction, sql, *data, params);
        transaction.commit();
        // The loops in the tests start with eof() and next() and never call first() themselves, so
        // the cursor has to stand on the first row here.
        data->first();
        return data;
    }

    // The first column of the first row; further rows are ignored. A query without rows gives an
    // invalid QVariant, which receivablesOfEveryKind uses to tell that the client was found.
    QVariant scalar(const QString &sql, const QVariantList &params = {})
    {
        auto data = rows(sql, params);
        return data->isEmpty() ? QVariant() : data->fields(0).value();
    }

    // Reads any single number, not only a COUNT: the stock and the linger time go through it too.
    // A query without rows counts as 0, because an invalid QVariant converts to 0.
    qint64 count(const QString &sql, const QVariantList &params = {})
    {
        return scalar(sql, params).toLongLong();
    }

    // The writing counterpart of rows(), committed at once so that the next query sees the change.
    // Only approvalAndRefusalProcedures calls it, on a demo built for that test, so the shared
    // demo stays untouched.
    void execute(const QString &sql, const QVariantList &params = {})
    {
        FbTransaction transaction(attachment_);
        executeSql(transaction, sql, params);
        transaction.commit();
    }

private:
    FbAttachment attachment_;
};

// Fingerprint of some tables, to compare two runs.
QString dump(Db &db)
{
    // Each query has an ORDER BY over its keys. Without it the server could return equal data in
    // another order, and two equal runs would give different texts.
    QString text;
    for (const char *sql : {"SELECT pedido, coddh, data, cod_cliente, cod_vendedor, status, baixado, total, "
                            "comissao FROM pedidos_mestre ORDER BY pedido",
                            "SELECT codigo, cpf_cnpj, nome_razao, telefone_residencial, celular, flag FROM clientes "
                            "ORDER BY codigo",
                            "SELECT codigo, documento, vencimento, valor, valor_baixado, baixado FROM contas_receber "
                            "ORDER BY codigo",
                            "SELECT cod_pedido, codigo, sequencia, quantidade, valor_unitario FROM pedidos_produtos "
                            "ORDER BY 1, 2, 3"}) {
        auto data = db.rows(QString::fromLatin1(sql));
        for (; !data->eof(); data->next()) {
            // The separator after each field and the line break after each row keep neighbouring
            // values apart: "1" and "23" give "1|23|", not the same text as "12" and "3".
            for (int i = 0; i < data->fieldCount(); ++i)
                text += data->fields(i).asString() + u'|';
            text += u'\n';
        }
    }
    return text;
}

} // namespace

// Checks the demo generator from outside, through the databases, cache files, ini and memos it
// leaves on disk. initTestCase builds one demo that most tests only read; tests that need other
// options or change data build theirs in another folder. Qt Test runs the slots in the order
// declared here, and that order matters: existingDemoNeedsReplace rebuilds the shared demo with a
// date one day later, so whatever compares its files with kToday has to be declared before it.
class TestDemo : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void layoutAndCounts();
    void sameOptionsSameData();
    void indexStatisticsMeasuredOnTheData();
    void documentsHaveValidCheckDigits();
    void orderListSituations_data();
    void orderListSituations();
    void splitOrderLiesInTwoBranches();
    void sharedPhonesAreFoundByTheProcedure();
    void itemsInEveryClassAndPricePosition();
    void receivablesOfEveryKind();
    void lotsReturnsExchangesAndCancellations();
    void supportDatabase();
    void cacheFilesReadBack();
    void approvalAndRefusalProcedures();
    void badOptionsAreRefused_data();
    void badOptionsAreRefused();
    void existingDemoNeedsReplace();
    void failedRunLeavesNoDatabase();
    void webModeGoesThroughTheUrlBase();
    void memosForTheService();

private:
    // Holds the shared demo and those of the other tests, each in a subfolder by name, and deletes
    // them with the test object. Only failedRunLeavesNoDatabase adds a temporary folder of its
    // own.
    QTemporaryDir dir_;
    // The result of the first run: paths, row counts and the facts that name the prepared clients
    // and orders. It is set once in initTestCase and not updated when the demo on disk is replaced
    // later.
    DemoResult demo_;
};

void TestDemo::initTestCase()
{
    // When a check fails in initTestCase, Qt Test skips all the test functions, so none of them
    // runs on a demo that was not made.
    QVERIFY(dir_.isValid());
    DemoOptions options;
    options.outDir = dir_.filePath(QStringLiteral("demo"));
    // Two branches are the least that the tests can do with: the split order, the star client's
    // second record and the differing settings are all looked up in demo_.branches[1] or across
    // both.
    options.branches = 2;
    options.ordersPerBranch = 30;
    options.today = kToday;
    demo_ = makeDemo(options);
}

void TestDemo::layoutAndCounts()
{
    QCOMPARE(demo_.branches.size(), size_t(2));
    QCOMPARE(demo_.branches[0].name, QStringLiteral("VORMEK"));
    // The main database is the first branch's own file, not a separate one. Tests that open
    // mainDatabase therefore look into VORMEK.
    QCOMPARE(demo_.mainDatabase, demo_.branches[0].database);
    QCOMPARE(demo_.supportDatabase, QDir(demo_.outDir).filePath(QStringLiteral("support.fdb")));
    for (const QString &file : {demo_.supportDatabase, demo_.branches[0].database, demo_.branches[1].database,
                                demo_.iniPath, demo_.hostFolder + QStringLiteral("/TempData/seg00.data"),
                                demo_.hostFolder + QStringLiteral("/TempData/seg05.data"),
                                demo_.hostFolder + QStringLiteral("/TempData/seg07.data")})
        QVERIFY2(QFile::exists(file), qPrintable(file));

    qint64 orders = 0;
    for (const DemoBranchResult &branch : demo_.branches) {
        Db db(branch.database);
        // What the tool reports is what the database holds.
        for (const auto &[table, rows] : branch.rows)
            QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), rows);
        // The requested 30 orders are a lower bound only; the exact number was compared with the
        // reported one in the loop above.
        QVERIFY(branch.rows.at(QStringLiteral("pedidos_mestre")) >= 30);
        // The settings must be one single row: supportDatabase reads them through scalar(), which
        // would silently take the first of several.
        QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM configuracoes")), qint64(1));
        orders += branch.rows.at(QStringLiteral("pedidos_mestre"));
    }
    // The total in the result has to be the sum over the branches, not the count of one of them.
    QCOMPARE(demo_.orders, orders);
    QVERIFY(!demo_.describe().isEmpty());
}

void TestDemo::sameOptionsSameData()
{
    // Builds a one-branch demo in a folder of its own and returns its fingerprint. Only the folder
    // and the seed vary, so a difference between two texts comes from the seed or from something
    // that does not repeat.
    const auto make = [&](const QString &name, quint32 seed) {
        DemoOptions options;
        options.outDir = dir_.filePath(name);
        options.branches = 1;
        options.ordersPerBranch = 40;
        options.today = kToday;
        options.seed = seed;
        const DemoResult result = makeDemo(options);
        Db db(result.mainDatabase);
        return dump(db);
    };
    // The two runs with seed 7 write to different folders, so equality also shows that the path
    // does not leak into the compared columns. The run with seed 8 guards the other side: a
    // generator that ignored the seed would pass the first comparison.
    const QString first = make(QStringLiteral("again1"), 7);
    QCOMPARE(make(QStringLiteral("again2"), 7), first);
    QVERIFY(make(QStringLiteral("other"), 8) != first);
}

void TestDemo::indexStatisticsMeasuredOnTheData()
{
    // Selectivity 0 is what an index measured on an empty table keeps; the optimizer then
    // prefers a full scan to it.
    std::vector<QString> databases{demo_.supportDatabase};
    for (const DemoBranchResult &branch : demo_.branches)
        databases.push_back(branch.database);
    for (const QString &path : databases) {
        Db db(path);
        // Firebird marks its own indexes with a system flag above 0, and the flag of a user's
        // index may be 0 or NULL, hence the COALESCE. TRIM takes off the blanks that pad the names
        // in the system tables.
        auto indexes = db.rows(QStringLiteral("SELECT TRIM(RDB$INDEX_NAME), TRIM(RDB$RELATION_NAME), RDB$STATISTICS "
                                              "FROM RDB$INDICES WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
        // Without this check an empty list would skip the loop and pass with nothing examined.
        QVERIFY(indexes->recordCount() > 0);
        for (; !indexes->eof(); indexes->next()) {
            const QString index = indexes->fields(0).asString();
            const QString table = indexes->fields(1).asString();
            // An index on an empty table has nothing to measure, so 0 is its proper value and it
            // is left out.
            if (db.count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) == 0)
                continue;
            // Firebird keeps the selectivity as one divided by the number of distinct keys: 40
            // different keys give 0.025. Any measured index on a filled table is therefore above
            // 0.
            QVERIFY2(indexes->fields(2).asFloat() > 0, qPrintable(QStringLiteral("%1 (%2) em %3").arg(index, table, path)));
        }
        // A server keeps it open between loads.
        QCOMPARE(db.count(QStringLiteral("SELECT RDB$LINGER FROM RDB$DATABASE")), 120);
    }
}

void TestDemo::documentsHaveValidCheckDigits()
{
    // Tallies over both branches. They make sure that each spelling and each kind of document
    // really occurs, since the check of the digits alone would also pass with only one of them.
    int punctuated = 0, bare = 0, cpf = 0, cnpj = 0, empty = 0;
    for (const DemoBranchResult &branch : demo_.branches) {
        Db db(branch.database);
        auto clients = db.rows(QStringLiteral("SELECT cpf_cnpj FROM clientes"));
        for (; !clients->eof(); clients->next()) {
            const QString stored = clients->fields(0).asString();
            const QString digits = digitsOf(stored);
            // A client without a document has to be counted before validDocument is asked, as that
            // refuses the empty text.
            if (digits.isEmpty()) {
                ++empty;
                continue;
            }
            QVERIFY2(validDocument(digits), qPrintable(stored));
            (stored == digits ? bare : punctuated)++;
            (digits.size() == 11 ? cpf : cnpj)++;
        }
    }
    // Searches have to find a client however the document is written, so the demo must hold bare
    // and punctuated spellings, and people as well as companies.
    QVERIFY(punctuated > 0 && bare > 0 && cpf > 0 && cnpj > 0);
    QCOMPARE(empty, 1); // the client registered without a document
    // This fact goes in without digitsOf, so it has to be bare digits. Other tests rely on that
    // when they compare it with digitsOf() of a stored value and use it as a file name.
    QVERIFY(validDocument(demo_.facts.starDocument));
}

void TestDemo::orderListSituations_data()
{
    // One row per prepared group: its code prefix, then the status expected in the order header,
    // the status in the handheld header, whether the batch is complete, and whether the client
    // carries a flag.
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("palmStatus");
    QTest::addColumn<QString>("batchComplete");
    QTest::addColumn<bool>("flagged");

    // Qt Test calls this function after initTestCase, so the facts are already filled in. The row
    // names below are more than labels: orderListSituations picks its extra checks by them, and a
    // row renamed only here would lose its check without any failure.
    const DemoFacts &f = demo_.facts;
    QTest::newRow("incomplete batch") << f.incompleteBatchGroup << "ANALISE" << "ANALISE" << "NÃO" << false;
    QTest::newRow("flagged client") << f.flaggedGroup << "ANALISE" << "ANALISE" << "SIM" << true;
    QTest::newRow("flagged and incomplete") << f.flaggedIncompleteGroup << "ANALISE" << "ANALISE" << "NÃO" << true;
    QTest::newRow("shared phones") << f.sharedPhoneGroup << "ANALISE" << "ANALISE" << "SIM" << false;
    QTest::newRow("no document") << f.invalidDocumentGroup << "ANALISE" << "ANALISE" << "SIM" << false;
    QTest::newRow("five-digit representative") << f.fiveDigitRepGroup << "ANALISE" << "ANALISE" << "SIM" << false;
    QTest::newRow("two orders in one branch") << f.sameBranchSplitGroup << "ANALISE" << "ANALISE" << "SIM" << false;
    // The two headers differ on purpose here: the order itself reads CANCELADO while its handheld
    // header reads EXCLUIR. In the other rows both carry the same status.
    QTest::newRow("cancelled") << f.cancelledGroup << "CANCELADO" << "EXCLUIR" << "SIM" << false;
    QTest::newRow("approved") << f.approvedGroup << "APTO" << "APTO" << "SIM" << false;
    QTest::newRow("approved again") << f.reapprovedGroup << "APTO" << "APTO" << "SIM" << false;
}

void TestDemo::orderListSituations()
{
    QFETCH(QString, group);
    QFETCH(QString, status);
    QFETCH(QString, palmStatus);
    QFETCH(QString, batchComplete);
    QFETCH(bool, flagged);
    // A group is the first 18 characters of coddh, shared by the orders sent together. The length
    // matters because the lookups below append "%" and because the cancellation test cuts coddh at
    // 18.
    QCOMPARE(group.size(), 18);

    // The order list's own join: only orders with a handheld header and not settled.
    Db db(demo_.mainDatabase);
    // All joins are inner, so an order whose client, representative or handheld header is missing
    // drops out of the result. An order with NULL in baixado drops out as well, since comparing
    // NULL with 'SIM' is not true.
    auto rows = db.rows(QStringLiteral(
                            "SELECT m.status, p.status, p.lote_completo, c.flag, c.cpf_cnpj, m.cod_vendedor, "
                            "m.autorizacao, p.lancado FROM pedidos_mestre m, clientes c, vendedores v, pedidos_palm p "
                            "WHERE m.cod_cliente = c.codigo AND m.cod_vendedor = v.codigo AND m.pedido = p.pedido "
                            "AND m.coddh = p.coddh AND m.baixado <> 'SIM' AND m.coddh LIKE ?"),
                        {group + u'%'});
    // Has to come before the field checks, which read the row under the cursor.
    QVERIFY(!rows->isEmpty());
    // Only the first row is compared. The query has no ORDER BY, so for the group of two orders
    // either one may come first, and both must fit the expected values.
    QCOMPARE(rows->fields(0).asString(), status);
    QCOMPARE(rows->fields(1).asString(), palmStatus);
    QCOMPARE(rows->fields(2).asString(), batchComplete);
    // The flag is a number in the database; any value above 0 counts as flagged.
    QCOMPARE(rows->fields(3).asInteger() > 0, flagged);

    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (tag == QLatin1String("no document"))
        QVERIFY(digitsOf(rows->fields(4).asString()).isEmpty());
    if (tag == QLatin1String("five-digit representative"))
        QCOMPARE(rows->fields(5).asInteger(), demo_.facts.fiveDigitRepCode);
    // Both orders must come from this one database, unlike the split group, whose orders lie one
    // in each branch.
    if (tag == QLatin1String("two orders in one branch"))
        QCOMPARE(rows->recordCount(), 2);
    if (tag == QLatin1String("approved")) {
        // startsWith is needed to tell a first approval from a repeated one: "REAUTORIZADO POR: "
        // contains "AUTORIZADO POR: ", so contains() would accept both.
        QVERIFY(rows->fields(6).asString().startsWith(QStringLiteral("AUTORIZADO POR: ")));
        QVERIFY(rows->fields(6).asString().contains(QStringLiteral(" |M| ")));
    }
    if (tag == QLatin1String("approved again")) {
        QVERIFY(rows->fields(6).asString().startsWith(QStringLiteral("REAUTORIZADO POR: ")));
        // An order approved again must still read NÃO in lancado of its handheld header, although
        // its status is APTO.
        QCOMPARE(rows->fields(7).asString(), QStringLiteral("NÃO"));
    }
    // The cancellation note is looked for anywhere in the text, because its leading " - " sets it
    // off from what stands before it.
    if (tag == QLatin1String("cancelled"))
        QVERIFY(rows->fields(6).asString().contains(QStringLiteral(" - CANCELADO POR: ")));
}

void TestDemo::splitOrderLiesInTwoBranches()
{
    const QString group = demo_.facts.splitGroup;
    QCOMPARE(group.size(), 18);
    QStringList documents;
    // documents follows the order of demo_.branches, so index 0 is the main database and index 1
    // the second branch; the comparisons after the loop depend on that.
    for (const DemoBranchResult &branch : demo_.branches) {
        Db db(branch.database);
        auto rows = db.rows(QStringLiteral("SELECT m.pedido, m.status, c.cpf_cnpj, c.codigo FROM pedidos_mestre m "
                                           "JOIN clientes c ON c.codigo = m.cod_cliente WHERE m.coddh LIKE ?"),
                            {group + u'%'});
        // Exactly one order per branch: two in the same branch would be the other situation, the
        // one of sameBranchSplitGroup.
        QCOMPARE(rows->recordCount(), 1);
        QCOMPARE(rows->fields(1).asString(), QStringLiteral("ANALISE"));
        documents << rows->fields(2).asString();
        // Each part of the split order must have items of its own, looked up by that branch's
        // order number.
        QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_produtos WHERE cod_pedido = ?"),
                         {rows->fields(0).value()}) > 0);
    }
    // The same client, written as bare digits in the first branch and with punctuation in the
    // later one.
    QCOMPARE(documents[0], demo_.facts.starDocument);
    QCOMPARE(digitsOf(documents[1]), demo_.facts.starDocument);
    // Together with the line above this proves the punctuation: the digits are equal and the texts
    // are not, so the second spelling must hold other characters.
    QVERIFY(documents[0] != documents[1]);
}

void TestDemo::sharedPhonesAreFoundByTheProcedure()
{
    Db db(demo_.mainDatabase);
    // Finds a client by document, turns its three phone fields into digit patterns and passes them
    // to the procedure in the order of the SELECT: home, business, mobile. A phone that is stored
    // with other punctuation at another client still matches.
    const auto matches = [&](const QString &document) {
        auto client = db.rows(QStringLiteral("SELECT telefone_residencial, telefone_comercial, celular FROM clientes "
                                             "WHERE cpf_cnpj LIKE ?"),
                              {likeDigits(document)});
        QVariantList patterns;
        for (int i = 0; i < 3; ++i)
            patterns << likeDigits(client->fields(i).asString());
        return db.rows(QStringLiteral("SELECT * FROM p_cliente_fone(?, ?, ?) ORDER BY nome_razao"), patterns);
    };
    auto shared = matches(demo_.facts.sharedPhoneDocument);
    // Three clients come back for the shared number, while the star client's numbers below bring
    // one row only. The pair shows that the procedure finds the common phone and does not list
    // everybody.
    QCOMPARE(shared->recordCount(), 3);
    // These columns are looked up by name, so renaming one in the procedure must fail here.
    for (const char *column : {"CODIGO", "CPF_CNPJ", "NOME_RAZAO", "CD"})
        QVERIFY(shared->findField(QString::fromLatin1(column)));
    QCOMPARE(shared->fieldByName(QStringLiteral("CD")).asString(), QStringLiteral("VORMEK"));
    QCOMPARE(matches(demo_.facts.starDocument)->recordCount(), 1);
    // A pattern without enough digits is no phone number and lists nobody.
    QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM p_cliente_fone('%', '%', '%')")), qint64(0));
}

void TestDemo::itemsInEveryClassAndPricePosition()
{
    Db db(demo_.mainDatabase);
    // Items of the analysed group of the star client: six classes, each under, at and over.
    auto rows = db.rows(QStringLiteral(
                            "SELECT CASE WHEN i.codigo < 5000000 THEN 0 WHEN i.codigo >= 9000000 THEN 5 "
                            "ELSE (i.codigo - 5000000) / 1000000 + 1 END, "
                            "SIGN(i.valor_unitario - i.valor_original), COUNT(*) "
                            "FROM pedidos_mestre m JOIN pedidos_produtos i ON i.cod_pedido = m.pedido "
                            "WHERE m.coddh LIKE ? GROUP BY 1, 2"),
                        {demo_.facts.splitGroup + u'%'});
    // Holds the pairs found as "class/sign": an item of class 3 sold under its list price becomes
    // "3/-1".
    QSet<QString> seen;
    for (; !rows->eof(); rows->next())
        seen.insert(rows->fields(0).asString() + u'/' + rows->fields(1).asString());
    // All 18 pairs of six classes and three signs must be present; the message names the first
    // that is missing.
    for (int c = 0; c < 6; ++c)
        for (int s : {-1, 0, 1})
            QVERIFY2(seen.contains(QStringLiteral("%1/%2").arg(c).arg(s)), qPrintable(QStringLiteral("%1/%2").arg(c).arg(s)));
    // One cent under and one cent over the list price.
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_produtos WHERE ABS(valor_unitario - valor_original) = 0.01"))
            >= 2);
    // Header totals agree with the items, as the recompute statement would leave them.
    QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_mestre m WHERE m.total <> "
                                     "(SELECT SUM(quantidade * valor_unitario) FROM pedidos_produtos "
                                     "WHERE cod_pedido = m.pedido)")),
             qint64(0));
    // Items of two payment forms in one order.
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM (SELECT cod_pedido FROM pedidos_produtos GROUP BY cod_pedido "
                                    "HAVING COUNT(DISTINCT tipo_pagamento) > 1)")) > 0);
}

void TestDemo::receivablesOfEveryKind()
{
    Db db(demo_.mainDatabase);
    // The client's code belongs to this branch, so it is looked up by document instead of being
    // taken from the facts.
    const QVariant client = db.scalar(QStringLiteral("SELECT codigo FROM clientes WHERE cpf_cnpj LIKE ?"),
                                      {likeDigits(demo_.facts.starDocument)});
    // Without this check a missing client would only show as zero counts further down, far from
    // the cause.
    QVERIFY(client.isValid());
    // Appends a condition to the client's receivables. The parameters bind by position, the client
    // first and then the date, so withToday must be true exactly when the condition has a question
    // mark of its own.
    const auto count = [&](const QString &condition, bool withToday = false) {
        QVariantList params{client};
        if (withToday)
            params << kToday;
        return db.count(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE codigo_cliente = ? AND ") + condition,
                        params);
    };
    QVERIFY(count(QStringLiteral("baixado = 'NÃO' AND vencimento > ?"), true) > 0);                 // to fall due
    QVERIFY(count(QStringLiteral("baixado = 'NÃO' AND vencimento = ?"), true) > 0);                 // due today
    // perdido = 'NÃO' keeps the lost receivables out, which are open and may be past due too; they
    // have their own check below.
    QVERIFY(count(QStringLiteral("baixado = 'NÃO' AND perdido = 'NÃO' AND vencimento < ?"), true) > 0); // overdue
    // Due exactly one day before: with kToday on 23 December 2026 this asks for 22 December. The
    // CAST gives the parameter a type, which Firebird cannot work out from its place inside
    // DATEADD.
    QVERIFY(count(QStringLiteral("baixado = 'NÃO' AND vencimento = DATEADD(-1 DAY TO CAST(? AS DATE))"), true) > 0);
    QVERIFY(count(QStringLiteral("baixado = 'SIM' AND data_baixa < vencimento")) > 0); // paid early
    QVERIFY(count(QStringLiteral("baixado = 'SIM' AND data_baixa > vencimento")) > 0); // paid late
    QVERIFY(count(QStringLiteral("perdido = 'SIM' AND baixado = 'NÃO'")) > 0);        // lost
    QVERIFY(count(QStringLiteral("data_tag1 IS NOT NULL")) > 0);                      // cheque came back
    // Collection history for the documents still open after their due date.
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM cobranca_filial f JOIN contas_receber r "
                                    "ON r.codigo_cliente = f.cliente AND r.documento = f.documento "
                                    "WHERE r.codigo_cliente = ? AND r.baixado = 'NÃO' AND f.tipo = 'CB'"),
                     {client})
            > 0);
    // A cost-centre code the register lacks, somewhere in the branches.
    Db support(demo_.supportDatabase);
    // The settings hold the root of the cost centres for receivables, and the pattern root || '%'
    // finds the root itself and the codes below it. The subselect needs a single settings row.
    QVERIFY(support.count(QStringLiteral("SELECT COUNT(*) FROM centro_custos WHERE codigo LIKE "
                                         "(SELECT raiz_centro_custo_receber FROM configuracoes) || '%'")) >= 3);
    // The star client is found in the second branch too, under another code.
    Db second(demo_.branches[1].database);
    // The code is looked up afresh by document in the second branch; using the first branch's code
    // here could hit another client.
    const QVariant otherCode = second.scalar(QStringLiteral("SELECT codigo FROM clientes WHERE cpf_cnpj LIKE ?"),
                                             {likeDigits(demo_.facts.starDocument)});
    QVERIFY(second.count(QStringLiteral("SELECT COUNT(*) FROM contas_receber WHERE codigo_cliente = ?"), {otherCode}) > 0);
}

void TestDemo::lotsReturnsExchangesAndCancellations()
{
    Db db(demo_.mainDatabase);
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM lotes_pedidos")) > 0);
    // A lot without a load shows as 0 in the history's lot text.
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM lotes_mestre WHERE carregamento IS NULL")) > 0);
    // COALESCE turns the missing load into 0 before the texts are joined; without it the NULL
    // would make the whole text NULL. Load NULL and lot 3001 give "0 / 3001".
    QCOMPARE(db.scalar(QStringLiteral("SELECT FIRST 1 COALESCE(lotes_mestre.carregamento, 0)||' / '||"
                                      "COALESCE(lotes_mestre.numero, 0) FROM lotes_mestre, lotes_pedidos "
                                      "WHERE lotes_mestre.numero = lotes_pedidos.num_lote "
                                      "AND lotes_mestre.carregamento IS NULL"))
                 .toString(),
             QStringLiteral("0 / 3001"));

    // Returns of handheld orders of the star client, one of a product named beyond 30 characters.
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM lotes_devolucoes d JOIN produtos p ON p.codigo = d.codigo "
                                    "JOIN pedidos_palm h ON h.pedido = d.pedido JOIN clientes c "
                                    "ON c.codigo = h.codigo_cliente WHERE c.cpf_cnpj LIKE ? "
                                    "AND CHAR_LENGTH(p.nome) > 30"),
                     {likeDigits(demo_.facts.starDocument)})
            > 0);

    // The exchanges query of the analysed group, on the main database.
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM produtos, trocas, pedidos_mestre "
                                    "WHERE (pedidos_mestre.coddh LIKE trocas.coddh||'%') "
                                    "AND (produtos.codigo = trocas.codigo) AND (pedidos_mestre.coddh LIKE ?)"),
                     {demo_.facts.exchangeGroup + u'%'})
            >= 2);

    // Cancelled handheld orders of the star client: one group cancelled in both branches by the
    // same representative, and one whose header the refusal procedure already removed.
    QMap<QString, int> groups;
    for (const DemoBranchResult &branch : demo_.branches) {
        Db each(branch.database);
        auto rows = each.rows(QStringLiteral("SELECT SUBSTRING(p.coddh FROM 1 FOR 18), p.codigo_vendedor "
                                             "FROM pedidos_palm p JOIN clientes c ON c.codigo = p.codigo_cliente "
                                             "WHERE p.status = 'EXCLUIR' AND c.cpf_cnpj LIKE ?"),
                              {likeDigits(demo_.facts.starDocument)});
        for (; !rows->eof(); rows->next())
            groups[rows->fields(0).asString() + u'/' + rows->fields(1).asString()]++;
    }
    // A value of 2 is what one cancelled order in each branch gives when group and representative
    // agree. With different representatives the keys would differ and each stay at 1.
    QVERIFY(std::find(groups.begin(), groups.end(), 2) != groups.end());
    // Handheld headers marked EXCLUIR whose order is gone from pedidos_mestre. This is the state
    // that excluir_pedido leaves, as approvalAndRefusalProcedures shows: it removes the order and
    // keeps the handheld header.
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_palm p WHERE p.status = 'EXCLUIR' AND NOT EXISTS "
                                    "(SELECT 1 FROM pedidos_mestre m WHERE m.pedido = p.pedido)"))
            > 0);
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_excluidos")) > 0);

    // A client known only from orders without a handheld code, the fact naming its latest.
    const QVariantList noHandheld{likeDigits(demo_.facts.noHandheldDocument)};
    // On its own this 0 would also come out for a client without orders; the next query, which
    // must find an order, rules that out.
    QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_mestre m JOIN clientes c ON c.codigo = m.cod_cliente "
                                     "WHERE c.cpf_cnpj LIKE ? AND m.coddh IS NOT NULL"),
                      noHandheld),
             qint64(0));
    // The latest order is the one with the newest date, not the highest number, hence the sort by
    // data.
    QCOMPARE(db.scalar(QStringLiteral("SELECT FIRST 1 m.pedido FROM pedidos_mestre m JOIN clientes c "
                                      "ON c.codigo = m.cod_cliente WHERE c.cpf_cnpj LIKE ? ORDER BY m.data DESC"),
                       noHandheld)
                 .toInt(),
             demo_.facts.noHandheldLatestOrder);

    // Routes of every representative of the branch.
    QVERIFY(db.count(QStringLiteral("SELECT COUNT(DISTINCT cod_vendedor) FROM rotas_palm")) >= 2);
    QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM vendedores WHERE ativo = 'NÃO'")), qint64(1));
}

void TestDemo::supportDatabase()
{
    Db support(demo_.supportDatabase);
    // Sorted by code, so the row under the cursor is the first branch and its path must be the
    // main database.
    auto branches = support.rows(QStringLiteral("SELECT nome, db FROM filiais_pf WHERE ativo = 'SIM' ORDER BY codigo"));
    QCOMPARE(branches->recordCount(), 2);
    QCOMPARE(branches->fields(1).asString(), demo_.mainDatabase);
    // One inactive branch stands beside the two active ones, so a list that forgot the ativo
    // filter would show three.
    QCOMPARE(support.count(QStringLiteral("SELECT COUNT(*) FROM filiais_pf WHERE ativo = 'NÃO'")), qint64(1));

    auto record = support.rows(QStringLiteral("SELECT * FROM supervisao_clientes WHERE cpf_cnpj = ?"),
                               {demo_.facts.starDocument});
    QCOMPARE(record->recordCount(), 1);
    // The query takes all columns, so a column added to or dropped from the table shows up here.
    QCOMPARE(record->fieldCount(), 90);
    QCOMPARE(record->fieldByName(QStringLiteral("TITULAR_EMPRESA")).asString(), QStringLiteral("NÃO"));
    QCOMPARE(record->fieldByName(QStringLiteral("TRAB_OUTROS_DIVERSOS")).asString(), QStringLiteral("OFICINA"));
    QCOMPARE(record->fieldByName(QStringLiteral("PORTE")).asInteger(), -1);
    // A phone left blank is stored as its bare edit mask, not as NULL or an empty text. Code that
    // tests for a missing number has to look at the digits.
    QCOMPARE(record->fieldByName(QStringLiteral("TELEFONE_OREL")).asString(), QStringLiteral("(  )     -    "));
    // The record carries the first supervisor's date and not yet the second's, a supervision
    // halfway through; the old record below has no first date either.
    QVERIFY(!record->fieldByName(QStringLiteral("SUPERVISOR1_DATA")).isNull());
    QVERIFY(record->fieldByName(QStringLiteral("SUPERVISOR2_DATA")).isNull());
    // The text must keep its line breaks as carriage return plus line feed through the database.
    QVERIFY(record->fieldByName(QStringLiteral("REC_NAGATIVA_OUTRAS")).asString().contains(QStringLiteral("\r\n")));

    // The old record holds values no list offers and options never answered; the unsupervised
    // client has none.
    auto old = support.rows(QStringLiteral("SELECT * FROM supervisao_clientes WHERE cpf_cnpj = ?"),
                            {demo_.facts.oldSupervisionDocument});
    QCOMPARE(old->recordCount(), 1);
    QCOMPARE(old->fieldByName(QStringLiteral("TITULAR_EMPRESA")).asString(), QStringLiteral("S"));
    QVERIFY(old->fieldByName(QStringLiteral("COMPRA_OUTROS")).isNull());
    QCOMPARE(old->fieldByName(QStringLiteral("INFORMACOES_FORNECEDORES")).asInteger(), -1);
    QVERIFY(old->fieldByName(QStringLiteral("SUPERVISOR1_DATA")).isNull());
    // Checked first because a search for a document that was never set would find no record either
    // and prove nothing.
    QVERIFY(!demo_.facts.unsupervisedDocument.isEmpty());
    QCOMPARE(support.count(QStringLiteral("SELECT COUNT(*) FROM supervisao_clientes WHERE cpf_cnpj = ?"),
                           {demo_.facts.unsupervisedDocument}),
             qint64(0));

    // The branches' settings differ where a refusal depends on them.
    Db first(demo_.branches[0].database);
    Db second(demo_.branches[1].database);
    // The same refusal can thus be tried under both settings by choosing the branch: SIM in the
    // first, NÃO in the second.
    QCOMPARE(first.scalar(QStringLiteral("SELECT excluir_cancelado_analise FROM configuracoes")).toString(),
             QStringLiteral("SIM"));
    QCOMPARE(second.scalar(QStringLiteral("SELECT excluir_cancelado_analise FROM configuracoes")).toString(),
             QStringLiteral("NÃO"));
}

void TestDemo::cacheFilesReadBack()
{
    // The folder comes from the program's own constant, while layoutAndCounts spells it out, so
    // the tool has to write where the program reads.
    const QString cache = QDir(demo_.hostFolder).filePath(ZELConsts::CacheFolder);
    ClientDataSet date;
    date.loadFromFile(QDir(cache).filePath(QStringLiteral("seg00.data")));
    QCOMPARE(date.recordCount(), 1);
    // The type is checked apart from the value: the column must come back as a plain date.
    QCOMPARE(date.fieldByName(QStringLiteral("CURRENT_DATE")).dataType(), FieldType::Date);
    QCOMPARE(date.fieldByName(QStringLiteral("CURRENT_DATE")).asDate(), kToday);

    ClientDataSet memo;
    memo.loadFromFile(QDir(cache).filePath(QStringLiteral("seg05.data")));
    QCOMPARE(memo.recordCount(), 1);
    QCOMPARE(memo.fieldByName(QStringLiteral("caminho_memo")).asString(), demo_.facts.memoPath);

    ClientDataSet branches;
    branches.loadFromFile(QDir(cache).filePath(QStringLiteral("seg07.data")));
    QCOMPARE(branches.recordCount(), 2);
    // The loop below walks the file's rows and demo_.branches side by side, so it must start at
    // the first row, and the file must keep the order of the branches.
    branches.first();
    for (const DemoBranchResult &branch : demo_.branches) {
        QCOMPARE(branches.fieldByName(QStringLiteral("NOME")).asString(), branch.name);
        QCOMPARE(branches.fieldByName(QStringLiteral("DB")).asString(), branch.database);
        QCOMPARE(branches.fieldByName(QStringLiteral("analisar_pedido")).asString(), QStringLiteral("SIM"));
        branches.next();
    }

    const IniFile ini(demo_.iniPath);
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("StoreDefault")), QStringLiteral("VORMEK"));
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("DBSuporte")), demo_.supportDatabase);
    // The default passed is the opposite of the value expected: if the key were missing, readBool
    // would return true and the check would fail.
    QCOMPARE(ini.readBool(QStringLiteral("General"), QStringLiteral("WebServerActive"), true), false);
}

void TestDemo::approvalAndRefusalProcedures()
{
    // This test changes and deletes orders, so it works on a demo of its own and leaves the shared
    // one as it was.
    DemoOptions options;
    options.outDir = dir_.filePath(QStringLiteral("procedures"));
    options.branches = 1;
    options.ordersPerBranch = 30;
    options.today = kToday;
    const DemoResult result = makeDemo(options);
    Db db(result.mainDatabase);

    // Approval: the order's representative becomes the client's, its date the last purchase.
    auto order = db.rows(QStringLiteral("SELECT FIRST 1 pedido, cod_cliente, cod_vendedor, data FROM pedidos_mestre "
                                        "WHERE status = 'ANALISE' ORDER BY pedido"));
    QVERIFY(!order->isEmpty());
    const QVariant clientCode = order->fields(1).value();
    // Clears both values beforehand. The client might already have this representative and date,
    // and then the checks below would pass even if the procedure did nothing.
    db.execute(QStringLiteral("UPDATE clientes SET cod_vendedor = -1, data_ultima_compra = NULL WHERE codigo = ?"),
               {clientCode});
    db.execute(QStringLiteral("EXECUTE PROCEDURE p_atualizar_vendedor_cliente(%1)").arg(order->fields(0).asInteger()));
    auto client = db.rows(QStringLiteral("SELECT cod_vendedor, data_ultima_compra FROM clientes WHERE codigo = ?"),
                          {clientCode});
    QCOMPARE(client->fields(0).asInteger(), order->fields(2).asInteger());
    QCOMPARE(client->fields(1).asDate(), order->fields(3).asDate());

    // Refusal: the order leaves, its goods go back to stock, a copy of the header stays.
    const QString group = result.facts.cancelledGroup;
    // The number has to be read before the refusal, which removes the row that links the group to
    // it.
    const int pedido = db.scalar(QStringLiteral("SELECT pedido FROM pedidos_mestre WHERE coddh LIKE ?"), {group + u'%'}).toInt();
    // Sums by product because one order can hold a product on several lines. With lines of 2 and 3
    // pieces the stock has to rise by 5, not by the quantity of one line.
    auto item = db.rows(QStringLiteral("SELECT FIRST 1 codigo, SUM(quantidade) FROM pedidos_produtos WHERE cod_pedido = ? "
                                       "GROUP BY codigo"),
                        {pedido});
    const QVariant product = item->fields(0).value();
    // The stock before the refusal, the base for the comparison below; read after the call it
    // would already contain the returned goods.
    const qint64 stock = db.count(QStringLiteral("SELECT estoque_atual FROM produtos WHERE codigo = ?"), {product});
    db.execute(QStringLiteral("EXECUTE PROCEDURE excluir_pedido(current_date, %1)").arg(pedido));
    QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_mestre WHERE pedido = ?"), {pedido}), qint64(0));
    QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_produtos WHERE cod_pedido = ?"), {pedido}), qint64(0));
    QCOMPARE(db.count(QStringLiteral("SELECT estoque_atual FROM produtos WHERE codigo = ?"), {product}),
             stock + item->fields(1).asLargeInt());
    QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_excluidos WHERE pedido = ?"), {pedido}), qint64(1));
    // The handheld header outlives the order; only the order and its items are removed, and the
    // header's copy goes to pedidos_excluidos.
    QCOMPARE(db.count(QStringLiteral("SELECT COUNT(*) FROM pedidos_palm WHERE pedido = ?"), {pedido}), qint64(1));
    // An order that is already gone changes nothing.
    db.execute(QStringLiteral("EXECUTE PROCEDURE excluir_pedido(current_date, %1)").arg(pedido));
}

void TestDemo::badOptionsAreRefused_data()
{
    QTest::addColumn<int>("branches");
    QTest::addColumn<int>("orders");
    QTest::addColumn<bool>("emptyDir");
    QTest::addColumn<QString>("urlBase");
    QTest::addColumn<QString>("memoPath");
    QTest::addColumn<QString>("message");
    // 0 and 9 lie just outside the allowed range of 1 to 8. The messages in this table are
    // beginnings only, compared with startsWith, so the order limit need not be spelled out here.
    QTest::newRow("no branch") << 0 << 30 << false << QString() << QString() << "O número de CDs deve estar entre 1 e 8";
    QTest::newRow("nine branches") << 9 << 30 << false << QString() << QString() << "O número de CDs deve estar entre 1 e 8";
    QTest::newRow("no orders") << 1 << 0 << false << QString() << QString() << "O número de pedidos por CD";
    QTest::newRow("no folder") << 1 << 30 << true << QString() << QString() << "Informe a pasta";
    // Written into ZEL.ini, a line break would add keys and sections of its own.
    QTest::newRow("line break in the URL")
        << 1 << 30 << false << "http://127.0.0.1:8081\n[General]\nWebServerActive=1" << QString()
        << "O URLBase (--url-base) não pode conter quebra de linha";
    // A carriage return alone counts as a line break too, not just a line feed as in the row
    // before.
    QTest::newRow("carriage return in the memo path")
        << 1 << 30 << false << QString() << "/tmp/memos\rDBSuporte=/outro.fdb"
        << "O caminho dos memos (--memo-path) não pode conter quebra de linha";
}

void TestDemo::badOptionsAreRefused()
{
    QFETCH(int, branches);
    QFETCH(int, orders);
    QFETCH(bool, emptyDir);
    QFETCH(QString, urlBase);
    QFETCH(QString, memoPath);
    QFETCH(QString, message);
    DemoOptions options;
    // All rows share the folder "bad", which works because none of them may write a database into
    // it.
    options.outDir = emptyDir ? QString() : dir_.filePath(QStringLiteral("bad"));
    options.branches = branches;
    options.ordersPerBranch = orders;
    options.urlBase = urlBase;
    options.memoPath = memoPath;
    // Caught by hand, since the message itself is checked too, not only that an Error is thrown.
    try {
        makeDemo(options);
        QFAIL("no error");
    } catch (const Error &e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
    // The options must be refused before any database is created, so that a wrong call leaves no
    // half-made demo behind.
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("bad/support.fdb"))));
}

void TestDemo::existingDemoNeedsReplace()
{
    DemoOptions options;
    options.outDir = demo_.outDir;
    options.branches = 2;
    options.ordersPerBranch = 30;
    options.today = kToday;
    // replace is not set yet, so the first run must stop at the existing demo, and the message
    // must name the option that allows overwriting.
    try {
        makeDemo(options);
        QFAIL("no error");
    } catch (const Error &e) {
        QVERIFY2(e.message().contains(QStringLiteral("já existe")), qPrintable(e.message()));
        QVERIFY(e.message().contains(QStringLiteral("--replace")));
    }
    options.replace = true;
    // The new date is what proves the replacement: the cache file must show the day after kToday,
    // which the earlier demo did not hold. From here on the shared folder carries this later date,
    // while demo_ still describes the first run.
    options.today = kToday.addDays(1);
    const DemoResult again = makeDemo(options);
    ClientDataSet date;
    date.loadFromFile(QDir(again.hostFolder).filePath(QStringLiteral("TempData/seg00.data")));
    QCOMPARE(date.fieldByName(QStringLiteral("CURRENT_DATE")).asDate(), kToday.addDays(1));
}

// A run that fails after its databases are written (the ini cannot be written here) leaves
// none of them, and an earlier demo's stay as they were.
void TestDemo::failedRunLeavesNoDatabase()
{
    QTemporaryDir out;
    QVERIFY(QDir(out.path()).mkpath(QStringLiteral("host/ZEL.ini"))); // a folder where the file goes
    DemoOptions options;
    options.outDir = out.path();
    options.branches = 2;
    options.ordersPerBranch = 30;
    QVERIFY_THROWS_EXCEPTION(Error, makeDemo(options));
    // The pattern ends in "*" so that it also catches files with something after ".fdb", such as a
    // working copy left under another ending.
    QCOMPARE(QDir(out.path()).entryList({QStringLiteral("*.fdb*")}, QDir::Files), QStringList());

    // Over an existing demo with --replace: the old databases are kept whole.
    const QString earlier = QDir(demo_.outDir).filePath(QStringLiteral("support.fdb"));
    // The modification time in milliseconds stands for the content: a support database that was
    // rewritten or replaced would carry a later one.
    const QByteArray before = QFileInfo(earlier).lastModified().toString(Qt::ISODateWithMs).toUtf8();
    options.outDir = demo_.outDir;
    options.replace = true;
    const QString ini = QDir(demo_.hostFolder).filePath(QStringLiteral("ZEL.ini"));
    // The real ini has to move aside before the folder can take its name. The folder then makes
    // writing the ini fail, as in the first half, but this time with complete databases already in
    // place.
    QVERIFY(QFile::rename(ini, ini + QStringLiteral(".kept")));
    QVERIFY(QDir(demo_.hostFolder).mkdir(QStringLiteral("ZEL.ini")));
    QVERIFY_THROWS_EXCEPTION(Error, makeDemo(options));
    // Undoes the swap in reverse order, so that the shared demo has its ini again. rmdir removes
    // only an empty folder, so it also shows that nothing was written inside.
    QVERIFY(QDir(demo_.hostFolder).rmdir(QStringLiteral("ZEL.ini")));
    QVERIFY(QFile::rename(ini + QStringLiteral(".kept"), ini));
    QCOMPARE(QFileInfo(earlier).lastModified().toString(Qt::ISODateWithMs).toUtf8(), before);
    // The working files with the ending .incompleto must be gone as well, not only the databases
    // unchanged.
    QVERIFY(QDir(demo_.outDir).entryList({QStringLiteral("*.incompleto")}, QDir::Files).isEmpty());
}

// Runs the tests with a QCoreApplication only, so no display is needed.
QTEST_GUILESS_MAIN(TestDemo)
void TestDemo::memosForTheService()
{
    const QDir memos(QDir(demo_.outDir).filePath(QStringLiteral("demo-memos")));
    QFile path(memos.filePath(QStringLiteral("path")));
    QVERIFY(path.open(QIODevice::ReadOnly));
    // Compared as a whole, so the file may hold nothing but the path; a line break at its end
    // would fail.
    QCOMPARE(QString::fromUtf8(path.readAll()), demo_.facts.memoPath);
    // Memos are filed under the client's document in bare digits, the form that the fact has.
    QFile star(memos.filePath(demo_.facts.starDocument + QStringLiteral(".rtf")));
    QVERIFY(star.open(QIODevice::ReadOnly));
    const QByteArray rtf = star.readAll();
    // Looks at the raw bytes first, to be sure that the file is RTF and not plain text which a
    // reader might let through.
    QVERIFY(rtf.startsWith("{\\rtf1"));
    QTextDocument document;
    readRtf(rtf, document);
    // toPlainText separates paragraphs by a line feed, so the "\n" checks that the heading is a
    // paragraph of its own and that more text follows.
    QVERIFY2(document.toPlainText().startsWith(QStringLiteral("CLIENTE ANTIGO - COMPRA TODO MÊS\n")),
             qPrintable(document.toPlainText()));
}

#include "tst_demo.moc"

// In web mode the ini turns the multi-tier way on, towards the one URL base; it needs that URL.
void TestDemo::webModeGoesThroughTheUrlBase()
{
    DemoOptions options;
    options.outDir = dir_.filePath(QStringLiteral("web"));
    options.branches = 1;
    options.ordersPerBranch = 30;
    options.today = kToday;
    options.webMode = true;
    // Web mode without a URL must be refused before anything is written. The same options then
    // succeed once urlBase is set, so the missing URL is the only cause of the refusal.
    QVERIFY_THROWS_EXCEPTION(Error, makeDemo(options));
    QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("web/support.fdb"))));
    options.urlBase = QStringLiteral("http://127.0.0.1:8081");
    const DemoResult result = makeDemo(options);
    const IniFile ini(result.iniPath);
    // The default is false here, the reverse of cacheFilesReadBack, so only a key that is really
    // in the ini can give true.
    QCOMPARE(ini.readBool(QStringLiteral("General"), QStringLiteral("WebServerActive"), false), true);
    QCOMPARE(ini.readString(QStringLiteral("General"), QStringLiteral("URLBase")), options.urlBase);
}
