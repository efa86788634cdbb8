#include "tests/support/demo/DemoDatabases.h"

#include "data/HostFiles.h"
#include "data/ZELConsts.h"
#include "platform/Firebird.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

namespace crivex::test {

namespace {

struct DemoHolder {
    QTemporaryDir dir;
    demo::DemoResult result;
    QByteArray ini;
};

DemoHolder &holder()
{
    static DemoHolder *made = [] {
        auto *h = new DemoHolder;
        if (!h->dir.isValid())
            qFatal("no temporary folder for the demo");
        demo::DemoOptions options;
        options.outDir = h->dir.filePath(QStringLiteral("demo"));
        options.branches = 2;
        options.ordersPerBranch = 60;
        options.today = QDate(2026, 12, 23);
        h->result = demo::makeDemo(options);
        QFile ini(h->result.iniPath);
        if (!ini.open(QIODevice::ReadOnly))
            qFatal("the demo wrote no ini file");
        h->ini = ini.readAll();
        qputenv("ZEL_HOST_DIR", QFile::encodeName(h->result.hostFolder));
        qputenv("ZEL_INI", QFile::encodeName(h->result.iniPath));
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        return h;
    }();
    return *made;
}

} // namespace

const demo::DemoResult &Demo()
{
    return holder().result;
}

void WriteDemoIni(const QString &storeDefault)
{
    DemoHolder &h = holder();
    QByteArray text;
    for (const QByteArray &line : h.ini.split('\n')) {
        if (!line.trimmed().toLower().startsWith("storedefault"))
            text += line + '\n';
    }
    text = text.trimmed() + "\r\n";
    {
        QFile file(h.result.iniPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            qFatal("cannot write the demo's ini file");
    }
    if (!storeDefault.isNull())
        WriteHostIniValues(h.result.iniPath, {{ZELConsts::StoreDefaultKey, storeDefault}});
}

std::unique_ptr<ClientDataSet> Rows(const QString &database, const QString &sql, const QVariantList &params)
{
    FbAttachment attachment(database, demoUser, demoPassword);
    FbTransaction transaction(attachment);
    auto data = std::make_unique<ClientDataSet>();
    fetchAll(transaction, sql, *data, params);
    transaction.commit();
    data->first();
    return data;
}

void Execute(const QString &database, const QString &sql, const QVariantList &params)
{
    FbAttachment attachment(database, demoUser, demoPassword);
    FbTransaction transaction(attachment);
    executeSql(transaction, sql, params);
    transaction.commit();
}

} // namespace crivex::test
