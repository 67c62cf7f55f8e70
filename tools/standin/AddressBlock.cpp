/*
 * Turns an address's text into the name of its block by parsing it and cutting off the host part;
 * text that parses as neither family comes back unchanged.
 */
#include "AddressBlock.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace addressblock {

std::string of(const std::string &address) {
  in_addr v4{};
  in6_addr v6{};
  unsigned char bytes[4];
  if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) {
    std::memcpy(bytes, &v4, 4);
  } else if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
    if (!IN6_IS_ADDR_V4MAPPED(&v6)) {
      std::memset(v6.s6_addr + 8, 0, 8);
      char text[INET6_ADDRSTRLEN];
      if (!::inet_ntop(AF_INET6, &v6, text, sizeof text)) return address;
      return std::string(text) + "/64";
    }
    std::memcpy(bytes, v6.s6_addr + 12, 4);
  } else {
    return address;
  }
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + ".0/24";
}

}  // namespace addressblock
