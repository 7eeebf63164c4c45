-- Prefix of every script: KEYS[1] counts the caller's requests over a one-minute window, ARGV[1] is
-- the window in milliseconds and ARGV[2] the number of requests it allows.
local function Limited()
  local count = redis.call('INCR', KEYS[1])
  local left = redis.call('PTTL', KEYS[1])
  if left < 0 then
    redis.call('PEXPIRE', KEYS[1], ARGV[1])
    left = tonumber(ARGV[1])
  end
  if count > tonumber(ARGV[2]) then return {'limited', left} end
  return false
end
