#include "tests/support/TcpRelay.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <stdexcept>
#include <vector>

namespace crivex::test {

namespace {

using Clock = std::chrono::steady_clock;

// One piece in a direction's queue. A piece with an end mark carries no bytes and is the last one
// its reader pushes.
struct Chunk {
    enum class End { None, Close, Keep };
    Clock::time_point due;
    std::vector<char> bytes;
    End end = End::None; // Close: shut the receiver's side down; Keep: leave it open
};

// Finds the empty line that ends an HTTP head, across the reads it arrives in.
class HeadEnd {
public:
    // How many bytes of data belong to the head (all of them while its end is not found yet).
    std::size_t feed(const char *data, std::size_t size)
    {
        static const char marker[] = "\r\n\r\n";
        for (std::size_t i = 0; i < size && !found_; ++i) {
            // A mismatch on a carriage return counts as the first character of a new marker, so
            // "\r\n\r\r\n\r\n" is still found. The count survives between calls, so the marker may
            // be split over reads.
            matched_ = data[i] == marker[matched_] ? matched_ + 1 : (data[i] == '\r' ? 1 : 0);
            if (matched_ == 4) {
                found_ = true;
                return i + 1;
            }
        }
        // Once the end was found in an earlier call the answer is 0: all of the new data is body.
        return found_ ? 0 : size;
    }
    bool found() const { return found_; }

private:
    int matched_ = 0;
    bool found_ = false;
};

} // namespace

// Shared by the answer writers of every connection, so a permit goes to whichever waiting writer
// takes it first.
struct TcpRelay::Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int waiting = 0; // pieces at the gate
    int permits = 0; // let through by step, not yet taken

    // Whether the piece may go: false when it is to be dropped.
    bool pass(const bool &dropped)
    {
        std::unique_lock lock(mutex);
        if (open)
            return true;
        ++waiting;
        // The dropped flag belongs to the calling direction but changes under this mutex, so a
        // server's end wakes its own writer here.
        changed.wait(lock, [&] { return open || permits > 0 || dropped; });
        --waiting;
        if (dropped)
            return false;
        // An open gate uses up no permit. The notification after it tells step that its permit was
        // taken.
        if (!open)
            --permits;
        changed.notify_all();
        return true;
    }
    // The server's side ended: what is held is dropped.
    void end(bool &dropped)
    {
        std::lock_guard lock(mutex);
        // With the gate open nothing is dropped, and pieces still queued behind their delay go out
        // as usual.
        if (!open)
            dropped = true;
        changed.notify_all();
    }
};

// One direction of a link's bandwidth: when it is free to carry the next segment.
struct TcpRelay::Pacing {
    std::mutex mutex;
    Clock::time_point free{};
};

namespace {

// What a TCP packet carries on an Ethernet link.
constexpr std::size_t SegmentBytes = 1448;

// How one direction's bytes travel: the link's delay, its bandwidth (shared with the relay's
// other connections), and the moment before which nothing may go (the handshake's round trip).
struct Travel {
    std::chrono::milliseconds delay{};
    TcpRelay::Pacing *pacing = nullptr; // nullptr: no bandwidth limit
    double bytesPerSecond = 0;
    Clock::time_point notBefore{};
};

// Whose turn it is on a connection, to count the round trips a client waits for.
struct Turns {
    std::atomic<bool> serverSpoke{true};
    std::atomic<int> *roundTrips = nullptr;

    void clientSent()
    {
        if (serverSpoke.exchange(false))
            ++*roundTrips;
    }
    void serverSent() { serverSpoke = true; }
};

// One direction of one connection: a reader that stamps (and, for answers, damages) what
// arrives, a writer that sends it when its time has come.
class Direction {
public:
    Direction(int from, int to, const Travel &travel, const RelayDamage &damage, Turns &turns, bool toServer,
              TcpRelay::Gate *gate = nullptr)
        : from_(from), to_(to), travel_(travel), damage_(damage), turns_(turns), toServer_(toServer), gate_(gate) {}

