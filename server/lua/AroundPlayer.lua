-- A page of a board and the player's own entry. Centred on the player, or from the top when asked
-- or when the player has no entry: one ZRANK and one ZRANGE, so O(log N) in the board's size.
-- KEYS: counter, order, members, names, revocations    ARGV: window, limit, player, rows, "top" or "centred", player, generation
-- Answer: 'ok', count, rank (0-based, -1: none), start, members, names, the player's member.
local refused = Revoked() or Limited()
if refused then return refused end
local rows = tonumber(ARGV[4])
local count = redis.call('ZCARD', KEYS[2])
local mine = redis.call('HGET', KEYS[3], ARGV[3])
local rank = false
if mine then rank = redis.call('ZRANK', KEYS[2], mine) end
local start = 0
if rank and ARGV[5] ~= 'top' then
  start = rank - math.floor((rows - 1) / 2)
  if start + rows > count then start = count - rows end
  if start < 0 then start = 0 end
end
local members = redis.call('ZRANGE', KEYS[2], start, start + rows - 1)
local names = {}
if #members > 0 then
  local ids = {}
  for i, member in ipairs(members) do ids[i] = string.sub(member, 33) end
  names = redis.call('HMGET', KEYS[4], unpack(ids))
end
return {'ok', count, rank or -1, start, members, names, mine or ''}
