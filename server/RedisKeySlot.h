#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace Gamed {

constexpr int RedisSlotCount = 16384;

// The Redis Cluster slot of a key: CRC16 (XMODEM) of the key, or of its first non-empty "{tag}",
// modulo 16384. Keys that share a tag share a slot, so one script may touch them all.
int RedisKeySlot(std::string_view key);

// A key from its pieces, e.g. {"gs:save:{", player, "}:", name}: the braced piece is its slot's tag.
std::string RedisKey(std::initializer_list<std::string_view> pieces);

} // namespace Gamed
