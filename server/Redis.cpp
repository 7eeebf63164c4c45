/*
 * Wraps hiredis behind blocking calls that give replies as plain RedisValue trees, with failures
 * thrown as RedisError. A caller either makes one round trip with Command, or queues with Append,
 * sends with Flush and takes one ReadReply per queued command, in the same order. A failure of the
 * connection goes through Failed, which sets the broken flag that the sending and reading methods
 * test first, so a half-used stream is not picked up again. An error reply leaves the connection
 * usable.
 */
#include "server/Redis.h"

#include "server/Crypto.h"

#include <hiredis/hiredis.h>

#include <poll.h>

#include <cerrno>
#include <charconv>

namespace Gamed {

namespace {

// Recurses into arrays and copies text by length, so zero bytes survive and the result outlives
// the hiredis reply. Types not handled here, nil among them, stay Kind::Nil.
RedisValue Convert(const redisReply* reply) {
    RedisValue value;
    switch (reply->type) {
    case REDIS_REPLY_STRING:
    case REDIS_REPLY_STATUS:
    case REDIS_REPLY_ERROR:
        value.Type = reply->type == REDIS_REPLY_ERROR ? RedisValue::Kind::Error : RedisValue::Kind::Text;
        value.Text.assign(reply->str, reply->len);
        break;
    case REDIS_REPLY_INTEGER:
        value.Type = RedisValue::Kind::Integer;
        value.Integer = reply->integer;
        break;
    case REDIS_REPLY_ARRAY:
        value.Type = RedisValue::Kind::Array;
        value.Elements.reserve(reply->elements);
        for (std::size_t i = 0; i < reply->elements; ++i) value.Elements.push_back(Convert(reply->element[i]));
        break;
    default: break;
    }
    return value;
}

timeval ToTimeval(std::chrono::milliseconds timeout) {
    // For example, 2500 ms gives 2 s and 500 * 1000 = 500000 microseconds.
    return timeval{static_cast<time_t>(timeout.count() / 1000),
                   static_cast<suseconds_t>(timeout.count() % 1000 * 1000)};
}

} // namespace

long long RedisValue::AsInteger() const {
    if (Type == Kind::Integer) return Integer;
    long long n = 0;
    if (Type == Kind::Text) {
        // The whole text must be one number that fits: "-5" passes, while "", "12x" and an
        // overflowing value fall through to the throw.
        auto [end, error] = std::from_chars(Text.data(), Text.data() + Text.size(), n);
        if (error == std::errc() && end == Text.data() + Text.size()) return n;
    }
    throw RedisError("unexpected reply from Redis: not an integer");
}

const std::string& RedisValue::AsText() const {
    if (Type != Kind::Text) throw RedisError("unexpected reply from Redis: not text");
    return Text;
}

const RedisValue& RedisValue::At(std::size_t index) const {
    if (Type != Kind::Array || index >= Elements.size()) throw RedisError("unexpected reply from Redis: short array");
    return Elements[index];
}

// The digest is taken from the member Text, as the parameter has been moved from; this needs Text
// declared before Sha.
RedisScript::RedisScript(std::string text, bool durable)
    : Text(std::move(text)), Sha(Crypto::Sha1Hex(Text)), Durable(durable) {}

RedisConnection::RedisConnection(const std::string& host, int port, std::chrono::milliseconds timeout) {
    context = redisConnectWithTimeout(host.c_str(), port, ToTimeval(timeout));
    if (!context) throw RedisError("cannot reach Redis at " + host + ":" + std::to_string(port));
    // hiredis can return a context that holds just an error. The destructor does not run when a
    // constructor throws, so the context is freed here.
    if (context->err) {
        std::string reason = context->errstr;
        redisFree(context);
        context = nullptr;
        throw RedisError("cannot reach Redis at " + host + ":" + std::to_string(port) + ": " + reason);
    }
    redisSetTimeout(context, ToTimeval(timeout));
    // Finds a peer that vanished without closing (a dead host) on connections that sit idle.
    redisEnableKeepAlive(context);
}

RedisConnection::~RedisConnection() {
    if (context) redisFree(context);
}

RedisError RedisConnection::Failed(const char* what) {
    broken = true;
    // errno still belongs to the failed call here, so it is read before anything else can change
    // it; EAGAIN on a blocking socket means its timeout ran out.
    timedOut = context->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK);
    return RedisError(std::string(what) + ": " + context->errstr);
}

