#pragma once
// The networks a caller's address belongs to, as the per-address budgets
// count them: one IPv6 host holds a whole /64 (and a rotating one a /48 or
// more), so counting its addresses one by one would count it many times over.

#include <string>
#include <vector>

namespace tavrine::server {

// "203.0.113.7" (an IPv4 address, or one mapped into IPv6), "2001:db8:1:2::/64";
// anything else as it is.
std::string networkOf(const std::string& address);
// The address's network of `v6Bits` (an IPv6 one) or `v4Bits` (an IPv4
// one, or one mapped into IPv6): "2001:db8::/32", "203.0.0.0/16", or the
// IPv4 address alone for 32; anything else as it is.
std::string prefixOf(const std::string& address, int v6Bits, int v4Bits);
// The networks wider than its /64 that an IPv6 address is judged by as
// well, each one spender of a budget shared by light spenders: its /48
// and its /32 (a host given a /48, or the holder of a /32, picks new /64s
// at will); none for an IPv4 address, or one mapped into IPv6.
std::vector<std::string> widerNetworksOf(const std::string& address);
// One holder of connections on a full port: an IPv4 address, an IPv6 /48
// (a host given a /48 rotates its /64s at will).
std::string holderOf(const std::string& address);

}  // namespace tavrine::server
