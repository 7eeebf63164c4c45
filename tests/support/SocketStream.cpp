/*
 * Reads and writes one owned socket. Received bytes collect in a buffer whose part from offset on
 * is still unread; the read methods take from there and call Fill when it falls short. A closed
 * connection is reported by the return value, a read timeout by an exception.
 */
#include "support/SocketStream.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace TestSupport {

// A zero timeout leaves reads unbounded, as the socket option defines it.
void SocketStream::Attach(int socket, std::string name, std::chrono::milliseconds timeout) {
    Close();
    fd = socket;
    peer = std::move(name);
    readTimeout = timeout;
    timeval wait{static_cast<time_t>(timeout.count() / 1000), static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
    buffer.clear();
    offset = 0;
}

void SocketStream::Close() {
    if (fd >= 0) close(fd);
    fd = -1;
}

bool SocketStream::Write(std::string_view bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an error return instead of a SIGPIPE that would end the process.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Drops the consumed bytes before receiving more, so offsets taken earlier are void afterwards.
bool SocketStream::Fill() {
    if (offset > 0) {
        buffer.erase(0, offset);
        offset = 0;
    }
    char chunk[16384];
    for (;;) {
        const ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
        if (n > 0) {
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            throw std::runtime_error("no answer from " + peer + " within " + std::to_string(readTimeout.count()) +
                                     " ms");
        return false;
    }
}

bool SocketStream::ReadLine(std::string& line) {
    for (;;) {
        // Searches again from offset after each Fill, so a CRLF split between two chunks is still
        // found.
        if (const auto end = buffer.find("\r\n", offset); end != std::string::npos) {
            line = buffer.substr(offset, end - offset);
            offset = end + 2;
            return true;
        }
        if (!Fill()) return false;
    }
}

bool SocketStream::Read(std::size_t count, std::string& bytes) {
    while (buffer.size() - offset < count)
        if (!Fill()) return false;
    bytes = buffer.substr(offset, count);
    offset += count;
    return true;
}

// A peer that stays connected but silent makes Fill throw here, too.
std::string SocketStream::ReadToEnd() {
    while (Fill()) {}
    std::string rest = buffer.substr(offset);
    offset = buffer.size();
    return rest;
}

} // namespace TestSupport
