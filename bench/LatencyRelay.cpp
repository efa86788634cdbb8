// latency-relay: a TCP relay for the benchmarks that stands for a slow link. It listens on
// 127.0.0.1, connects every client it takes to the target, and forwards each direction's bytes
// after the given delay (so a round trip costs twice the delay), in order.
//
//     latency-relay --to HOST:PORT --delay-ms N [--port P]
//
// Prints "listening on tcp://127.0.0.1:PORT" once it listens; stops on SIGTERM or SIGINT.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes; // empty: the sender closed its side
};

// One direction of one connection: a reader that stamps what arrives, a writer that sends it
// when its time has come.
class Direction {
public:
    Direction(int from, int to, std::chrono::milliseconds delay) : from_(from), to_(to), delay_(delay) {}

    void read()
    {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            const ssize_t n = ::recv(from_, buffer.data(), buffer.size(), 0);
            Chunk chunk{Clock::now() + delay_, {}};
            if (n > 0)
                chunk.bytes.assign(buffer.begin(), buffer.begin() + n);
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(chunk));
            }
            ready_.notify_one();
            if (n <= 0)
                return;
        }
    }

    void write()
    {
        for (;;) {
            Chunk chunk;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [&] { return !queue_.empty(); });
                chunk = std::move(queue_.front());
                queue_.pop_front();
            }
            std::this_thread::sleep_until(chunk.due);
            if (chunk.bytes.empty()) {
                ::shutdown(to_, SHUT_WR);
                return;
            }
            size_t sent = 0;
            while (sent < chunk.bytes.size()) {
                const ssize_t n = ::send(to_, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    // The other side is gone: nothing more goes either way.
                    ::shutdown(from_, SHUT_RDWR);
                    ::shutdown(to_, SHUT_RDWR);
                    drain();
                    return;
                }
                sent += size_t(n);
            }
        }
    }

private:
    // Waits for the reader's end so that it never writes into a queue nobody reads.
    void drain()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return !queue_.empty(); });
            const bool end = queue_.front().bytes.empty();
            queue_.pop_front();
            if (end)
                return;
        }
    }

    int from_;
    int to_;
    std::chrono::milliseconds delay_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
};

void noDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

int connectTo(const std::string &host, const std::string &port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    return fd;
}

void relay(int client, const std::string &host, const std::string &port, std::chrono::milliseconds delay)
{
    const int server = connectTo(host, port);
    if (server < 0) {
        ::close(client);
        return;
    }
    noDelay(client);
    noDelay(server);
    Direction up(client, server, delay);
    Direction down(server, client, delay);
    std::thread threads[] = {std::thread([&] { up.read(); }), std::thread([&] { up.write(); }),
                             std::thread([&] { down.read(); }), std::thread([&] { down.write(); })};
    for (std::thread &t : threads)
        t.join();
    ::close(client);
    ::close(server);
}

[[noreturn]] void usage(const char *message)
{
    std::fprintf(stderr, "latency-relay: %s\nUso: latency-relay --to HOST:PORTA --delay-ms N [--port P]\n", message);
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    std::string host, port;
    long delayMs = -1;
    int listenPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            usage("falta o valor de uma opção");
        const std::string value = argv[++i];
        if (arg == "--to") {
            const size_t colon = value.rfind(':');
            if (colon == std::string::npos)
                usage("--to quer HOST:PORTA");
            host = value.substr(0, colon);
            port = value.substr(colon + 1);
        } else if (arg == "--delay-ms") {
            delayMs = std::strtol(value.c_str(), nullptr, 10);
        } else if (arg == "--port") {
            listenPort = int(std::strtol(value.c_str(), nullptr, 10));
        } else {
            usage("opção desconhecida");
        }
    }
    if (host.empty() || delayMs < 0)
        usage("--to e --delay-ms são obrigatórios");

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(listenPort));
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, 256) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        usage("não foi possível escutar na porta pedida");
    std::printf("listening on tcp://127.0.0.1:%d\n", ntohs(address.sin_port));
    std::fflush(stdout);

    const std::chrono::milliseconds delay(delayMs);
    for (;;) {
        const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::thread(relay, client, host, port, delay).detach();
    }
}
