-- A page of a board and the player's own entry. Centred on the player, or from the top when asked
-- or when the player has no entry: one ZRANK and one ZRANGE, so O(log N) in the board's size.
-- KEYS: order, members, names    ARGV: player, rows, "top" or "centred"
local rows = tonumber(ARGV[2])
local count = redis.call('ZCARD', KEYS[1])
local mine = redis.call('HGET', KEYS[2], ARGV[1])
local rank = false
if mine then rank = redis.call('ZRANK', KEYS[1], mine) end
local start = 0
if rank and ARGV[3] ~= 'top' then
  start = rank - math.floor((rows - 1) / 2)
  if start + rows > count then start = count - rows end
  if start < 0 then start = 0 end
end
local members = redis.call('ZRANGE', KEYS[1], start, start + rows - 1)
local names = {}
if #members > 0 then
  local ids = {}
  for i, member in ipairs(members) do ids[i] = string.sub(member, 33) end
  names = redis.call('HMGET', KEYS[3], unpack(ids))
end
return {count, rank or -1, start, members, names, mine or ''}
