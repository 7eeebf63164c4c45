-- The last step of a sign-in or refresh: the player's record names its device and gives the token
-- generation. An unscored player's record lives as long as its device's; one with a raised generation
-- stays, so the revocation outlives its tokens.
-- KEYS: player record    ARGV: device, unscored lifetime (seconds; 0: the player scored)
-- Answer: 'ok', generation.
redis.call('HSET', KEYS[1], 'dev', ARGV[1])
if tonumber(ARGV[2]) > 0 and redis.call('HEXISTS', KEYS[1], 'gen') == 0 then
  redis.call('EXPIRE', KEYS[1], ARGV[2])
else
  redis.call('PERSIST', KEYS[1])
end
return {'ok', redis.call('HGET', KEYS[1], 'gen') or '0'}
