-- A request that needs nothing from Redis but its count.
local limited = Limited()
if limited then return limited end
return {'ok'}
