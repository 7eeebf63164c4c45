-- A request that needs nothing from Redis but its count; with a session, checked against the
-- player's record (a second key).
-- KEYS: counter[, player record]    ARGV: window, limit[, "gen", generation]
local refused = (#KEYS > 1 and Revoked()) or Limited()
if refused then return refused end
return {'ok'}
