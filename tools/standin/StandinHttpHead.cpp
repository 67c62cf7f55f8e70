/*
 * Splits a request line with the library's own helpers and fills in method and path only after the
 * last check, so a line refused at any step leaves both empty.
 */
#include "StandinHttpHead.h"

#include <httplib.h>

#include <array>
#include <algorithm>

namespace standinhttphead {
namespace {
// What the library takes (Server::parse_request_line).
constexpr std::array<const char *, 10> kMethods = {"GET",     "HEAD",    "POST",  "PUT",   "DELETE",
                                                   "CONNECT", "OPTIONS", "TRACE", "PATCH", "PRI"};
}  // namespace

void readRequestLine(const std::string &line, std::string *method, std::string *path) {
  method->clear();
  path->clear();
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  // The library's own splitting (it skips empty words and trims blanks).
  std::string words[3];
  size_t count = 0;
  httplib::detail::split(text.data(), text.data() + text.size(), ' ', [&](const char *b, const char *e) {
    // Words past the third are counted but not kept, so a line of four words fails the check below
    // instead of passing as its first three.
    if (count < 3) words[count].assign(b, e);
    ++count;
  });
  if (count != 3) return;
  if (std::none_of(kMethods.begin(), kMethods.end(), [&](const char *m) { return words[0] == m; })) return;
  if (words[2] != "HTTP/1.1" && words[2] != "HTTP/1.0") return;
  if (words[1].find('#') != std::string::npos) return;
  std::string decoded;
  size_t parts = 0;
  httplib::detail::split(words[1].data(), words[1].data() + words[1].size(), '?', [&](const char *b, const char *e) {
    // The false keeps a plus sign as it is: "/a+b?x=1" gives "/a+b".
    if (parts == 0) decoded = httplib::detail::decode_url(std::string(b, e), false);
    ++parts;
  });
  if (parts > 2) return;
  *method = words[0];
  *path = decoded;
}

}  // namespace standinhttphead
