-- Commit a saved game. A commit based on an older version still wins when its total played time is
-- longer; otherwise the stored copy stays and is returned so the device can adopt it.
-- KEYS: save    ARGV: expectedVersion, playedMs, description, data
-- Answer: committed (1 or 0), then version, played, modified, description, data of the stored copy.
local fields = {'version', 'played', 'modified', 'description', 'data'}
local current = redis.call('HMGET', KEYS[1], unpack(fields))
local version = tonumber(current[1] or '0')
if version ~= tonumber(ARGV[1]) and current[2] and tonumber(ARGV[2]) <= tonumber(current[2]) then
  return {0, current[1], current[2], current[3], current[4] or '', current[5] or ''}
end
local clock = redis.call('TIME')
local now = string.format('%.0f', tonumber(clock[1]) * 1000 + math.floor(tonumber(clock[2]) / 1000))
version = string.format('%.0f', version + 1)
redis.call('HSET', KEYS[1], 'version', version, 'played', ARGV[2], 'modified', now, 'description', ARGV[3],
           'data', ARGV[4])
return {1, version, ARGV[2], now, ARGV[3], ARGV[4]}
