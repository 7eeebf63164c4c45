#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct sockaddr_storage;

namespace Gamed {

// One client as the service counts it: an IPv4 address, or the /64 of an IPv6 one (what a single
// subscriber gets). IPv4 keys sit in ffff:ffff::/32, which holds no routable IPv6 networks; 0 is
// never a key.
namespace ClientAddress {

std::uint64_t Key(const sockaddr_storage& peer);
// The key of an address in text ("192.0.2.7", "2001:db8::1"), as a trusted proxy names the client;
// nothing when the text is no address.
std::optional<std::uint64_t> Key(std::string_view text);
// The key as it goes into Redis keys: 16 hex digits.
std::string Text(std::uint64_t key);

} // namespace ClientAddress

} // namespace Gamed
