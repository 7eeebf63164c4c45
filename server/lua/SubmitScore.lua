-- Report a score: the best is kept, ties go to whoever reached the value first, rises are held to a
-- per-player token bucket, and a repeated submission id returns the first answer without applying again.
-- Values travel as two 32-bit halves of their offset form: Lua numbers are doubles.
-- KEYS: order, members, names, buckets, sequence, submission
-- ARGV: player, name, key, high, low, value, pointsPerAd (0: rises unchecked), adsPerMinute, burstAds,
--       submissionTtlSeconds
local previous = redis.call('GET', KEYS[6])
if previous then return {'replay', previous} end

local player = ARGV[1]
local newHigh, newLow = tonumber(ARGV[4]), tonumber(ARGV[5])
local current = redis.call('HGET', KEYS[2], player)
local bestHigh, bestLow = 2147483648, 0
if current then
  bestHigh = 4294967295 - tonumber(string.sub(current, 1, 8), 16)
  bestLow = 4294967295 - tonumber(string.sub(current, 9, 16), 16)
end
local improved = newHigh > bestHigh or (newHigh == bestHigh and newLow > bestLow)

if improved and tonumber(ARGV[7]) > 0 then
  local riseHigh, riseLow = newHigh - bestHigh, newLow - bestLow
  if riseLow < 0 then
    riseLow = riseLow + 4294967296
    riseHigh = riseHigh - 1
  end
  if riseHigh > 0 then return {'implausible'} end
  local clock = redis.call('TIME')
  local now = tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000)
  local pointsPerAd, adsPerMinute = tonumber(ARGV[7]), tonumber(ARGV[8])
  local capacity = tonumber(ARGV[9]) * 1000
  local tokens, last = capacity, now
  local bucket = redis.call('HGET', KEYS[4], player)
  if bucket then
    local colon = string.find(bucket, ':', 1, true)
    tokens = tonumber(string.sub(bucket, 1, colon - 1))
    last = tonumber(string.sub(bucket, colon + 1))
  end
  local elapsed = math.min(math.max(now - last, 0), 1000000000)
  tokens = math.min(capacity, tokens + math.floor(elapsed * adsPerMinute / 60))
  local need = math.ceil(riseLow / pointsPerAd) * 1000
  if need > tokens then return {'implausible'} end
  redis.call('HSET', KEYS[4], player, string.format('%.0f:%.0f', tokens - need, now))
end

local best = current
local entered = improved or not current
if entered then
  local sequence = redis.call('INCR', KEYS[5])
  best = ARGV[3] .. string.format('%08x%08x', math.floor(sequence / 4294967296), sequence % 4294967296) .. player
  if current then redis.call('ZREM', KEYS[1], current) end
  redis.call('ZADD', KEYS[1], 0, best)
  redis.call('HSET', KEYS[2], player, best)
end
redis.call('HSET', KEYS[3], player, ARGV[2])

local record = ARGV[6] .. '|' .. (entered and '1' or '0') .. '|' .. string.sub(best, 1, 16)
redis.call('SET', KEYS[6], record, 'EX', ARGV[10])
return {'ok', record}