    void read()
    {
        using Kind = RelayDamage::Kind;
        std::vector<char> buffer(64 * 1024);
        HeadEnd head;
        std::size_t bodyLeft = damage_.bodyBytes;
        for (;;) {
            const ssize_t n = ::recv(from_, buffer.data(), buffer.size(), 0);
            if (n <= 0) {
                if (gate_)
                    gate_->end(dropped_);
                if (damage_.kind == Kind::Replace)
                    push(std::vector<char>(damage_.replacement.begin(), damage_.replacement.end()));
                push({}, damage_.kind == Kind::Hold ? Chunk::End::Keep : Chunk::End::Close);
                return;
            }
            if (toServer_)
                turns_.clientSent();
            else
                turns_.serverSent();
            if (damage_.kind == Kind::None) {
                push(std::vector<char>(buffer.begin(), buffer.begin() + n));
                continue;
            }
            if (damage_.kind == Kind::Replace)
                continue; // the client gets the replacement once the server is done
            // Cut or Hold: the head whole, then bodyLeft bytes of the body.
            const std::size_t headPart = head.feed(buffer.data(), std::size_t(n));
            std::size_t take = headPart;
            if (head.found()) {
                const std::size_t body = std::min(bodyLeft, std::size_t(n) - headPart);
                take += body;
                bodyLeft -= body;
            }
            if (take > 0)
                push(std::vector<char>(buffer.begin(), buffer.begin() + std::ptrdiff_t(take)));
            if (head.found() && bodyLeft == 0) {
                if (damage_.kind == Kind::Cut && damage_.atCut)
                    damage_.atCut();
                discardRest();
                push({}, damage_.kind == Kind::Hold ? Chunk::End::Keep : Chunk::End::Close);
                return;
            }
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
            // Slept without the lock, so the reader goes on stamping. The delay is a latency, not
            // a pause per piece: with 50 ms, pieces read at 0 and 10 ms leave at 50 and 60 ms, not
            // at 100.
            std::this_thread::sleep_until(chunk.due);
            // Only the sending half is shut, so the opposite direction can still finish.
            if (chunk.end == Chunk::End::Close)
                ::shutdown(to_, SHUT_WR);
            if (chunk.end != Chunk::End::None)
                return;
            if (gate_ && !gate_->pass(dropped_)) {
                ::shutdown(to_, SHUT_RDWR);
                // The receiver is cut off, but the writer stays until the reader's end mark has
                // been taken out of the queue.
                drain();
                return;
            }
            std::size_t sent = 0;
            // send may take only part of a piece; the loop sends the rest. MSG_NOSIGNAL turns a
            // closed peer into an error instead of a SIGPIPE that would end the process.
            while (sent < chunk.bytes.size()) {
                const ssize_t n = ::send(to_, chunk.bytes.data() + sent, chunk.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) {
                    // The other side is gone: nothing more goes either way.
                    ::shutdown(from_, SHUT_RDWR);
                    ::shutdown(to_, SHUT_RDWR);
                    // Shutting from_ down made the reader's recv return, so its end mark is sure
                    // to come.
                    drain();
                    return;
                }
                sent += std::size_t(n);
            }
        }
    }

private:
    void push(std::vector<char> bytes, Chunk::End end = Chunk::End::None)
    {
        const Clock::time_point sent = std::max(Clock::now(), travel_.notBefore);
        if (!travel_.pacing || bytes.empty()) {
            queue(Chunk{sent + travel_.delay, std::move(bytes), end});
            return;
        }
        // Segment by segment, each when the link has carried the ones before it (of every
        // connection), arriving delay after its last bit went.
        for (std::size_t at = 0; at < bytes.size(); at += SegmentBytes) {
            const std::size_t size = std::min(SegmentBytes, bytes.size() - at);
            Clock::time_point arrives;
            {
                std::lock_guard lock(travel_.pacing->mutex);
                const Clock::time_point start = std::max(sent, travel_.pacing->free);
                travel_.pacing->free = start + std::chrono::duration_cast<Clock::duration>(
                                                   std::chrono::duration<double>(double(size) / travel_.bytesPerSecond));
                arrives = travel_.pacing->free + travel_.delay;
            }
            queue(Chunk{arrives, std::vector<char>(bytes.begin() + std::ptrdiff_t(at),
                                                   bytes.begin() + std::ptrdiff_t(at + size)),
                        at + size == bytes.size() ? end : Chunk::End::None});
        }
    }

