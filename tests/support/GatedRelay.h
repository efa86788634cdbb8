#pragma once

#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace crivex::test {

// A TCP relay on 127.0.0.1 (its own port, bound as port 0) to a server's port, for the tests
// that stop a real server at a point of an exchange they choose, not at a time. What a client
// sends always passes. What the server answers passes freely while the relay is open; while it
// is held, each piece the server sent waits until step() lets the oldest one through. A client
// whose answer is held waits for it, so nothing it does can end behind the test's back. When
// one side closes its connection the relay closes the other and drops what it held.
class GatedRelay {
public:
    explicit GatedRelay(int serverPort);
    ~GatedRelay();
    GatedRelay(const GatedRelay &) = delete;
    GatedRelay &operator=(const GatedRelay &) = delete;

    int port() const { return port_; }
    void hold();
    // Lets everything held through, and everything after it.
    void open();
    // Lets the oldest held piece of answer through; false when nothing is held.
    bool step();

private:
    struct Link {
        int client = -1;
        int server = -1;
        std::deque<std::vector<char>> held;
    };

    void run();
    void accept();
    // false when the link is over
    bool fromClient(Link &link);
    bool fromServer(Link &link);
    void flush(Link &link);
    static void closeLink(Link &link);
    void wake();

    int serverPort_;
    int port_ = 0;
    int listener_ = -1;
    int wake_ = -1; // an eventfd: hold, open and the stop reach the relay's poll
    std::mutex mutex_;
    bool open_ = true;
    bool stopping_ = false;
    std::vector<Link> links_;
    std::thread thread_;
};

} // namespace crivex::test
