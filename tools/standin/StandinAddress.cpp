/*
 * Turns IPv4 and IPv6 socket addresses into text: of() asks the kernel for either end of a
 * descriptor and passes it to text(), while block() clears the host bits before formatting. A
 * failed step gives an empty string.
 */
#include "StandinAddress.h"

#include <cstring>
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
  // Written only on success, so a caller's value stays as it was when the text is empty.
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

std::string block(const sockaddr_storage &addr) {
  char host[INET6_ADDRSTRLEN];
  in_addr v4{};
  if (addr.ss_family == AF_INET) {
    v4 = reinterpret_cast<const sockaddr_in *>(&addr)->sin_addr;
  } else if (addr.ss_family == AF_INET6) {
    in6_addr v6 = reinterpret_cast<const sockaddr_in6 *>(&addr)->sin6_addr;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
      std::memcpy(&v4, v6.s6_addr + 12, sizeof v4);
    } else {
      // Clears the low 64 bits: 2001:db8:1:2:3:4:5:6 becomes 2001:db8:1:2::.
      std::memset(v6.s6_addr + 8, 0, 8);
      if (!::inet_ntop(AF_INET6, &v6, host, sizeof host)) return {};
      return std::string(host) + "/64";
    }
  } else {
    return {};
  }
  v4.s_addr = htonl(ntohl(v4.s_addr) & 0xffffff00u);
  if (!::inet_ntop(AF_INET, &v4, host, sizeof host)) return {};
  return std::string(host) + "/24";
}

}  // namespace StandinAddress
