#pragma once

#include "server/Redis.h"

#include <cstdint>
#include <string>

namespace Gamed {

// Per-subject request counts over one-minute windows, in Redis so that every server process shares them:
// gs:rl:{subject}
class RateLimiter {
public:
    explicit RateLimiter(RedisPool& pool);

    // Throws HttpError 429, carrying the seconds to wait, once the subject exceeds perMinute.
    void Check(const std::string& subject, std::int64_t perMinute);

private:
    RedisPool& pool;
};

}  // namespace Gamed
