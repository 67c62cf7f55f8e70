#pragma once
// A request line read as the HTTP library reads it before it picks a route:
// the words split at blanks (runs of them as one), the target's path cut at
// "?" and percent-decoded. What the host decides from a request's head is
// decided for the path the route sees ("/im/%75pload/…" is "/im/upload/…").
// A target with a fragment ("…/UpdateUser#x") is refused: no client sends
// one, and the library would serve it as the path before the "#".
#include <string>

namespace standinhttphead {

// The method and the decoded path of `line` (the first line of a head, with
// or without its line end); both empty when the library would refuse it (a
// method or version it does not know, a target in more than two parts at
// "?") or the host does (a fragment).
void readRequestLine(const std::string &line, std::string *method, std::string *path);

}  // namespace standinhttphead
