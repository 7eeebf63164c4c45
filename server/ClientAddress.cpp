/*
 * Reduces a socket address or an address in text to one 64-bit key, so both forms of a client
 * count as the same one. IPv4 fills the low 32 bits under a fixed prefix; IPv6 keeps its upper 64
 * bits.
 */
#include "server/ClientAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>

namespace Gamed::ClientAddress {

namespace {

constexpr std::uint64_t V4Prefix = 0xFFFF'FFFF'0000'0000ULL;

std::uint64_t FromV6(const in6_addr& address) {
    const auto& bytes = address.s6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&address))
        return V4Prefix | (std::uint64_t{bytes[12]} << 24) | (std::uint64_t{bytes[13]} << 16) |
               (std::uint64_t{bytes[14]} << 8) | bytes[15];
    std::uint64_t prefix = 0;
    for (int i = 0; i < 8; ++i) prefix = (prefix << 8) | bytes[i];
    // ::1 has an all-zero upper half, and 0 must not become a key.
    return prefix == 0 ? 1 : prefix;
}

} // namespace

std::uint64_t Key(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET) return V4Prefix | ntohl(reinterpret_cast<const sockaddr_in&>(peer).sin_addr.s_addr);
    if (peer.ss_family == AF_INET6) return FromV6(reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr);
    return 1; // Unix sockets and the like: one client
}

std::optional<std::uint64_t> Key(std::string_view text) {
    if (text.empty() || text.size() > INET6_ADDRSTRLEN) return std::nullopt;
    // inet_pton needs a closing NUL, which a string_view need not have.
    std::string terminated(text);
    in_addr v4{};
    if (inet_pton(AF_INET, terminated.c_str(), &v4) == 1) return V4Prefix | ntohl(v4.s_addr);
    in6_addr v6{};
    if (inet_pton(AF_INET6, terminated.c_str(), &v6) == 1) return FromV6(v6);
    return std::nullopt;
}

std::string Text(std::uint64_t key) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(key));
    return text;
}

} // namespace Gamed::ClientAddress
