#include "support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace TestSupport::Loopback {

namespace {

sockaddr_in Address(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

} // namespace

int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 makes the kernel pick one at bind; getsockname then writes the pick into address,
    // which stays readable after the socket is closed.
    sockaddr_in address = Address(0);
    socklen_t length = sizeof(address);
    const bool found = fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                       getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    if (fd >= 0) close(fd);
    if (!found) throw std::runtime_error("no free loopback port");
    return ntohs(address.sin_port);
}

int Connect(int port, std::chrono::milliseconds timeout) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    if (timeout.count() > 0) {
        // Linux bounds connect by the send timeout.
        timeval wait{static_cast<time_t>(timeout.count() / 1000),
                     static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
        // Must come before connect to bound it. 1500 ms is passed as 1 s and 500000 us.
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
    }
    sockaddr_in address = Address(port);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return -1;
    }
    // Small requests go out at once instead of waiting for earlier data to be acknowledged.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return fd;
}

bool Accepts(int port) {
    const int fd = Connect(port);
    if (fd < 0) return false;
    close(fd);
    return true;
}

} // namespace TestSupport::Loopback
