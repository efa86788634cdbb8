// latency-relay: a TCP relay for the benchmarks that stands for a slow link. It listens on
// 127.0.0.1, connects every client it takes to the target, and forwards each direction's bytes
// after the given delay (so a round trip costs twice the delay), in order, holding a new
// connection's first bytes for the TCP handshake's round trip, and, with --rate-mbit, at most
// that bandwidth each way for all its connections together. --count N makes N such links to the
// same target, each with a port and a bandwidth of its own (one per branch, say). The relay
// itself is the tests' one (tests/support/TcpRelay).
//
//     latency-relay --to HOST:PORT --delay-ms N [--rate-mbit M] [--count N | --port P]
//
// Prints "listening on tcp://127.0.0.1:PORT" once per link when all listen; stops on SIGTERM or
// SIGINT.

#include "tests/support/TcpRelay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void usage(const char *message)
{
    std::fprintf(stderr,
                 "latency-relay: %s\nUso: latency-relay --to HOST:PORTA --delay-ms N [--rate-mbit M] [--count N | --port P]\n",
                 message);
    std::exit(2);
}

} // namespace

int main(int argc, char **argv)
{
    std::string host, port;
    long delayMs = -1;
    double rateMbit = 0;
    long count = 1;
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
        } else if (arg == "--rate-mbit") {
            char *end = nullptr;
            rateMbit = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end || !(rateMbit > 0))
                usage("--rate-mbit quer um número maior que zero");
        } else if (arg == "--count") {
            count = std::strtol(value.c_str(), nullptr, 10);
            if (count < 1 || count > 256)
                usage("--count quer de 1 a 256");
        } else if (arg == "--port") {
            listenPort = int(std::strtol(value.c_str(), nullptr, 10));
        } else {
            usage("opção desconhecida");
        }
    }
    if (host.empty() || delayMs < 0)
        usage("--to e --delay-ms são obrigatórios");
    if (count > 1 && listenPort != 0)
        usage("--port só com um link");
    const int targetPort = int(std::strtol(port.c_str(), nullptr, 10));
    if (targetPort <= 0 || targetPort > 65535)
        usage("--to quer HOST:PORTA");

    // The stop signals are read here, never delivered to the relay's threads.
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stops, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const crivex::test::RelayLink link{std::chrono::milliseconds(delayMs), rateMbit};
    std::vector<std::unique_ptr<crivex::test::TcpRelay>> relays;
    try {
        for (long i = 0; i < count; ++i)
            relays.push_back(std::make_unique<crivex::test::TcpRelay>(host, targetPort, link,
                                                                      crivex::test::RelayDamage{}, listenPort));
    } catch (const std::runtime_error &) {
        usage("não foi possível escutar na porta pedida");
    }
    for (const auto &relay : relays)
        std::printf("listening on tcp://127.0.0.1:%d\n", relay->port());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stops, &signal);
    relays.clear();
    return 0;
}
