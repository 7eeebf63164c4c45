-- Fixed-window request counter: the count so far and the milliseconds left in the window.
-- KEYS: counter    ARGV: windowMs
local count = redis.call('INCR', KEYS[1])
local left = redis.call('PTTL', KEYS[1])
if left < 0 then
  redis.call('PEXPIRE', KEYS[1], ARGV[1])
  left = tonumber(ARGV[1])
end
return {count, left}
