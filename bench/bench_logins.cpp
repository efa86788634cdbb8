// 3 000 logins under 3 000 different user names against the real zel-webserver on an embedded
// database, sent from 19 loopback addresses (127.0.0.2 and up) by 16 clients at once, while a
// normal analyst logs in from 127.0.0.1: with a users file (every name unknown, so refused), and
// with --no-auth (every name attaches; the caps on attachments and users hold). After each, one
// monitoring query as an administrator. (Without the caps the same attack grew the server to
// 4.3 GB, and the monitoring query to 18.6 GB: not run here.) Prints the server's resident memory (now and its peak),
// its open descriptors, the attachments it holds, and how the normal logins fared.

#include "platform/dataset/ClientDataSet.h"
#include "platform/firebird/Firebird.h"
#include "platform/firebird/FirebirdRoot.h"
#include "tests/servers/support_servers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>


using namespace crivex;

namespace {

constexpr int attackLogins = 3000;
constexpr int attackClients = 16;
constexpr int addresses = 19;

// One form POST from the source address; the answer's body, empty when it failed.
std::string post(const std::string &from, int port, const std::string &path, const std::string &body)
{
    test::LoopbackClient client(port, from.c_str());
    const std::string request = "POST " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Type: "
                                "application/x-www-form-urlencoded\r\nContent-Length: "
                              + std::to_string(body.size()) + "\r\n\r\n" + body;
    if (!client.connected() || !client.send(QByteArray::fromStdString(request)))
        return {};
    const QByteArray answer = client.readUntilClosed(60000);
    const qsizetype split = answer.indexOf("\r\n\r\n");
    return split < 0 ? std::string() : answer.mid(split + 4).toStdString();
}

std::string encoded(const QString &value)
{
    return QUrl::toPercentEncoding(value).toStdString();
}

struct Usage {
    long rssKb = 0;
    long peakKb = 0;
    int descriptors = 0;
};

Usage usageOf(qint64 pid)
{
    Usage usage;
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                usage.rssKb = line.mid(6).trimmed().split(' ').first().toLong();
            if (line.startsWith("VmHWM:"))
                usage.peakKb = line.mid(6).trimmed().split(' ').first().toLong();
        }
    usage.descriptors = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
    return usage;
}

void runAttack(const char *title, const QStringList &flags, const std::vector<test::WebLogin> &logins,
               const QString &database, const QString &normalUser, const QString &normalPassword, bool noAuth)
{
    std::unique_ptr<test::ServerProcess> server;
    const QStringList arguments = QStringList{QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), database} + flags;
    if (noAuth)
        server = std::make_unique<test::ServerProcess>(test::programPath(QStringLiteral("zel-webserver")),
                                                       QStringList{QStringLiteral("--no-auth")} + arguments);
    else
        server = test::startWebServer(arguments, QProcessEnvironment::systemEnvironment(), logins);
    const Usage before = usageOf(server->pid());
    const int port = server->port();
    std::atomic<int> next{0};
    std::atomic<int> accepted{0};
    std::atomic<bool> attacking{true};
    std::vector<std::thread> clients;
    for (int c = 0; c < attackClients; ++c)
        clients.emplace_back([&] {
            for (int i = next++; i < attackLogins; i = next++) {
                const std::string from = "127.0.0." + std::to_string(2 + i % addresses);
                const std::string body = "db=" + encoded(database) + "&u=INTRUSO" + std::to_string(i) + "&p=x&";
                if (post(from, port, "/vidaveradudar.dll/login", body) == "true")
                    ++accepted;
            }
        });
    int normalTried = 0;
    int normalServed = 0;
    std::thread normal([&] {
        const std::string body = "db=" + encoded(database) + "&u=" + encoded(normalUser) + "&p=" + encoded(normalPassword) + "&";
        while (attacking) {
            ++normalTried;
            if (post("127.0.0.1", port, "/vidaveradudar.dll/login", body) == "true")
                ++normalServed;
        }
    });
    for (std::thread &client : clients)
        client.join();
    attacking = false;
    normal.join();
    const Usage after = usageOf(server->pid());
    // What the attachments held cost one monitoring query of an administrator now.
    std::vector<test::WebLogin> admin{{test::embeddedUser, test::embeddedPassword, true}};
    const std::string monitoring = "z=false&db=" + encoded(database) + "&u=" + encoded(test::embeddedUser) + "&p="
                                 + encoded(test::embeddedPassword) + "&q="
                                 + encoded(QStringLiteral("select a.mon$attachment_id, a.mon$user, s.mon$sql_text from "
                                                          "mon$attachments a left join mon$statements s on "
                                                          "s.mon$attachment_id = a.mon$attachment_id"))
                                 + "&";
    const bool monitored = !post("127.0.0.1", port, "/vidaveradudar.dll/sql", monitoring).empty();
    const Usage last = usageOf(server->pid());
    std::printf("%s\n  logins accepted %d of %d; normal logins served %d of %d\n"
                "  resident %ld -> %ld MiB (peak %ld MiB), descriptors %d -> %d; after one monitoring query%s: "
                "resident %ld MiB, peak %ld MiB, descriptors %d\n",
                title, accepted.load(), attackLogins, normalServed, normalTried, before.rssKb / 1024, after.rssKb / 1024,
                after.peakKb / 1024, before.descriptors, after.descriptors, monitored ? "" : " (no answer)",
                last.rssKb / 1024, last.peakKb / 1024, last.descriptors);
    std::fflush(stdout);
}

