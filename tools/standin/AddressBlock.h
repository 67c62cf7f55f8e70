#pragma once
// The block an address is counted in when holders share a bound: a client
// reaches every address of an IPv4 /24 or an IPv6 /64 as easily as one.
#include <string>

namespace addressblock {

// "127.0.0.0/24", "2001:db8:1:2::/64"; an IPv4 address written as IPv6
// ("::ffff:a.b.c.d") is in its IPv4 block; anything else is its own block.
std::string of(const std::string &address);

}  // namespace addressblock
