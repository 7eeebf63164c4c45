-- A new device's player, once its client's budgets for new accounts allowed it. It is unscored, and
-- expires unless it scores or saves; a device that got its player meanwhile keeps it.
-- KEYS: device    ARGV: player, salt, hash, createdMs, unscored lifetime (seconds)
-- Answer: as SignInDevice.lua's.
local stored = redis.call('HMGET', KEYS[1], 'player', 'salt', 'hash', 'banned', 'unscored')
if stored[1] then return {'ok', stored[1], stored[2], stored[3], stored[4] and '1' or '0', stored[5] and '1' or '0'} end
redis.call('HSET', KEYS[1], 'player', ARGV[1], 'salt', ARGV[2], 'hash', ARGV[3], 'created', ARGV[4], 'unscored', '1')
redis.call('EXPIRE', KEYS[1], ARGV[5])
return {'ok', ARGV[1], ARGV[2], ARGV[3], '0', '1'}
