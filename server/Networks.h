#pragma once
// The networks a caller's address belongs to, as the per-address budgets
// count them: one IPv6 host holds a whole /64 (and a rotating one a /48),
// so counting its addresses one by one would count it many times over.

#include <string>

namespace tavrine::server {

// "203.0.113.7" (an IPv4 address, or one mapped into IPv6), "2001:db8:1:2::/64";
// anything else as it is.
std::string networkOf(const std::string& address);
// "203.0.113.0/24", "2001:db8:1::/48".
std::string widerNetworkOf(const std::string& address);

}  // namespace tavrine::server
