-- The first sign-in of a device creates its player; later ones return the stored credentials.
-- KEYS: counter, device    ARGV: window, limit, player, salt, hash, createdMs
local limited = Limited()
if limited then return limited end
local stored = redis.call('HMGET', KEYS[2], 'player', 'salt', 'hash')
if stored[1] then return {'ok', stored[1], stored[2], stored[3]} end
redis.call('HSET', KEYS[2], 'player', ARGV[3], 'salt', ARGV[4], 'hash', ARGV[5], 'created', ARGV[6])
return {'ok', ARGV[3], ARGV[4], ARGV[5]}
