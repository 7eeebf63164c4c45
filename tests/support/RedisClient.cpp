/*
 * Sends Redis commands and parses their replies over one blocking SocketStream. A command is
 * written whole and its reply read whole before returning, so the stream stands at the start of
 * the next reply. A lost connection or an unknown reply type throws, while an error reply is
 * returned as a value unless the caller asked for the checked form.
 */
#include "support/RedisClient.h"

#include "support/Loopback.h"

#include <chrono>
#include <stdexcept>

namespace TestSupport {

namespace {

constexpr std::chrono::seconds Timeout{10};

} // namespace

// Text "42" gives 42; text that does not start with a number makes std::stoll throw.
std::int64_t RedisReply::AsInteger() const {
    if (Type == Kind::Integer) return Integer;
    if (Type == Kind::Text) return std::stoll(Text);
    throw std::runtime_error("redis: not an integer reply");
}

const RedisReply& RedisReply::At(std::size_t index) const {
    if (Type != Kind::Array || index >= Elements.size()) throw std::runtime_error("redis: short array reply");
    return Elements[index];
}

RedisClient::RedisClient(int port) {
    // The connect timeout stays on as the bound of each send.
    const int fd = Loopback::Connect(port, Timeout);
    if (fd < 0) throw std::runtime_error("redis: cannot connect to 127.0.0.1:" + std::to_string(port));
    stream.Attach(fd, "redis at 127.0.0.1:" + std::to_string(port), Timeout);
}

// Each argument carries its byte length, so it may hold spaces or line breaks. GET k goes out as
// *2, $3, GET, $1, k, each ended by CRLF.
RedisReply RedisClient::Command(const std::vector<std::string>& args) {
    std::string out = "*" + std::to_string(args.size()) + "\r\n";
    for (const auto& arg : args) out += "$" + std::to_string(arg.size()) + "\r\n" + arg + "\r\n";
    if (!stream.Write(out)) throw std::runtime_error("redis: connection lost while sending");
    return Read();
}

RedisReply RedisClient::Checked(const std::vector<std::string>& args) {
    RedisReply reply = Command(args);
    if (reply.Type == RedisReply::Kind::Error) throw std::runtime_error("redis: " + reply.Text);
    return reply;
}

std::string RedisClient::Line() {
    std::string line;
    if (!stream.ReadLine(line)) throw std::runtime_error("redis: connection lost while reading");
    return line;
}

// The first character of the line picks the reply's kind. An array reads its elements by calling
// this again, so arrays may nest.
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
        // A negative length means no value: the reply keeps its default kind, Nil, and no bytes
        // follow to be read.
        if (length < 0) return reply;
        // The bytes, then their CRLF.
        if (!stream.Read(static_cast<std::size_t>(length) + 2, reply.Text))
            throw std::runtime_error("redis: connection lost while reading");
        reply.Type = RedisReply::Kind::Text;
        // For $3 five bytes were read; the cut leaves three, and the CRLF is already consumed.
        reply.Text.resize(static_cast<std::size_t>(length));
        return reply;
    }
    case '*': {
        long long count = std::stoll(line.substr(1));
        if (count < 0) return reply;
        reply.Type = RedisReply::Kind::Array;
        // An error among the elements is stored like the others; Checked looks at the outer reply
        // alone.
        for (long long i = 0; i < count; ++i) reply.Elements.push_back(Read());
        return reply;
    }
    }
    throw std::runtime_error("redis: unreadable reply");
}

} // namespace TestSupport
