-- What the admin tool reads and removes; the service never calls it. ARGV[1] names the operation.
-- 'entry'   KEYS: order, members, names, flags, buckets   ARGV: op, player
--           Answer: member or '', rank (0-based, -1: none), name or '', flags or '', bucket or ''.
-- 'remove'  KEYS: order, members, names, buckets   ARGV: op, player    Answer: 1 removed, 0 none.
-- 'top'     KEYS: order, names, flags, buckets   ARGV: op, rows
--           Answer: members, then per member its name, flags and bucket ('' when none).
-- 'names'   KEYS: names   ARGV: op, cursor, name    Answer: the next cursor, the players of that name.
-- 'record'  KEYS: a hash   ARGV: op    Answer: its fields and values.
-- 'ban'     KEYS: device   ARGV: op    Answer: the device's player, '' when there is no such device.
-- 'log'     KEYS: the log stream   ARGV: op, entry    Answer: the entry's id. The stream keeps the last 100000.
-- 'recent'  KEYS: the log stream   ARGV: op, count    Answer: the newest entries' texts.
local op = ARGV[1]
local function Text(value) return value or '' end
if op == 'entry' then
  local member = redis.call('HGET', KEYS[2], ARGV[2])
  local rank = -1
  if member then rank = redis.call('ZRANK', KEYS[1], member) or -1 end
  return {Text(member), rank, Text(redis.call('HGET', KEYS[3], ARGV[2])), Text(redis.call('HGET', KEYS[4], ARGV[2])),
          Text(redis.call('HGET', KEYS[5], ARGV[2]))}
elseif op == 'remove' then
  local member = redis.call('HGET', KEYS[2], ARGV[2])
  if not member then return 0 end
  redis.call('ZREM', KEYS[1], member)
  redis.call('HDEL', KEYS[2], ARGV[2])
  redis.call('HDEL', KEYS[3], ARGV[2])
  redis.call('HDEL', KEYS[4], ARGV[2])
  return 1
elseif op == 'top' then
  local members = redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[2]) - 1)
  local out = {members}
  for _, member in ipairs(members) do
    local player = string.sub(member, 33)
    table.insert(out, {Text(redis.call('HGET', KEYS[2], player)), Text(redis.call('HGET', KEYS[3], player)),
                       Text(redis.call('HGET', KEYS[4], player))})
  end
  return out
elseif op == 'names' then
  local page = redis.call('HSCAN', KEYS[1], ARGV[2], 'COUNT', 1000)
  local found = {page[1]}
  for i = 1, #page[2], 2 do
    if page[2][i + 1] == ARGV[3] then table.insert(found, page[2][i]) end
  end
  return found
elseif op == 'record' then
  return redis.call('HGETALL', KEYS[1])
elseif op == 'ban' then
  local player = redis.call('HGET', KEYS[1], 'player')
  if not player then return '' end
  redis.call('HSET', KEYS[1], 'banned', '1')
  redis.call('HDEL', KEYS[1], 'unscored')
  redis.call('PERSIST', KEYS[1])
  return player
elseif op == 'log' then
  return redis.call('XADD', KEYS[1], 'MAXLEN', '~', '100000', '*', 'entry', ARGV[2])
elseif op == 'recent' then
  local out = {}
  for _, item in ipairs(redis.call('XREVRANGE', KEYS[1], '+', '-', 'COUNT', ARGV[2])) do
    table.insert(out, item[2][2])
  end
  return out
end
return redis.error_reply('unknown admin operation ' .. tostring(op))
