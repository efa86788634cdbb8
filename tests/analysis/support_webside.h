#pragma once

// The web way of the window tests: the real zel-webserver for the demo's databases, reached
// through a relay that can damage or hold its answers, and the demo's ini pointed at it.

#include "tests/servers/support_servers.h"
#include "tests/support/TcpRelay.h"

#include <memory>

namespace crivex::test {

struct WebSide {
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<TcpRelay> relay;

    WebSide() { start(); }
    // Starts the server (again, after a kill) behind a new relay.
    void start();
};

} // namespace crivex::test
