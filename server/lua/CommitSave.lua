-- Commit a saved game. A commit based on an older version still wins when its total played time is
-- longer; otherwise the stored copy stays and is returned so the device can adopt it.
-- The same commit sent twice (its first answer was lost) finds its own copy one version on, and
-- answers 'committed' with it instead of a conflict.
-- KEYS: counter, save, player record
-- ARGV: window, limit, expectedVersion, playedMs, description, data, "gen", generation
-- Answer: 'committed' or 'kept', then version, played, modified, description, data of the stored copy.
local refused = Revoked() or Limited()
if refused then return refused end
local current = redis.call('HMGET', KEYS[2], 'version', 'played', 'modified', 'description', 'data')
local version = tonumber(current[1] or '0')
if version ~= tonumber(ARGV[3]) then
  if version == tonumber(ARGV[3]) + 1 and current[2] == ARGV[4] and current[4] == ARGV[5] and current[5] == ARGV[6] then
    return {'committed', current[1], current[2], current[3], current[4], current[5]}
  end
  if current[2] and tonumber(ARGV[4]) <= tonumber(current[2]) then
    return {'kept', current[1], current[2], current[3], current[4] or '', current[5] or ''}
  end
end
local clock = redis.call('TIME')
local now = string.format('%.0f', tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000))
version = string.format('%.0f', version + 1)
redis.call('HSET', KEYS[2], 'version', version, 'played', ARGV[4], 'modified', now, 'description', ARGV[5],
           'data', ARGV[6])
return {'committed', version, ARGV[4], now, ARGV[5], ARGV[6]}