    void queue(Chunk chunk)
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(chunk));
        }
        ready_.notify_one();
    }

    // Reads the sender's side to its end without forwarding anything.
    void discardRest()
    {
        char buffer[16 * 1024];
        while (::recv(from_, buffer, sizeof buffer, 0) > 0) {
        }
    }

    // Waits for the reader's end so that it never writes into a queue nobody reads.
    void drain()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, [&] { return !queue_.empty(); });
            const bool end = queue_.front().end != Chunk::End::None;
            queue_.pop_front();
            if (end)
                return;
        }
    }

    int from_;
    int to_;
    Travel travel_;
    RelayDamage damage_;
    Turns &turns_;
    bool toServer_;
    // Null for the client's direction, which is never held.
    TcpRelay::Gate *gate_;
    bool dropped_ = false; // under the gate's lock
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Chunk> queue_;
};

// Turns off the kernel's gathering of small writes, so that it adds no wait of its own to the
// relay's delay.
void noDelay(int fd)
{
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Tries each address the name resolves to, IPv4 or IPv6, and returns the first connected socket,
// which the caller must close, or -1.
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

} // namespace

std::string HttpAnswer(int status, const std::string &contentType, const std::string &body)
{
    // The length is counted in bytes, as HTTP needs it. Status 502 with body "no" starts "HTTP/1.1
    // 502 Error" and announces 2.
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Error") + "\r\nContent-Type: " + contentType
           + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

struct TcpRelay::Connection {
    int client = -1;
    int server = -1;
    Clock::time_point accepted;
    RelayDamage damage;
    // Set under the relay's mutex as the thread's last act, so joining a done connection is short.
    bool done = false;
    std::thread thread;
};

TcpRelay::TcpRelay(std::string host, int port, RelayLink link, RelayDamage damage, int listenPort)
    : host_(std::move(host)), targetPort_(std::to_string(port)), link_(link), toServer_(std::make_unique<Pacing>()),
      toClient_(std::make_unique<Pacing>()), gate_(std::make_unique<Gate>()), damage_(std::move(damage))
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(listenPort));
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener_, 256) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (listener_ >= 0)
            ::close(listener_);
        throw std::runtime_error("the relay cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

TcpRelay::~TcpRelay()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    ::shutdown(listener_, SHUT_RDWR); // wakes accept
    // After this no connection can be added, so the list may be walked below without the lock.
    acceptor_.join();
    ::close(listener_);
    {
        // A connection closes its sockets under the lock, so these are still its own.
        std::lock_guard lock(mutex_);
        for (Connection &c : connections_) {
            if (c.client >= 0)
                ::shutdown(c.client, SHUT_RDWR);
            if (c.server >= 0)
                ::shutdown(c.server, SHUT_RDWR);
        }
    }
    // Joined outside the lock, because each connection's thread needs it to close its sockets.
    for (Connection &c : connections_)
        c.thread.join();
}

void TcpRelay::setDamage(RelayDamage damage)
{
    std::lock_guard lock(mutex_);
    // Each connection copies this when it is taken, so those already running keep their old
    // damage.
    damage_ = std::move(damage);
}

void TcpRelay::hold()
{
    std::lock_guard lock(gate_->mutex);
    gate_->open = false;
}

void TcpRelay::open()
{
    std::lock_guard lock(gate_->mutex);
    gate_->open = true;
    // Unused permits are cleared, or a later hold would let that many pieces slip through.
    gate_->permits = 0;
    gate_->changed.notify_all();
}

