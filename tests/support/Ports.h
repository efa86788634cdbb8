#pragma once

namespace crivex::test {

// A port on 127.0.0.1 kept for a service that must be told its port before it starts (and
// find it again after a restart): bound with SO_REUSEADDR and never listened on while the object
// lives, so that a service binding it with SO_REUSEADDR (ours and the Firebird server do) listens
// there, while no other program is given it meanwhile. Until the service listens, connections
// to it are refused.
class ReservedPort {
public:
    ReservedPort();
    ~ReservedPort();
    ReservedPort(const ReservedPort &) = delete;
    ReservedPort &operator=(const ReservedPort &) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 that refuses every connection while the object lives: bound but never
// listened on, so no other program can take it meanwhile (a free port that is only looked up
// may be taken before it is used).
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort &) = delete;
    RefusingPort &operator=(const RefusingPort &) = delete;

    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// A port on 127.0.0.1 that takes connections (the system completes them) and never answers:
// a client waits on it until close(), which resets every connection still waiting.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener &) = delete;
    SilentListener &operator=(const SilentListener &) = delete;

    int port() const { return port_; }
    void close();
    // Whether a connection came (it waits in the queue, never accepted).
    bool connectionWaiting() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace crivex::test
