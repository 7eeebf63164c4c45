#include "support/RedisClient.h"

#include "support/Loopback.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

namespace TestSupport {

namespace {

constexpr int TimeoutSeconds = 10;

} // namespace

std::int64_t RedisReply::AsInteger() const {
    if (Type == Kind::Integer) return Integer;
    if (Type == Kind::Text) return std::stoll(Text);
    throw std::runtime_error("redis: not an integer reply");
}

const RedisReply& RedisReply::At(std::size_t index) const {
    if (Type != Kind::Array || index >= Elements.size()) throw std::runtime_error("redis: short array reply");
    return Elements[index];
}

RedisClient::RedisClient(int port) : fd(Loopback::Connect(port)) {
    if (fd < 0) throw std::runtime_error("redis: cannot connect to 127.0.0.1:" + std::to_string(port));
    timeval timeout{TimeoutSeconds, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
}

RedisClient::~RedisClient() { close(fd); }

RedisReply RedisClient::Command(const std::vector<std::string>& args) {
    std::string out = "*" + std::to_string(args.size()) + "\r\n";
    for (const auto& arg : args) out += "$" + std::to_string(arg.size()) + "\r\n" + arg + "\r\n";
    for (std::size_t sent = 0; sent < out.size();) {
        ssize_t n = send(fd, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("redis: connection lost while sending");
        sent += static_cast<std::size_t>(n);
    }
    return Read();
}

RedisReply RedisClient::Checked(const std::vector<std::string>& args) {
    RedisReply reply = Command(args);
    if (reply.Type == RedisReply::Kind::Error) throw std::runtime_error("redis: " + reply.Text);
    return reply;
}

bool RedisClient::Fill() {
    if (offset > 0) {
        buffer.erase(0, offset);
        offset = 0;
    }
    char chunk[16384];
    ssize_t n = recv(fd, chunk, sizeof(chunk), 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

std::string RedisClient::Line() {
    for (;;) {
        if (auto end = buffer.find("\r\n", offset); end != std::string::npos) {
            std::string line = buffer.substr(offset, end - offset);
            offset = end + 2;
            return line;
        }
        if (!Fill()) throw std::runtime_error("redis: connection lost while reading");
    }
}

RedisReply RedisClient::Read() {
    std::string line = Line();
    if (line.empty()) throw std::runtime_error("redis: unreadable reply");
    RedisReply reply;
    switch (line[0]) {
    case '+':
        reply.Type = RedisReply::Kind::Text;
        reply.Text = line.substr(1);
        return reply;
    case '-':
        reply.Type = RedisReply::Kind::Error;
        reply.Text = line.substr(1);
        return reply;
    case ':':
        reply.Type = RedisReply::Kind::Integer;
        reply.Integer = std::stoll(line.substr(1));
        return reply;
    case '$': {
        long long length = std::stoll(line.substr(1));
        if (length < 0) return reply;
        while (buffer.size() - offset < static_cast<std::size_t>(length) + 2)
            if (!Fill()) throw std::runtime_error("redis: connection lost while reading");
        reply.Type = RedisReply::Kind::Text;
        reply.Text = buffer.substr(offset, static_cast<std::size_t>(length));
        offset += static_cast<std::size_t>(length) + 2;
        return reply;
    }
    case '*': {
        long long count = std::stoll(line.substr(1));
        if (count < 0) return reply;
        reply.Type = RedisReply::Kind::Array;
        for (long long i = 0; i < count; ++i) reply.Elements.push_back(Read());
        return reply;
    }
    }
    throw std::runtime_error("redis: unreadable reply");
}

} // namespace TestSupport
