#pragma once

#include <chrono>
#include <memory>
#include <mutex>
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
    enum class Kind { Nil, Text, Integer, Array };
    Kind Type = Kind::Nil;
    std::string Text;
    long long Integer = 0;
    std::vector<RedisValue> Elements;

    bool IsNil() const { return Type == Kind::Nil; }
    // Integer replies, and text replies that hold a decimal integer.
    long long AsInteger() const;
    const std::string& AsText() const;
    const RedisValue& At(std::size_t index) const;
};

// A Lua script sent by digest, and in full only when the server does not know it yet.
struct RedisScript {
    explicit RedisScript(std::string text);
    std::string Text;
    std::string Sha;
};

// One blocking connection; not shared between threads.
class RedisConnection {
public:
    RedisConnection(const std::string& host, int port, std::chrono::milliseconds timeout);
    ~RedisConnection();
    RedisConnection(const RedisConnection&) = delete;
    RedisConnection& operator=(const RedisConnection&) = delete;

    RedisValue Command(const std::vector<std::string_view>& args);
    RedisValue Eval(const RedisScript& script, const std::vector<std::string_view>& keys,
                    const std::vector<std::string_view>& args);
    // After any error the connection is unusable and is dropped by its pool.
    bool Broken() const { return broken; }

private:
    RedisValue Run(const std::vector<std::string_view>& args, bool* noScript);

    redisContext* context = nullptr;
    bool broken = false;
};

// Connections for the worker threads, created on demand and reused.
class RedisPool {
public:
    RedisPool(std::string host, int port, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    class Lease {
    public:
        Lease(RedisPool& pool, std::unique_ptr<RedisConnection> connection);
        ~Lease();
        Lease(Lease&&) = delete;
        RedisConnection* operator->() const { return connection.get(); }
        RedisConnection& operator*() const { return *connection; }

    private:
        RedisPool& pool;
        std::unique_ptr<RedisConnection> connection;
    };

    Lease Acquire();

private:
    std::string host;
    int port;
    std::chrono::milliseconds timeout;
    std::mutex lock;
    std::vector<std::unique_ptr<RedisConnection>> idle;
};

}  // namespace Gamed
