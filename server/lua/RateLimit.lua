-- Prefix of every script: KEYS[1] counts the caller's requests over a one-minute window, ARGV[1] is
-- the window in milliseconds and ARGV[2] the number of requests it allows. Counting and arming the
-- expiry happen in one script, so a counter never lacks its expiry.
local function Limited()
  local count = redis.call('INCR', KEYS[1])
  if count == 1 then redis.call('PEXPIRE', KEYS[1], ARGV[1]) end
  if count > tonumber(ARGV[2]) then return {'limited', redis.call('PTTL', KEYS[1])} end
  return false
end

-- A call made with a session ends its keys with a generation record (SessionCheck) and its arguments
-- with the record's field and the token's generation: a token issued before the record was raised
-- is refused, before anything is counted.
local function Revoked()
  local current = redis.call('HGET', KEYS[#KEYS], ARGV[#ARGV - 1])
  if current and tonumber(current) > tonumber(ARGV[#ARGV]) then return {'revoked'} end
  return false
end