bool TcpRelay::step()
{
    std::unique_lock lock(gate_->mutex);
    // Pieces already granted a permit still count as waiting until their writers wake, so only the
    // surplus can be stepped.
    if (gate_->open || gate_->waiting <= gate_->permits)
        return false;
    ++gate_->permits;
    gate_->changed.notify_all();
    // Waits until a writer has taken the permit or the gate is opened, for ten seconds at most.
    gate_->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate_->permits == 0 || gate_->open; });
    return true;
}

bool TcpRelay::holding() const
{
    std::lock_guard lock(gate_->mutex);
    return !gate_->open && gate_->waiting > gate_->permits;
}

int TcpRelay::connections() const
{
    std::lock_guard lock(mutex_);
    return taken_;
}

int TcpRelay::roundTrips() const
{
    return roundTrips_;
}

void TcpRelay::acceptLoop()
{
    for (;;) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard lock(mutex_);
        if (stopping_) {
            if (client >= 0)
                ::close(client);
            return;
        }
        if (client < 0)
            continue;
        // Connections that ended give their threads back.
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->done) {
                it->thread.join();
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
        Connection &c = connections_.emplace_back();
        c.client = client;
        c.accepted = Clock::now();
        c.damage = damage_;
        ++taken_;
        c.thread = std::thread([this, &c] { relay(c); });
    }
}

namespace {

// The Content-Length of an HTTP head, 0 without one.
std::size_t contentLength(const std::string &head)
{
    std::string lower(head);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    const std::size_t at = lower.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::size_t(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

// Reads the client's request whole and answers it, never reaching a server.
void intercept(int client, const std::string &answer)
{
    std::string request;
    char buffer[16 * 1024];
    std::size_t headEnd = std::string::npos;
    for (;;) {
        if (headEnd == std::string::npos)
            headEnd = request.find("\r\n\r\n");
        if (headEnd != std::string::npos && request.size() >= headEnd + 4 + contentLength(request.substr(0, headEnd + 2)))
            break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, std::size_t(n));
    }
    std::size_t sent = 0;
    while (sent < answer.size()) {
        const ssize_t n = ::send(client, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += std::size_t(n);
    }
    ::shutdown(client, SHUT_WR);
}

} // namespace

void TcpRelay::relay(Connection &c)
{
    if (c.damage.kind == RelayDamage::Kind::Intercept) {
        intercept(c.client, c.damage.replacement);
        std::lock_guard lock(mutex_);
        ::close(c.client);
        c.client = -1;
        c.done = true;
        return;
    }
    const int server = connectTo(host_, targetPort_);
    {
        std::lock_guard lock(mutex_);
        c.server = server;
    }
    if (server >= 0) {
        noDelay(c.client);
        noDelay(server);
        const bool limited = link_.megabitsPerSecond > 0;
        const double bytesPerSecond = link_.megabitsPerSecond * 1e6 / 8;
        // The client's connect came back at once; its bytes wait for the handshake's round trip
        // (SYN out, SYN-ACK back) that a real link would have made it wait for.
        const Travel toServer{link_.delay, limited ? toServer_.get() : nullptr, bytesPerSecond,
                              c.accepted + 2 * link_.delay};
        const Travel toClient{link_.delay, limited ? toClient_.get() : nullptr, bytesPerSecond, {}};
        ++roundTrips_; // the handshake
        Turns turns;
        turns.roundTrips = &roundTrips_;
        Direction up(c.client, server, toServer, RelayDamage{}, turns, true);
        Direction down(server, c.client, toClient, c.damage, turns, false, gate_.get());
        std::thread threads[] = {std::thread([&] { up.read(); }), std::thread([&] { up.write(); }),
                                 std::thread([&] { down.read(); }), std::thread([&] { down.write(); })};
        for (std::thread &t : threads)
            t.join();
    }
    std::lock_guard lock(mutex_);
    ::close(c.client);
    if (c.server >= 0)
        ::close(c.server);
    c.client = c.server = -1;
    c.done = true;
}

} // namespace crivex::test
