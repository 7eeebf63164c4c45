/*
 * Counts a subject's requests through one Lua script call and turns a count above the limit into
 * HTTP 429 with a retry delay.
 */
#include "server/RateLimiter.h"

#include "server/HttpError.h"
#include "server/LuaScripts.h"

namespace Gamed {

namespace {

const RedisScript& CountScript() {
    static const RedisScript script(LuaScripts::CountRequest);
    return script;
}

constexpr std::int64_t WindowMs = 60'000;

}  // namespace

RateLimiter::RateLimiter(RedisPool& pool) : pool(pool) {}

void RateLimiter::Check(const std::string& subject, std::int64_t perMinute) {
    static const std::string window = std::to_string(WindowMs);
    RedisValue reply = pool.Acquire()->Eval(CountScript(), {"gs:rl:{" + subject + "}"}, {window});
    if (reply.At(0).AsInteger() <= perMinute) return;
    // Rounds milliseconds up to whole seconds: 1 ms gives 1, 1000 gives 1, 1001 gives 2.
    std::int64_t waitSeconds = (reply.At(1).AsInteger() + 999) / 1000;
    throw HttpError(429, "too many requests", {{"retryAfterSeconds", waitSeconds}});
}

}  // namespace Gamed
