#pragma once

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct redisContext;

namespace Gamed {

// A Redis failure: connection lost, timeout or an error reply.
class RedisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One reply, copied out of the client library's tree.
struct RedisValue {
    // Error replies come back as values only from pipelined reads; Text holds the message.
    enum class Kind { Nil, Text, Integer, Array, Error };
    Kind Type = Kind::Nil;
    std::string Text;
    long long Integer = 0;
    std::vector<RedisValue> Elements;

    bool IsNil() const { return Type == Kind::Nil; }
    bool IsError() const { return Type == Kind::Error; }
    bool IsNoScript() const { return Type == Kind::Error && Text.rfind("NOSCRIPT", 0) == 0; }
    // Integer replies, and text replies that hold a decimal integer.
    long long AsInteger() const;
    const std::string& AsText() const;
    const RedisValue& At(std::size_t index) const;
};

// A Lua script sent by digest, and in full only when the server does not know it yet.
// Every script must be safe to run twice with the same arguments: a call whose connection broke before
// its reply came may have run, and is sent once more.
struct RedisScript {
    // durable: what it writes must be on a replica before its answer counts (a score, a save, a player).
    explicit RedisScript(std::string text, bool durable = false);
    std::string Text;
    std::string Sha;
    bool Durable = false;
};

// The one script object of a text, made on first use, so its digest is worked out once.
template <const char* const& Text, bool Durable = false>
const RedisScript& CachedScript() {
    static const RedisScript script(Text, Durable);
    return script;
}

// One script call: the key count, the keys, then the arguments, as EVALSHA takes them after the digest.
struct RedisCall {
    const RedisScript* Script = nullptr;
    std::vector<std::string> Argv;
};

// One blocking connection; not shared between threads.
class RedisConnection {
public:
    // The timeout bounds the connect and each later read or write.
    RedisConnection(const std::string& host, int port, std::chrono::milliseconds timeout);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    // One command and its reply; an error reply throws too.
    RedisValue Command(const std::vector<std::string_view>& args);
    // Pipelining: queue calls by digest, then read their replies in order with ReadReply; error replies
    // (NOSCRIPT among them) come back as values so one failed call leaves the others readable.
    // fullText sends the script itself, for a server that answered NOSCRIPT.
    void Append(const RedisCall& call, bool fullText = false);
    void Append(const std::vector<std::string_view>& args);
    // Sends what Append queued without waiting for replies, so several servers can work at once.
    void Flush();
    RedisValue ReadReply();
    // After a failed read or write the connection is unusable; its owner opens a new one.
    bool Broken() const { return broken; }
    // The last failure was a read or write that ran out of time, not a closed connection.
    bool TimedOut() const { return timedOut; }
    // With no reply outstanding, a readable socket can only mean the server closed it (idle timeout,
    // restart, CLIENT KILL): found before a call is sent, at the cost of one poll.
    bool ClosedByPeer() const;

private:
    RedisError Failed(const char* what);

    redisContext* context = nullptr;
    bool broken = false;
    bool timedOut = false;
};

} // namespace Gamed