bool RedisConnection::ClosedByPeer() const {
    if (broken) return true;
    // The zero wait keeps this from blocking. An event or a failed poll counts as closed, so a
    // connection with unread replies would be reported as closed too.
    pollfd watched{context->fd, POLLIN | POLLRDHUP, 0};
    return poll(&watched, 1, 0) != 0;
}

RedisValue RedisConnection::Command(const std::vector<std::string_view>& args) {
    if (broken) throw RedisError("Redis connection is broken");
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    argv.reserve(args.size());
    lengths.reserve(args.size());
    for (auto arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    auto* reply =
        static_cast<redisReply*>(redisCommandArgv(context, static_cast<int>(args.size()), argv.data(), lengths.data()));
    if (!reply) throw Failed("Redis connection failed");
    std::unique_ptr<redisReply, void (*)(void*)> owned(reply, freeReplyObject);
    if (reply->type == REDIS_REPLY_ERROR) throw RedisError("Redis error: " + std::string(reply->str, reply->len));
    return Convert(reply);
}

void RedisConnection::Append(const RedisCall& call, bool fullText) {
    if (broken) throw RedisError("Redis connection is broken");
    constexpr std::size_t Inline = 24;
    const char* argvInline[Inline];
    std::size_t lengthsInline[Inline];
    std::vector<const char*> argvHeap;
    std::vector<std::size_t> lengthsHeap;
    // The command name and the script take two places, so up to 22 entries in Argv fit the stack
    // arrays (2 + 22 = 24) and a longer call uses the heap.
    std::size_t count = 2 + call.Argv.size();
    const char** argv = argvInline;
    std::size_t* lengths = lengthsInline;
    if (count > Inline) {
        argvHeap.resize(count);
        lengthsHeap.resize(count);
        argv = argvHeap.data();
        lengths = lengthsHeap.data();
    }
    argv[0] = fullText ? "EVAL" : "EVALSHA";
    lengths[0] = fullText ? 4 : 7;
    const std::string& script = fullText ? call.Script->Text : call.Script->Sha;
    argv[1] = script.data();
    lengths[1] = script.size();
    for (std::size_t i = 0; i < call.Argv.size(); ++i) {
        argv[2 + i] = call.Argv[i].data();
        lengths[2 + i] = call.Argv[i].size();
    }
    // hiredis formats the command into its own output buffer, so the argument pointers need to
    // last only for this call.
    if (redisAppendCommandArgv(context, static_cast<int>(count), argv, lengths) != REDIS_OK)
        throw Failed("Redis connection failed: cannot queue a command");
}

void RedisConnection::Append(const std::vector<std::string_view>& args) {
    if (broken) throw RedisError("Redis connection is broken");
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (auto arg : args) {
        argv.push_back(arg.data());
        lengths.push_back(arg.size());
    }
    if (redisAppendCommandArgv(context, static_cast<int>(args.size()), argv.data(), lengths.data()) != REDIS_OK)
        throw Failed("Redis connection failed: cannot queue a command");
}

void RedisConnection::Flush() {
    if (broken) throw RedisError("Redis connection is broken");
    // One write may send just part of the buffer; done becomes 1 once it is empty.
    for (int done = 0; !done;)
        if (redisBufferWrite(context, &done) != REDIS_OK) throw Failed("Redis connection failed");
}

RedisValue RedisConnection::ReadReply() {
    if (broken) throw RedisError("Redis connection is broken");
    void* raw = nullptr;
    if (redisGetReply(context, &raw) != REDIS_OK || !raw) throw Failed("Redis connection failed");
    std::unique_ptr<redisReply, void (*)(void*)> owned(static_cast<redisReply*>(raw), freeReplyObject);
    return Convert(owned.get());
}

} // namespace Gamed
