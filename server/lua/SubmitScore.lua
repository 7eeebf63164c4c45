-- Report a score: the best is kept, ties go to whoever reached the value first, and rises are held to a
-- per-player token bucket. Applying the same value twice changes nothing the second time (it is no
-- rise), so a submission sent again is safe here; its first answer is kept in the player's slot
-- (RememberAnswer.lua). Values travel as two 32-bit halves of their offset form: Lua numbers are doubles.
-- A refused rise is counted in the player's flags, "refusedRises:lastRefusedMs", for operators to see.
-- KEYS: counter, order, members, names, buckets, sequence, flags, revocations
-- ARGV: window, limit, player, name, key, high, low, value, pointsPerAd (0: rises unchecked), adsPerMinute,
--       burstAds, boardTtlSeconds (0: the board stays), player, generation
-- Answer: 'ok', the record "value|entered|best key", '1' for the player's first entry on the board
-- or '0'; or 'implausible'.
local refused = Revoked() or Limited()
if refused then return refused end
local order, members, names, buckets, sequence = KEYS[2], KEYS[3], KEYS[4], KEYS[5], KEYS[6]
local player, name, key, value = ARGV[3], ARGV[4], ARGV[5], ARGV[8]
local pointsPerAd, adsPerMinute, burstAds = tonumber(ARGV[9]), tonumber(ARGV[10]), tonumber(ARGV[11])
local function Implausible()
  local flags = redis.call('HGET', KEYS[7], player)
  local count = flags and tonumber(string.sub(flags, 1, string.find(flags, ':', 1, true) - 1)) or 0
  local clock = redis.call('TIME')
  redis.call('HSET', KEYS[7], player, string.format('%.0f:%.0f', count + 1,
             tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)))
  if tonumber(ARGV[12]) > 0 then redis.call('EXPIRE', KEYS[7], ARGV[12]) end
  return {'implausible'}
end

local newHigh, newLow = tonumber(ARGV[6]), tonumber(ARGV[7])
local current = redis.call('HGET', members, player)
local bestHigh, bestLow = 2147483648, 0
if current then
  bestHigh = 4294967295 - tonumber(string.sub(current, 1, 8), 16)
  bestLow = 4294967295 - tonumber(string.sub(current, 9, 16), 16)
end
local improved = newHigh > bestHigh or (newHigh == bestHigh and newLow > bestLow)

if improved and pointsPerAd > 0 then
  local riseHigh, riseLow = newHigh - bestHigh, newLow - bestLow
  if riseLow < 0 then
    riseLow = riseLow + 4294967296
    riseHigh = riseHigh - 1
  end
  if riseHigh > 0 then return Implausible() end
  local clock = redis.call('TIME')
  local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
  local capacity = burstAds * 1000
  local tokens, last = capacity, now
  local bucket = redis.call('HGET', buckets, player)
  if bucket then
    local colon = string.find(bucket, ':', 1, true)
    tokens = tonumber(string.sub(bucket, 1, colon - 1))
    last = tonumber(string.sub(bucket, colon + 1))
  end
  local elapsed = math.min(math.max(now - last, 0), 1000000000)
  tokens = math.min(capacity, tokens + math.floor(elapsed * adsPerMinute / 60))
  local need = math.ceil(riseLow / pointsPerAd) * 1000
  if need > tokens then return Implausible() end
  redis.call('HSET', buckets, player, string.format('%.0f:%.0f', tokens - need, now))
end

local best = current
local entered = improved or not current
if entered then
  local arrival = redis.call('INCR', sequence)
  best = key .. string.format('%08x%08x', math.floor(arrival / 4294967296), arrival % 4294967296) .. player
  if current then redis.call('ZREM', order, current) end
  redis.call('ZADD', order, 0, best)
  redis.call('HSET', members, player, best)
end
redis.call('HSET', names, player, name)
local boardTtl = tonumber(ARGV[12])
if boardTtl > 0 then
  for _, boardKey in ipairs({order, members, names, buckets, sequence, KEYS[7]}) do
    redis.call('EXPIRE', boardKey, boardTtl)
  end
end

local record = value .. '|' .. (entered and '1' or '0') .. '|' .. string.sub(best, 1, 16)
return {'ok', record, current and '0' or '1'}
