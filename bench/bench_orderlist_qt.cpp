// The order list loaded as a Qt developer would, against TFormPrincipal::LoadOrderList: the same
// statement over the same five branches (bench/BenchOrderListData.h), once through QSqlDatabase
// with the QIBASE driver (QSqlQuery forward only, every row read, merged into a QHash by the
// list's three-field key and shown through a table model), once through our components.
//
// Each load runs in a fresh process of this program (bench_orderlist_qt --one qt|ours), so that
// each reports its own peak memory; the two ways alternate, three loads each. The closing lines
// say whether both listed the same rows and give the median times, the ratio and the peaks.

#include "bench/BenchOrderListData.h"
#include "grid/TextUtils.h"
#include "orders/OrderListSql.h"
#include "orders/UCrivex.h"
#include "platform/FirebirdRoot.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QCheckBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace crivex;
using namespace crivex::bench;

namespace {

// What one load gives: the time of the load itself, the rows listed, a digest of the list (one
// line per key with its total in cents, sorted) and the peak memory of the process meanwhile.
struct LoadResult {
    double ms = 0;
    int rows = 0;
    QByteArray digest;
    double peakMiB = 0;
};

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

LoadResult loadTheQtWay(const OrderListData &data)
{
    MergedOrdersModel model;
    QTableView view;
    view.setModel(&model);
    view.resize(1366, 768);
    view.show();
    const QString statement = OrderListStatement(OrderStatusFilter::Novos, std::nullopt).join(u'\n');

    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    model.reset([&] {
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
                    const QString key = query.value(coddh).toString() + u'|' + DigitsOnly(query.value(document).toString())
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
                    row[document] = DigitsOnly(row[document].toString());
                    row[total] = sum + query.value(total).toDouble();
                    row[fields] = branch;
                }
            }
            QSqlDatabase::removeDatabase(QStringLiteral("branch"));
        }
    });
    LoadResult result;
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    result.peakMiB = peakMemoryMiB();
    result.rows = model.rowCount();
    const int coddh = int(model.columns.indexOf(QStringLiteral("CODDH")));
    const int document = int(model.columns.indexOf(QStringLiteral("CPF_CNPJ")));
    const int representative = int(model.columns.indexOf(QStringLiteral("COD_VENDEDOR")));
    const int total = int(model.columns.indexOf(QStringLiteral("TOTAL")));
    QStringList lines;
    for (const QVector<QVariant> &row : model.rows)
        lines << keyLine(row[coddh].toString(), row[document].toString(), row[representative].toLongLong(), row[total].toDouble());
    result.digest = digestOf(lines);
    return result;
}

// --- ours --------------------------------------------------------------------------------------

LoadResult loadOurWay(const OrderListData &data)
{
    TFormPrincipal form(nullptr);
    form.AIBZEL.setDatabaseName(data.mainDatabase);
    form.AIBZEL.setParams(orderListCredentials());
    form.AIBZEL.setConnected(true);
    form.DBSuporte.setDatabaseName(data.supportDatabase);
    form.DBSuporte.setParams(orderListCredentials());
    form.DBSuporte.setConnected(true);
    form.resize(1366, 768);
    form.show();
    form.StartOrderList();
    form.CAgrupado->setChecked(true);
    form.CAgrupadoClick();

    resetPeakMemory();
    QElapsedTimer timer;
    timer.start();
    form.LoadOrderList();
    LoadResult result;
    result.ms = double(timer.nsecsElapsed()) / 1e6;
    result.peakMiB = peakMemoryMiB();
    ClientDataSet &orders = form.CS_Pedidos;
    result.rows = orders.recordCount();
    const Field &coddh = orders.fieldByName(QStringLiteral("CODDH"));
    const Field &document = orders.fieldByName(QStringLiteral("CPF_CNPJ"));
    const Field &representative = orders.fieldByName(QStringLiteral("COD_VENDEDOR"));
    const Field &total = orders.fieldByName(QStringLiteral("TOTAL"));
    QStringList lines;
    for (orders.first(); !orders.eof(); orders.next())
        lines << keyLine(coddh.asString(), document.asString(), representative.asLargeInt(), total.asFloat());
    result.digest = digestOf(lines);
    return result;
}

// --- the driver --------------------------------------------------------------------------------

LoadResult runOne(const QString &way)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--one"), way});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        throw Error(QStringLiteral("the %1 load failed").arg(way));
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 4)
        throw Error(QStringLiteral("the %1 load said nothing usable").arg(way));
    return LoadResult{words[0].toDouble(), words[1].toInt(), words[2], words[3].toDouble()};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int drive()
{
    constexpr int loads = 3;
    std::map<QString, std::vector<LoadResult>> results;
    const QString ways[] = {QStringLiteral("qt"), QStringLiteral("ours")};
    for (int i = 0; i < loads; ++i) {
        // Alternating which goes first, so that a drift in the machine's load falls on both.
        for (int w = 0; w < 2; ++w) {
            const QString &way = ways[(i + w) % 2];
            const LoadResult r = runOne(way);
            std::printf("%-5s load %d: %8.1f ms, %d rows, peak %.0f MiB\n", qPrintable(way), i + 1, r.ms, r.rows, r.peakMiB);
            std::fflush(stdout);
            results[way].push_back(r);
        }
    }
    bool same = true;
    for (const auto &[way, runs] : results)
        for (const LoadResult &r : runs)
            same = same && r.digest == results.begin()->second.front().digest && r.rows == results.begin()->second.front().rows;
    auto times = [&](const QString &way) {
        std::vector<double> ms;
        for (const LoadResult &r : results[way])
            ms.push_back(r.ms);
        return median(ms);
    };
    auto peaks = [&](const QString &way) {
        std::vector<double> mib;
        for (const LoadResult &r : results[way])
            mib.push_back(r.peakMiB);
        return median(mib);
    };
    const double qt = times(QStringLiteral("qt"));
    const double ours = times(QStringLiteral("ours"));
    std::printf("same rows in every load: %s (%d rows)\n", same ? "yes" : "NO", results[ways[1]].front().rows);
    std::printf("QSqlDatabase/QIBASE  median %8.1f ms, peak memory %.0f MiB\n", qt, peaks(QStringLiteral("qt")));
    std::printf("LoadOrderList        median %8.1f ms, peak memory %.0f MiB\n", ours, peaks(QStringLiteral("ours")));
    const double speedup = qt / ours;
    std::printf("ours is %.2fx as fast (goal at least 2.00x) %s\n", speedup, speedup >= 2.0 ? "ok" : "MISSED");
    return same ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    UsePrivateFirebirdRoot();
    try {
        const OrderListData data = prepareOrderListData();
        const QStringList arguments = app.arguments();
        if (arguments.size() == 3 && arguments[1] == QLatin1String("--one")) {
            const LoadResult r = arguments[2] == QLatin1String("qt") ? loadTheQtWay(data) : loadOurWay(data);
            std::printf("%.3f %d %s %.1f\n", r.ms, r.rows, r.digest.constData(), r.peakMiB);
            return 0;
        }
        return drive();
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
}
