// The order list loaded as a Qt developer would, against TFormPrincipal::LoadOrderList: the same
// statement over the same five branches (bench/BenchOrderListData.h), once through QSqlDatabase
// with the QIBASE driver (QSqlQuery forward only, every row read, merged into a QHash by the
// list's three-field key and shown through a table model), once through our components; each
// until its grid has painted. With --link the branches are on a real server, each behind a link
// of its own (bench/BenchLinks.h), as branches in other cities are reached.
//
// The two ways alternate in one process after a warm-up of each; then each way's peak memory is
// measured in a fresh process of this program. The closing lines say whether both listed the
// same rows and give the medians, the ratio and the peaks.

#include "bench/BenchApplication.h"
#include "bench/BenchLinks.h"
#include "bench/BenchOrderListData.h"
#include "bench/BenchPhases.h"
#include "bench/BenchReport.h"
#include "data/BranchList.h"
#include "data/ZELConsts.h"
#include "orders/OrderListSql.h"

#include <QAbstractTableModel>
#include <QCryptographicHash>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

// The key's document as a Qt developer would strip it.
QString digitsOf(const QString &text)
{
    // Turns "11.222.333/0001-81" into "11222333000181", so differently punctuated forms of one
    // document give the same key.
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

QByteArray digestOf(QStringList lines)
{
    // Sorting makes the digest independent of row order, since the two ways may list the same rows
    // in different sequences. The list is taken by value, so the caller's copy keeps its order.
    lines.sort();
    return QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex();
}

QString keyLine(const QString &coddh, const QString &document, qint64 representative, double total)
{
    // The total is compared in whole cents: 150.0000001 and 150 both become 15000, so tiny
    // differences in floating-point sums do not count as different rows.
    return QStringLiteral("%1|%2|%3=%4").arg(coddh.trimmed(), document).arg(representative).arg(qRound64(total * 100));
}

// --- Qt's way ----------------------------------------------------------------------------------

// The merged rows as a plain table model, the way QSqlQueryModel shows a result.
class MergedOrdersModel : public QAbstractTableModel {
public:
    // Empty until the first load, which takes the names from the statement's record and adds DB at
    // the end. Each row holds one value per column in the same order.
    QStringList columns;
    std::vector<QVector<QVariant>> rows;

    // Changes to rows and columns belong inside fill. The begin and end calls around it tell
    // attached views to drop what they know and read the model again.
    void reset(auto fill)
    {
        beginResetModel();
        fill();
        endResetModel();
    }
    // A valid parent means a child of a cell. A flat table has none, so both counts are 0 there.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(columns.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? rows[size_t(index.row())][index.column()] : QVariant();
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        return orientation == Qt::Horizontal && role == Qt::DisplayRole ? QVariant(columns[section]) : QVariant();
    }
};

// The model and its view live as long as the window would; each load fills the model anew.
struct QtWay {
    const OrderListData &data;
    std::vector<QString> branches;
    QString password;
    const QString statement = OrderListStatement(OrderStatusFilter::Novos, std::nullopt).join(u'\n');
    // Declared before the view, so the view is destroyed first and never points to a dead model.
    MergedOrdersModel model;
    QTableView view;

    QtWay(const OrderListData &d, std::vector<QString> branchDatabases, QString branchPassword = {})
        : data(d), branches(std::move(branchDatabases)), password(std::move(branchPassword))
    {
        // The application's own connection to the main database, open as the window's is.
        QSqlDatabase main = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("main"));
        main.setDatabaseName(data.mainDatabase);
        main.setUserName(QStringLiteral("SYSDBA"));
        main.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
        if (!main.open())
            throw Error(main.lastError().text());
        view.setModel(&model);
        view.resize(1366, 768);
        view.show();
    }

    long long load()
    {
        model.reset([&] {
            model.rows.clear();
            QHash<QString, int> rowOfKey;
            for (const QString &branch : branches) {
                {
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("branch"));
                    db.setDatabaseName(branch);
                    db.setUserName(QStringLiteral("SYSDBA"));
                    db.setPassword(password);
                    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
                    if (!db.open())
                        throw Error(db.lastError().text());
                    QSqlQuery query(db);
                    query.setForwardOnly(true);
                    if (!query.exec(statement))
                        throw Error(query.lastError().text());
                    const QSqlRecord record = query.record();
                    if (model.columns.isEmpty()) {
                        for (int i = 0; i < record.count(); ++i)
                            model.columns << record.fieldName(i);
                        model.columns << QStringLiteral("DB");
                    }
                    const int coddh = record.indexOf(QStringLiteral("CODDH"));
                    const int document = record.indexOf(QStringLiteral("CPF_CNPJ"));
                    const int representative = record.indexOf(QStringLiteral("COD_VENDEDOR"));
                    const int total = record.indexOf(QStringLiteral("TOTAL"));
                    const int fields = record.count();
                    while (query.next()) {
                        const QString key = query.value(coddh).toString() + u'|' + digitsOf(query.value(document).toString())
                                          + u'|' + query.value(representative).toString();
                        auto found = rowOfKey.constFind(key);
                        double sum = 0;
                        if (found == rowOfKey.cend()) {
                            found = rowOfKey.insert(key, int(model.rows.size()));
                            model.rows.emplace_back(fields + 1);
                        } else {
                            sum = model.rows[size_t(*found)][total].toDouble();
                        }
                        QVector<QVariant> &row = model.rows[size_t(*found)];
                        for (int i = 0; i < fields; ++i)
                            row[i] = query.value(i);
                        row[document] = digitsOf(row[document].toString());
                        row[total] = sum + query.value(total).toDouble();
                        row[fields] = branch;
                    }
                }
                QSqlDatabase::removeDatabase(QStringLiteral("branch"));
            }
        });
        // Until the analyst sees the list.
        view.viewport()->repaint();
        return model.rowCount();
    }

    // Describes what the last load left in the model. The documents are already reduced to digits
    // there, so they go into the lines as they are.
    QByteArray digest() const
    {
        const int coddh = int(model.columns.indexOf(QStringLiteral("CODDH")));
        const int document = int(model.columns.indexOf(QStringLiteral("CPF_CNPJ")));
        const int representative = int(model.columns.indexOf(QStringLiteral("COD_VENDEDOR")));
        const int total = int(model.columns.indexOf(QStringLiteral("TOTAL")));
        QStringList lines;
        for (const QVector<QVariant> &row : model.rows)
            lines << keyLine(row[coddh].toString(), row[document].toString(), row[representative].toLongLong(),
                             row[total].toDouble());
        return digestOf(lines);
    }
};

