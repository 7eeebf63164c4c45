/*
 * Queues answer bytes as segments, either its own text or shared bodies, and sends them in order
 * without joining them first. pending counts the unsent bytes and owned the part of them not in
 * shared bodies; segments before first are fully sent. When the socket blocks, the queue keeps its
 * place and the next SendTo goes on from there.
 */
#include "server/HttpOutput.h"

#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>

namespace Gamed {

namespace {

// Segments handed to one sendmsg.
constexpr std::size_t MaxVectors = 16;

} // namespace

void HttpOutput::Append(std::string_view bytes) {
    if (bytes.empty()) return;
    if (segments.size() == first || segments.back().Shared) segments.emplace_back();
    segments.back().Own.append(bytes);
    pending += bytes.size();
    owned += bytes.size();
}

void HttpOutput::Share(std::shared_ptr<const std::string> body) {
    if (!body || body->empty()) return;
    pending += body->size();
    segments.push_back({{}, std::move(body), 0});
}

HttpOutput::Sent HttpOutput::SendTo(int fd) {
    while (pending > 0) {
        iovec vectors[MaxVectors];
        std::size_t count = 0;
        for (std::size_t i = first; i < segments.size() && count < MaxVectors; ++i) {
            std::string_view bytes = segments[i].Bytes().substr(segments[i].Sent);
            vectors[count++] = {const_cast<char*>(bytes.data()), bytes.size()};
        }
        msghdr message{};
        message.msg_iov = vectors;
        message.msg_iovlen = count;
        // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE,
        // which by default ends the process.
        ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Sent::Blocked : Sent::Failed;
        }
        auto left = static_cast<std::size_t>(sent);
        pending -= left;
        while (left > 0) {
            // A send can stop inside a segment: with 100 and 500 bytes queued and 250 taken, the
            // first is dropped and the second has Sent at 150.
            Segment& segment = segments[first];
            std::size_t size = segment.Bytes().size();
            std::size_t taken = std::min(left, size - segment.Sent);
            segment.Sent += taken;
            left -= taken;
            // Must come before the reset below, which clears Shared.
            if (!segment.Shared) owned -= taken;
            if (segment.Sent == size) {
                // A sent segment lets go of its bytes at once: a shared body may be the last copy.
                segment = Segment{};
                ++first;
            }
        }
    }
    Clear();
    return Sent::All;
}

void HttpOutput::Clear() {
    segments.clear();
    // clear() keeps the capacity, so storage grown past this is swapped away to free it.
    if (segments.capacity() > MaxVectors) std::vector<Segment>().swap(segments);
    first = pending = owned = 0;
}

} // namespace Gamed