// The median time of logins of each kind, asked in turns on a quiet server: a wrong password or
// an unknown name costs what a right one costs (each is one Argon2id check).
void loginTimes(const QString &database, const std::vector<test::WebLogin> &logins)
{
    const auto server = test::startWebServer({QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--allow"), database},
                                             QProcessEnvironment::systemEnvironment(), logins);
    struct Kind {
        const char *name;
        QString user;
        QString password;
        std::vector<double> times;
    };
    std::vector<Kind> kinds{{"right password", QStringLiteral("ANALISTA"), QStringLiteral("senha-do-analista"), {}},
                            {"wrong password", QStringLiteral("ANALISTA"), QStringLiteral("senha-errada"), {}},
                            {"unknown name", QStringLiteral("NINGUEM"), QStringLiteral("senha-do-analista"), {}},
                            {"administrator's name", QStringLiteral("SYSDBA"), QStringLiteral("senha-errada"), {}}};
    for (int round = 0; round < 100; ++round)
        for (Kind &kind : kinds) {
            const std::string body = "db=" + encoded(database) + "&u=" + encoded(kind.user) + "&p=" + encoded(kind.password) + "&";
            const auto start = std::chrono::steady_clock::now();
            post("127.0.0.1", server->port(), "/vidaveradudar.dll/login", body);
            kind.times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    std::printf("login times, median of 100 each, in turns:\n");
    for (Kind &kind : kinds) {
        std::sort(kind.times.begin(), kind.times.end());
        std::printf("  %-22s %6.1f ms (p10 %5.1f, p90 %5.1f)\n", kind.name, kind.times[50], kind.times[10], kind.times[90]);
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UsePrivateFirebirdRoot();
    QTemporaryDir folder;
    const QString database = folder.filePath(QStringLiteral("logins.fdb"));
    FbAttachment::createDatabase(database, test::embeddedUser, test::embeddedPassword);
    const std::vector<test::WebLogin> logins{{test::embeddedUser, test::embeddedPassword, true},
                                             {QStringLiteral("ANALISTA"), QStringLiteral("senha-do-analista"), false}};
    loginTimes(database, logins);
    runAttack("users file, 3 000 unknown names (default caps)", {}, logins, database, QStringLiteral("ANALISTA"),
              QStringLiteral("senha-do-analista"), false);
    runAttack("--no-auth, 3 000 names that all attach (default caps: 200 attachments, 100 users)", {}, logins, database,
              QStringLiteral("ANALISTA"), QStringLiteral("qualquer"), true);
    return 0;
}
