-- The first step of a sign-in: the device's stored credentials, which the service checks. Sign-ins
-- and wrong secrets are counted per device and client, so no one can lock a device out from
-- elsewhere. An unscored account (field 'unscored') lives on for its lifetime from each sign-in.
-- KEYS: counter, device, failures    ARGV: window, limit, failure limit, unscored lifetime (seconds)
-- Answer: 'ok', player, salt, hash, banned ('1' or '0'), unscored ('1' or '0'); 'none' for an unknown
-- device; 'limited' with the wait.
local limited = Limited()
if limited then return limited end
local failures = tonumber(redis.call('GET', KEYS[3]) or '0')
if failures >= tonumber(ARGV[3]) then return {'limited', redis.call('PTTL', KEYS[3])} end
local stored = redis.call('HMGET', KEYS[2], 'player', 'salt', 'hash', 'banned', 'unscored')
if not stored[1] then return {'none'} end
if stored[5] then redis.call('EXPIRE', KEYS[2], ARGV[4]) end
return {'ok', stored[1], stored[2], stored[3], stored[4] and '1' or '0', stored[5] and '1' or '0'}
