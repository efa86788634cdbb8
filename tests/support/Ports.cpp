/*
 * Holds loopback ports by binding to port 0, which lets the system pick a free one, and reading
 * the number back. The three classes differ in address reuse and in whether they listen; each owns
 * its descriptor, and a port of 0 reports failure.
 */
#include "tests/support/Ports.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <poll.h>
#include <unistd.h>

namespace crivex::test {

namespace {

// A socket bound to a port of its own on 127.0.0.1; the port is 0 when that failed.
int boundSocket(int &port, bool reuseAddress = false)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // Has to be set before bind to have an effect on it.
    if (reuseAddress)
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    return fd;
}

} // namespace

ReservedPort::ReservedPort()
{
    fd_ = boundSocket(port_, true);
}

ReservedPort::~ReservedPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

RefusingPort::RefusingPort()
{
    fd_ = boundSocket(port_);
}

RefusingPort::~RefusingPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

SilentListener::SilentListener()
{
    fd_ = boundSocket(port_);
    if (port_ == 0 || ::listen(fd_, 64) != 0)
        port_ = 0;
}

SilentListener::~SilentListener()
{
    close();
}

bool SilentListener::connectionWaiting() const
{
    pollfd waiting{fd_, POLLIN, 0};
    // A zero timeout makes this a look without waiting.
    return fd_ >= 0 && ::poll(&waiting, 1, 0) > 0;
}

void SilentListener::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    // Keeps a second close(), such as the destructor's, from closing a descriptor number since
    // given to something else.
    fd_ = -1;
}

} // namespace crivex::test
