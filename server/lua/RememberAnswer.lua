-- The first answer to a submission, kept in the player's slot (not the board's, so a board's slot
-- stays small and migrates in moments). Asked before the board's script, so a copy of a submission
-- never reaches the board; told after it, where the first copy to finish wins.
-- KEYS: answer (gs:sub:{player}:<board>:<submission>), player record
-- ARGV: to ask nothing, to tell record and lifetime (seconds); then "gen" and the token's generation
-- Answer: 'replay' with the answer kept before; else 'none' when asked, 'ok' with the record when told.
local refused = Revoked()
if refused then return refused end
local prior = redis.call('GET', KEYS[1])
if prior then return {'replay', prior} end
if #ARGV == 2 then return {'none'} end
redis.call('SET', KEYS[1], ARGV[1], 'EX', ARGV[2])
return {'ok', ARGV[1]}
