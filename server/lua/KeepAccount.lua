-- An account that scored or saved stays: its device's or its player's record loses its expiry.
-- KEYS: device or player record
redis.call('HDEL', KEYS[1], 'unscored')
redis.call('PERSIST', KEYS[1])
return {'ok'}
