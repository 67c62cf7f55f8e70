#include "StandinAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace StandinAddress {

std::string text(const sockaddr_storage &addr, int *port) {
  char host[INET6_ADDRSTRLEN];
  const void *ip = nullptr;
  in_port_t at = 0;
  if (addr.ss_family == AF_INET) {
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(&addr);
    ip = &v4->sin_addr;
    at = v4->sin_port;
  } else if (addr.ss_family == AF_INET6) {
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&addr);
    ip = &v6->sin6_addr;
    at = v6->sin6_port;
  }
  if (!ip || !::inet_ntop(addr.ss_family, ip, host, sizeof host)) return {};
  if (port) *port = ntohs(at);
  return host;
}

std::string of(int fd, bool peer, int *port) {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  const int rc = peer ? ::getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &len)
                      : ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
  return rc == 0 ? text(addr, port) : std::string();
}

}  // namespace StandinAddress
