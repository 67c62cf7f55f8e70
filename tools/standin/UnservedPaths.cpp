// The last routes of the stand-in: anything no feature serves. The app must
// never call such a path, so each one is recorded (tests fail on it) and
// logged in one line; the answer is the plain 404 a server would give.
#include <cstdio>
#include <httplib.h>

#include "Routes.h"
#include "Standin.h"
#include "UnservedRequests.h"

namespace unservedpaths {

void answer(const httplib::Request &req, httplib::Response &res) {
  const std::string request = req.method + " " + req.path;
  UnservedRequests::record(request);
  std::fprintf(stderr, "替身服务未提供此路径: %s\n", request.c_str());
  res.status = 404;
  res.set_content("not served", "text/plain; charset=utf-8");
}

}  // namespace unservedpaths

// Answered from the head: a body sent to a path nobody serves is never waited for.
void registerUnservedPaths(Standin &standin) { standin.http().serveFromHead(".*", unservedpaths::answer); }
