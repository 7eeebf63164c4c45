-- Raises a player's token generation: in its own record (no arguments: the next generation, and the
-- record no longer expires), or in a board's copy (the player and the generation, never lowered).
-- KEYS: player record or board revocations    ARGV: none, or player, generation
-- Answer: 'ok', the generation now in force.
if #ARGV == 0 then
  local generation = redis.call('HINCRBY', KEYS[1], 'gen', 1)
  redis.call('PERSIST', KEYS[1])
  return {'ok', generation}
end
local current = tonumber(redis.call('HGET', KEYS[1], ARGV[1]) or '0')
if tonumber(ARGV[2]) > current then
  redis.call('HSET', KEYS[1], ARGV[1], ARGV[2])
  current = tonumber(ARGV[2])
end
return {'ok', current}
