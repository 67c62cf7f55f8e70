#pragma once
// The text of a socket address, as the HTTP host names its peers, and the
// block of addresses it shares its bounds with.
#include <string>
#include <sys/socket.h>

namespace StandinAddress {

// The address's text ("127.0.0.1", "::1"); empty for another family.
std::string text(const sockaddr_storage &addr, int *port = nullptr);
// The peer's or the socket's own address.
std::string of(int fd, bool peer, int *port = nullptr);
// The address's block, which one client holds as easily as one address:
// "192.0.2.0/24", "2001:db8:1:2::/64" (an IPv4 address mapped into IPv6 as
// IPv4); empty for another family.
std::string block(const sockaddr_storage &addr);

}  // namespace StandinAddress
