// The order list loaded as a Qt developer would, against TFormPrincipal::LoadOrderList: the same
// statement over the same five branches (bench/BenchOrderListData.h), once through QSqlDatabase
// with the QIBASE driver (QSqlQuery forward only, every row read, merged into a QHash by the
// list's three-field key and shown through a table model), once through our components.
//
// The two ways alternate in one process after a warm-up of each; then each way's peak memory is
// measured in a fresh process of this program. The closing lines say whether both listed the
// same rows and give the medians, the ratio and the peaks.

#include "bench/BenchApplication.h"
#include "bench/BenchOrderListData.h"
#include "bench/BenchPhases.h"
#include "bench/BenchReport.h"
#include "orders/OrderListSql.h"

#include <QAbstractTableModel>
#include <QCryptographicHash>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <cstdio>
#include <string>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

// The key's document as a Qt developer would strip it.
QString digitsOf(const QString &text)
{
    QString digits;
    digits.reserve(text.size());
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

QByteArray digestOf(QStringList lines)
{
    lines.sort();
    return QCryptographicHash::hash(lines.join(u'\n').toUtf8(), QCryptographicHash::Sha1).toHex();
}

QString keyLine(const QString &coddh, const QString &document, qint64 representative, double total)
{
    return QStringLiteral("%1|%2|%3=%4").arg(coddh.trimmed(), document).arg(representative).arg(qRound64(total * 100));
}

// --- Qt's way ----------------------------------------------------------------------------------

// The merged rows as a plain table model, the way QSqlQueryModel shows a result.
class MergedOrdersModel : public QAbstractTableModel {
public:
    QStringList columns;
    std::vector<QVector<QVariant>> rows;

    void reset(auto fill)
    {
        beginResetModel();
        fill();
        endResetModel();
    }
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
    const QString statement = OrderListStatement(OrderStatusFilter::Novos, std::nullopt).join(u'\n');
    MergedOrdersModel model;
    QTableView view;

    explicit QtWay(const OrderListData &d) : data(d)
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
            for (const QString &branch : data.branches) {
                {
                    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), QStringLiteral("branch"));
                    db.setDatabaseName(branch);
                    db.setUserName(QStringLiteral("SYSDBA"));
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
            QtWay qt(data);
            ReportPhase([&] { qt.load(); });
            return 0;
        }
        if (phase == "ours") {
            OrderListWindow ours(data);
            ReportPhase([&] { ours.load(); });
            return 0;
        }
        QtWay qt(data);
        OrderListWindow ours(data);
        const Comparison c = AlternateAndPrint("the order list, ours against the Qt way", repetitions,
                                               {"QSqlDatabase/QIBASE + QHash + table model", [&] { return qt.load(); }},
                                               {"TFormPrincipal::LoadOrderList", [&] { return ours.load(); }}, 0.5);
        const bool same = c.floor.count == c.subject.count && qt.digest() == digestOf(ours.form.CS_Pedidos);
        std::printf("same rows both ways: %s (%lld rows)\n", same ? "yes" : "NO", c.subject.count);
        const double speedup = c.subject.median() > 0 ? c.floor.median() / c.subject.median() : 0;
        std::printf("ours is %.2fx as fast (goal at least 2.00x) %s\n", speedup, speedup >= 2.0 ? "ok" : "MISSED");
        MeasureAndPrintPhases({"qt", "ours"});
        return same ? 0 : 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
