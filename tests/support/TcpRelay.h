#pragma once

// A TCP relay between a client and a real server, on 127.0.0.1: it stands for the link between
// them (a delay each way, the TCP handshake's round trip, a bandwidth; for the benchmarks) and
// can damage the server's answers the way a broken link or a meddling proxy does (for the fault
// tests). Plain C++ without Qt, so that the benchmarks' latency-relay program is this same relay.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace crivex::test {

// What the relay does to each answer (the bytes from the server to the client) of the
// connections it takes from then on. Where an answer is counted in body bytes, the relay finds
// the end of the HTTP head (the first empty line) and forwards the head whole.
struct RelayDamage {
    enum class Kind {
        None,     // forwarded as it comes
        Cut,      // the head and bodyBytes of the body, then the connection ends
        Hold,     // the head and bodyBytes of the body, then nothing more: the connection stays
                  // open until the client gives up (or the relay ends)
        Replace,  // the whole answer is read from the server and the client gets replacement
        Intercept, // the server is never reached: the client's HTTP request is read whole (its head
                   // and Content-Length of body) and answered with replacement, as a captive
                   // portal answers
    };
    Kind kind = Kind::None;
    std::size_t bodyBytes = 0;
    std::string replacement;
    // Cut: run on the relay's thread once the bytes to forward are known and before the
    // connection ends; the relay then reads the server's side to its end (so a server killed
    // here is gone before the client sees the end).
    std::function<void()> atCut;

    static RelayDamage cut(std::size_t bodyBytes, std::function<void()> atCut = {})
    {
        return RelayDamage{Kind::Cut, bodyBytes, {}, std::move(atCut)};
    }
    static RelayDamage hold(std::size_t bodyBytes) { return RelayDamage{Kind::Hold, bodyBytes, {}, {}}; }
    static RelayDamage replace(std::string answer) { return RelayDamage{Kind::Replace, 0, std::move(answer), {}}; }
    static RelayDamage intercept(std::string answer) { return RelayDamage{Kind::Intercept, 0, std::move(answer), {}}; }
};

// The link the relay stands for. Each direction's bytes arrive delay after they were sent; a new
// connection's first bytes from the client go only once the TCP handshake's round trip is over
// (the client's connect returned at once on 127.0.0.1, so the relay holds them for it); with a
// bandwidth, each direction carries at most that many bits a second, in segments of a TCP packet,
// shared first come first served by every connection of the relay, as connections share a real
// link. TCP's slow start is not modelled.
struct RelayLink {
    std::chrono::milliseconds delay{};
    double megabitsPerSecond = 0; // 0: no limit
};

// A whole HTTP/1.1 answer with Content-Length, as a proxy or another server would send it.
std::string HttpAnswer(int status, const std::string &contentType, const std::string &body);

class TcpRelay {
public:
    // Listens on a port of its own on 127.0.0.1 (port 0: any) and connects every client it
    // takes to host:port. Throws std::runtime_error when it cannot listen.
    TcpRelay(std::string host, int port, RelayLink link = {}, RelayDamage damage = {}, int listenPort = 0);
    // Stops taking clients, ends every connection and waits for its threads.
    ~TcpRelay();
    TcpRelay(const TcpRelay &) = delete;
    TcpRelay &operator=(const TcpRelay &) = delete;

    int port() const { return port_; }
    // For the connections taken from now on.
    void setDamage(RelayDamage damage);
    // Connections taken so far.
    int connections() const;
    // The round trips the link has carried so far, as a client waits for them: one for each
    // connection's handshake, and one each time a client sent after its server had answered (or
    // first). Bytes a client sends without waiting for an answer ride the same round trip.
    int roundTrips() const;

    // A gate on the answers of every connection, for tests that stop a server at a point of an
    // exchange they choose, not at a time. While held, each piece the server sends waits until
    // step() lets one through; open() lets everything through, now and after. A server that
    // ends its side while the gate is held has what was held dropped and the client's
    // connection closed, as a link that died with the server would.
    void hold();
    void open();
    // Lets one held piece through (waiting until it went); false when nothing is held.
    bool step();
    // Whether a piece waits at the held gate (none is let through by asking).
    bool holding() const;

    struct Gate;
    struct Pacing;

private:
    struct Connection;
    void acceptLoop();
    void relay(Connection &connection);

    std::string host_;
    std::string targetPort_;
    RelayLink link_;
    std::unique_ptr<Pacing> toServer_, toClient_;
    int listener_ = -1;
    int port_ = 0;
    std::unique_ptr<Gate> gate_;
    mutable std::mutex mutex_;
    RelayDamage damage_;
    bool stopping_ = false;
    int taken_ = 0;
    std::atomic<int> roundTrips_{0};
    std::list<Connection> connections_;
    std::thread acceptor_;
};

} // namespace crivex::test
