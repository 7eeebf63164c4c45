#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace TestSupport {

// The client end of one connection, owned: whole writes, and reads buffered a chunk at a time so an
// answer can be taken a CRLF-ended line or a counted run of bytes at a time.
class SocketStream {
public:
    SocketStream() = default;
    ~SocketStream() { Close(); }
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    // Takes over a connected socket (closing the one held before) with nothing buffered; a read that
    // waits longer than readTimeout throws, naming `peer`.
    void Attach(int fd, std::string peer, std::chrono::milliseconds readTimeout);
    void Close();
    bool IsOpen() const { return fd >= 0; }

    // False when the connection ended first.
    bool Write(std::string_view bytes);
    bool ReadLine(std::string& line);
    bool Read(std::size_t count, std::string& bytes);
    // Whatever comes until the connection ends.
    std::string ReadToEnd();

private:
    bool Fill();

    int fd = -1;
    std::string peer;
    std::chrono::milliseconds readTimeout{0};
    std::string buffer;
    std::size_t offset = 0;
};

} // namespace TestSupport
