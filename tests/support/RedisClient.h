#pragma once

#include "support/SocketStream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

struct RedisReply {
    enum class Kind { Nil, Text, Integer, Array, Error };
    Kind Type = Kind::Nil;
    std::string Text;
    std::int64_t Integer = 0;
    std::vector<RedisReply> Elements;

    // Integer replies, and text that holds one; throws otherwise.
    std::int64_t AsInteger() const;
    const RedisReply& At(std::size_t index) const;
};

// One blocking connection to a Redis on 127.0.0.1, for setting servers up and looking into them;
// just enough of the protocol for that (no pipelining, no push messages).
class RedisClient {
public:
    explicit RedisClient(int port);

    // The reply, error replies among them; throws when the connection fails.
    RedisReply Command(const std::vector<std::string>& args);
    // The reply, which must not be an error (that throws with its message).
    RedisReply Checked(const std::vector<std::string>& args);

private:
    std::string Line();
    RedisReply Read();

    SocketStream stream;
};

} // namespace TestSupport
