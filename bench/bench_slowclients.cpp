// Normal clients' answer times on the real zel-memo while slow clients hold connections open:
// none, 200 from one address (127.0.0.2) and 200 from 200 loopback addresses (127.0.0.2 and
// up), each sending one byte of a request head per second. Prints the median, 99th percentile
// and worst time of 400 loads, each on a connection of its own as our HTTP/1.0 client does.

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// 31 bytes, which request sends as its Content-Length. It has to stay defined above request, since
// globals in one source file are initialised in order.
const std::string body = "path=bench&cnpj=11222333000181&";
const std::string request = "POST /rizividizaravire.exe/getmemo HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                          + std::to_string(body.size()) + "\r\n\r\n" + body;

int connectFrom(const std::string &from, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0 from the zero initialisation, so the system picks a free one for each
    // connection.
    sockaddr_in source{};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.c_str(), &source.sin_addr);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&source), sizeof source) != 0
        || ::connect(fd, reinterpret_cast<sockaddr *>(&target), sizeof target) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One load on a connection of its own; its time in milliseconds, or -1 when it failed.
double timedLoad(int port)
{
    // Started before the connection is made, so time spent waiting to be let in counts as part of
    // the load.
    const auto start = Clock::now();
    const int fd = connectFrom("127.0.0.1", port);
    if (fd < 0)
        return -1;
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // Reads until the server closes the connection, which ends an HTTP/1.0 answer. A wait of 30 s
    // without data also ends the loop; if nothing came at all, the status check below turns that
    // into -1.
    for (;;) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, 30000) <= 0)
            break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        answer.append(buffer, size_t(got));
    }
    ::close(fd);
    if (answer.compare(0, 12, "HTTP/1.0 200") != 0 && answer.compare(0, 12, "HTTP/1.1 200") != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Connections that send one byte of a request head per second, from the given addresses.
class SlowClients {
public:
    // Addresses that fail to connect are left out. The list is complete before the thread starts
    // and does not change while it runs, so the thread and stillOpen() read it without a lock.
    SlowClients(int port, const std::vector<std::string> &addresses)
    {
        for (const std::string &address : addresses) {
            const int fd = connectFrom(address, port);
            if (fd >= 0)
                fds_.push_back(fd);
        }
        dripper_ = std::thread([this] {
            for (size_t sent = 0; !stop_; ++sent) {
                for (int fd : fds_) {
                    const char byte = request[sent % 60];
                    ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                // The second is slept in ten parts so that the destructor waits about 100 ms for
                // the thread, not a whole second.
                for (int i = 0; i < 10 && !stop_; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        // Gives the server time to take the connections and their first byte before the measuring
        // begins.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ~SlowClients()
    {
        // The thread must be joined before the descriptors are closed; otherwise it could write to
        // a number the system had already given to another connection.
        stop_ = true;
        dripper_.join();
        for (int fd : fds_)
            ::close(fd);
    }
    // How many the server still keeps open (the rest it answered 503 and closed).
    int stillOpen() const
    {
        // A poll without waiting returns 0 when there is nothing to read, which means still open
        // and unanswered. An answer or a close makes the descriptor readable, so it is not
        // counted.
        int open = 0;
        for (int fd : fds_) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, 0) == 0)
                ++open;
        }
        return open;
    }

private:
    std::vector<int> fds_;
    std::atomic<bool> stop_{false};
    std::thread dripper_;
};

// Loads run one after another. Failed ones are counted apart and stay out of the times.
void measure(const char *label, int port, const SlowClients *slow)
{
    std::vector<double> times;
    int failed = 0;
    for (int i = 0; i < 400; ++i) {
        const double ms = timedLoad(port);
        if (ms < 0)
            ++failed;
        else
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    // Picks by index in the sorted times: with 400 of them, 0.5 takes index 200 and 0.99 index
    // 396. The minimum keeps a share of 1 inside the list.
    auto at = [&](double share) { return times.empty() ? 0.0 : times[std::min(times.size() - 1, size_t(share * double(times.size())))]; };
    std::printf("%-44s median %6.3f ms  p99 %6.3f ms  worst %7.3f ms  failed %d", label, at(0.5), at(0.99),
                times.empty() ? 0.0 : times.back(), failed);
    // Asked after the loads, so it tells how many connections lasted through the measurement.
    if (slow)
        std::printf("  slow connections held open by the server: %d", slow->stillOpen());
    std::printf("\n");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    // Declared before the process, so the folder is removed only after the QProcess is gone.
    QTemporaryDir storage;
    QProcess memo;
    memo.setStandardErrorFile(QProcess::nullDevice());
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath() + QStringLiteral("/../bin/zel-memo");
    memo.start(program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--storage"), storage.path(),
                         QStringLiteral("--request-timeout"), QStringLiteral("600")});
    QByteArray out;
    int port = 0;
    static const QRegularExpression line(QStringLiteral("^listening on http://[^\\s]+:(\\d+)\\n"));
    // Waits up to about 30 s, less if the program exits. Output is gathered because the line may
    // come in pieces, and the pattern wants its line end so that a port cut short is not taken.
    for (int i = 0; i < 300 && port == 0 && memo.state() != QProcess::NotRunning; ++i) {
        memo.waitForReadyRead(100);
        out += memo.readAllStandardOutput();
        const QRegularExpressionMatch match = line.match(QString::fromUtf8(out));
        if (match.hasMatch())
            port = match.captured(1).toInt();
    }
    if (port == 0) {
        std::fprintf(stderr, "zel-memo did not start\n");
        return 1;
    }

    measure("no slow clients", port, nullptr);
    {
        // The block ends the slow clients' life, so their connections are closed before the next
        // measurement.
        const SlowClients slow(port, std::vector<std::string>(200, "127.0.0.2"));
        measure("200 slow connections from 127.0.0.2", port, &slow);
    }
    {
        std::vector<std::string> addresses;
        for (int i = 0; i < 200; ++i)
            addresses.push_back("127.0.0." + std::to_string(2 + i % 200));
        const SlowClients slow(port, addresses);
        measure("200 slow connections from 127.0.0.2-201", port, &slow);
    }
    // Repeats the first measurement, to show whether the times return to where they began.
    measure("no slow clients again", port, nullptr);

    ::kill(pid_t(memo.processId()), SIGTERM);
    memo.waitForFinished(30000);
    return 0;
}
