-- Read a saved game.
-- KEYS: counter, save, player record    ARGV: window, limit, "gen", generation
-- Answer: 'ok', version, played, modified, description, data; or 'none'.
local refused = Revoked() or Limited()
if refused then return refused end
local current = redis.call('HMGET', KEYS[2], 'version', 'played', 'modified', 'description', 'data')
if not current[1] then return {'none'} end
return {'ok', current[1], current[2], current[3], current[4] or '', current[5] or ''}
