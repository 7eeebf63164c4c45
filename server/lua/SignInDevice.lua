-- The first sign-in of a device creates its player; later ones return the stored credentials.
-- KEYS: device    ARGV: player, salt, hash, createdMs
local stored = redis.call('HMGET', KEYS[1], 'player', 'salt', 'hash')
if stored[1] then return stored end
redis.call('HSET', KEYS[1], 'player', ARGV[1], 'salt', ARGV[2], 'hash', ARGV[3], 'created', ARGV[4])
return {ARGV[1], ARGV[2], ARGV[3]}
