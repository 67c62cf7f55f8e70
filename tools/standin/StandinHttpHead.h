#pragma once
// A request line read as the HTTP library reads it before it picks a route:
// the words split at blanks (runs of them as one), the target's path cut at
// "?" and percent-decoded. What the host decides from a request's head is
// decided for the path the route sees ("/im/%75pload/…" is "/im/upload/…").
#include <string>

namespace standinhttphead {

// The method and the decoded path of `line` (the first line of a head, with
// or without its line end); both empty when the library would refuse it.
void readRequestLine(const std::string &line, std::string *method, std::string *path);

}  // namespace standinhttphead
