#pragma once

// Branches as they are reached from the analyst's office: copies of branch databases on a real
// Firebird server of the benchmark's own, each behind a link of its own (latency-relay: 20 ms
// each way, the TCP handshake's round trip, 10 Mbit/s each way). Needs firebird3.0-server
// (scripts/install-deps.sh) and root or the firebird user.

#include "tests/servers/support_servers.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <vector>

namespace crivex::bench {

inline constexpr int LinkDelayMs = 20;
inline constexpr double LinkMbit = 10;

// latency-relay in front of a port: count links, each with its own port and bandwidth.
class Relays {
public:
    Relays(int targetPort, int count)
    {
        const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/latency-relay");
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start(program, {QStringLiteral("--to"), QStringLiteral("127.0.0.1:%1").arg(targetPort),
                                 QStringLiteral("--delay-ms"), QString::number(LinkDelayMs), QStringLiteral("--rate-mbit"),
                                 QString::number(LinkMbit), QStringLiteral("--count"), QString::number(count)});
        static const QRegularExpression line(QStringLiteral("listening on tcp://127\\.0\\.0\\.1:(\\d+)\\n"));
        QByteArray out;
        for (int i = 0; i < 100 && process_.state() != QProcess::NotRunning; ++i) {
            process_.waitForReadyRead(100);
            out += process_.readAllStandardOutput();
            ports_.clear();
            for (auto match = line.globalMatch(QString::fromUtf8(out)); match.hasNext();)
                ports_.push_back(match.next().captured(1).toInt());
            if (int(ports_.size()) == count)
                return;
        }
        throw std::runtime_error("latency-relay did not start");
    }
    ~Relays()
    {
        ::kill(pid_t(process_.processId()), SIGTERM);
        process_.waitForFinished(5000);
    }
    Relays(const Relays &) = delete;
    Relays &operator=(const Relays &) = delete;
    int port(int i) const { return ports_[size_t(i)]; }

private:
    QProcess process_;
    std::vector<int> ports_;
};

// count branches on the server, copies of the source files in turn, each behind its own link.
class LinkedBranches {
public:
    LinkedBranches(const std::vector<QString> &sources, int count) : server_(std::make_unique<test::FirebirdServer>())
    {
        for (int i = 0; i < count; ++i) {
            files_ << QStringLiteral("cd%1.fdb").arg(i, 2, 10, QLatin1Char('0'));
            server_->adoptDatabase(sources[size_t(i) % sources.size()], files_.back());
        }
        links_ = std::make_unique<Relays>(server_->port(), count);
    }

    int count() const { return int(files_.size()); }
    const QString &password() const { return server_->sysdbaPassword(); }
    // A branch as a program beside the server reaches it (zel-webserver), and through its link.
    QString direct(int i) const { return server_->connectionString(files_[i]); }
    QString linked(int i) const { return server_->connectionString(files_[i], links_->port(i)); }
    int serverPort() const { return server_->port(); }

private:
    std::unique_ptr<test::FirebirdServer> server_;
    QStringList files_;
    std::unique_ptr<Relays> links_;
};

} // namespace crivex::bench
