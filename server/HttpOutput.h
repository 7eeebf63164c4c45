#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Gamed {

// What one connection has still to send, in order: bytes of its own (heads, API bodies) and bodies
// shared with other answers (a cached file), which are sent from where they are and never copied.
class HttpOutput {
public:
    enum class Sent { All, Blocked, Failed };

    void Append(std::string_view bytes);
    void Share(std::shared_ptr<const std::string> body);

    // Bytes not yet taken by the socket.
    std::size_t Pending() const { return pending; }
    // Of those, the bytes this connection alone holds: what it costs the answer budget.
    std::size_t Owned() const { return owned; }
    bool Empty() const { return pending == 0; }

    // Sends what the socket takes now (MSG_NOSIGNAL, EINTR retried).
    Sent SendTo(int fd);
    // Drops everything and gives the storage back.
    void Clear();

private:
    struct Segment {
        std::string Own;
        std::shared_ptr<const std::string> Shared;
        std::size_t Sent = 0;

        std::string_view Bytes() const { return Shared ? std::string_view(*Shared) : std::string_view(Own); }
    };

    std::vector<Segment> segments;
    std::size_t first = 0; // segments before it are sent
    std::size_t pending = 0;
    std::size_t owned = 0;
};

} // namespace Gamed
