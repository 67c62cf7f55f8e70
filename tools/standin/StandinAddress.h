#pragma once
// The text of a socket address, as the HTTP host names its peers.
#include <string>
#include <sys/socket.h>

namespace StandinAddress {

// The address's text ("127.0.0.1", "::1"); empty for another family.
std::string text(const sockaddr_storage &addr, int *port = nullptr);
// The peer's or the socket's own address.
std::string of(int fd, bool peer, int *port = nullptr);

}  // namespace StandinAddress