// --- ours --------------------------------------------------------------------------------------

QByteArray digestOf(ClientDataSet &orders)
{
    // The fields are looked up once and then read the current row, so each next() changes what
    // they return. The walk leaves the data set at its end.
    const Field &coddh = orders.fieldByName(QStringLiteral("CODDH"));
    const Field &document = orders.fieldByName(QStringLiteral("CPF_CNPJ"));
    const Field &representative = orders.fieldByName(QStringLiteral("COD_VENDEDOR"));
    const Field &total = orders.fieldByName(QStringLiteral("TOTAL"));
    QStringList lines;
    for (orders.first(); !orders.eof(); orders.next())
        lines << keyLine(coddh.asString(), document.asString(), representative.asLargeInt(), total.asFloat());
    return digestOf(lines);
}

constexpr int repetitions = 9;

} // namespace

int main(int argc, char **argv)
{
    const WindowBenchmarkApp app(argc, argv);
    const std::string phase = PhaseOf(argc, argv);
    try {
        const OrderListData data = prepareOrderListData(); // before timing anything
        if (phase == "qt") {
            QtWay qt(data, data.branches);
            ReportPhase([&] { qt.load(); });
            return 0;
        }
        if (phase == "ours") {
            OrderListWindow ours(data);
            ReportPhase([&] { ours.load(); });
            return 0;
        }
        // --link: the five branches on a real server, each behind its own link (BenchLinks.h).
        const bool overLinks = std::find(argv + 1, argv + argc, std::string("--link")) != argv + argc;
        std::unique_ptr<LinkedBranches> linked;
        std::vector<QString> branches = data.branches;
        if (overLinks) {
            linked = std::make_unique<LinkedBranches>(data.branches, int(data.branches.size()));
            for (int i = 0; i < linked->count(); ++i)
                branches[size_t(i)] = linked->linked(i);
            std::printf("each branch behind a link of %d ms each way and %.0f Mbit/s\n", LinkDelayMs, LinkMbit);
        }
        QtWay qt(data, branches, linked ? linked->password() : QString());
        OrderListWindow ours(data);
        if (linked) {
            auto list = std::make_unique<ClientDataSet>();
            list->addField(ZELConsts::BranchNameField, FieldType::String, 40);
            list->addField(ZELConsts::BranchDbField, FieldType::String, 255);
            list->createDataSet();
            for (int i = 0; i < linked->count(); ++i) {
                list->append();
                list->fields(0).setValue(QStringLiteral("CD%1").arg(i));
                list->fields(1).setValue(branches[size_t(i)]);
                list->post();
            }
            ReplaceBranchList(std::move(list));
            ours.form.AIBZEL.setParams({QStringLiteral("user_name=SYSDBA"), QStringLiteral("password=") + linked->password()});
        }
        const double goal = overLinks ? 4.0 : 2.0;
        const Comparison c = AlternateAndPrint("the order list, ours against the Qt way", overLinks ? 5 : repetitions,
                                               {"QSqlDatabase/QIBASE + QHash + table model", [&] { return qt.load(); }},
                                               {"LoadOrderList and the grid's first paint", [&] { return ours.load(); }},
                                               1 / goal);
        const bool same = c.floor.count == c.subject.count && qt.digest() == digestOf(ours.form.CS_Pedidos);
        std::printf("same rows both ways: %s (%lld rows)\n", same ? "yes" : "NO", c.subject.count);
        const double speedup = c.subject.median() > 0 ? c.floor.median() / c.subject.median() : 0;
        std::printf("ours is %.2fx as fast (goal at least %.2fx) %s\n", speedup, goal, speedup >= goal ? "ok" : "MISSED");
        if (!overLinks)
            MeasureAndPrintPhases({"qt", "ours"});
        return same ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
