/*
 * Puts the host's own connection handling in front of the HTTP library's server. Each route is
 * registered twice: in the library, which runs the handler, and in this class's tables, from which
 * a request that declares a body can be answered by its head alone. StandinConnections calls back
 * into answerFromHead for that early answer and into process_request for a request to be served.
 * The tables are read without a lock, so routes and head checks belong before serve; only the
 * session memo has a mutex.
 */
#include "StandinHttp.h"

#include "FormBody.h"
#include "RouteKit.h"
#include "StandinConnections.h"
#include "WholeBody.h"

#include <sys/socket.h>
#include <unistd.h>

namespace {
// Tokens whose answer is kept, and how long a live one is taken as live.
constexpr size_t kSessionMemoSize = 4096;
// Only a live answer expires. One that was not live is reused until it is pushed out by newer
// tokens, so a token must not be asked about before it can be live.
constexpr std::chrono::seconds kSessionMemoLive{1};

// A field that is not UTF-8 is refused as other bad input is, before the
// route sees it: nothing is ever stored with its bytes replaced.
httplib::Server::HandlerWithContentReader standinHttpReading(httplib::Server::Handler handler) {
  return wholebody::reading([handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
    if (!FormBody::fieldsAreUtf8(req)) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
    handler(req, res);
  });
}

// A request with neither "Content-Length" nor "Transfer-Encoding" has no body
// (a bare `curl -X POST` sends one such). The library would instead read
// until the peer closes, which a waiting client never does: 400 after the
// read timeout. Such a request is served at once with an empty body.
httplib::Server::HandlerWithContentReader withoutBodyAtOnce(httplib::Server::HandlerWithContentReader handler) {
  return [handler = std::move(handler)](const httplib::Request &req, httplib::Response &res,
                                        const httplib::ContentReader &reader) {
    if (req.has_header("Content-Length") || req.has_header("Transfer-Encoding")) return handler(req, res, reader);
    // Both readers report success without calling their receiver, so the handler sees a finished
    // read of zero bytes instead of waiting on the socket.
    const httplib::ContentReader nothing([](const httplib::ContentReceiver &) { return true; },
                                         [](const httplib::MultipartContentHeader &, const httplib::ContentReceiver &) {
                                           return true;
                                         });
    handler(req, res, nothing);
  };
}
}  // namespace

StandinHttp::StandinHttp(const StandinLimits &limits) : limits_(limits) {}

// The connections hold callbacks that capture this object, so they are destroyed here, before its
// members and the library's server go.
StandinHttp::~StandinHttp() { stopServing(); }

// Needs a socket the library has already bound. On false no connections object is made, and load
// goes on reporting an empty load.
bool StandinHttp::serve(int backlog) {
  const socket_t sock = svr_sock_;
  // Listening again on the bound socket deepens its queue.
  if (sock == INVALID_SOCKET || ::listen(sock, backlog) != 0) return false;
  StandinConnections::HeadCheck check = [this](const std::string &method, const std::string &path,
                                               const httplib::Headers &headers) {
    return answerFromHead(method, path, headers);
  };
  // The library still parses the request, matches the route and runs the handler for each stream;
  // only the accepting and waiting happen outside it.
  connections_ = std::make_unique<StandinConnections>(
      limits_,
      [this](httplib::Stream &strm, bool close, bool &closed) { return process_request(strm, close, closed, nullptr); },
      std::move(check), int(sock));
  return true;
}

void StandinHttp::PostHeadCheck(const std::string &pattern, HeadCheck check) {
  headChecks_.emplace_back(std::regex(pattern), std::move(check));
}

// The watcher asks this only for a request that declares a body. A returned string is the complete
// response, sent before the connection closes; nullopt lets the body be read and the request go on
// to a worker.
std::optional<std::string> StandinHttp::answerFromHead(const std::string &method, const std::string &path,
                                                       const httplib::Headers &headers) const {
  httplib::Request head;
  head.method = method;
  head.path = path;
  head.headers = headers;
  if (method == "POST") {
    // The first matching pattern decides alone: its result is returned as it is, and neither later
    // checks nor the session test below run. The match is made on head.path, not path, because
    // head.matches keeps iterators into the string it matched.
    for (const auto &[pattern, headCheck] : headChecks_)
      if (std::regex_match(head.path, head.matches, pattern)) return headCheck(head);
  }
  // The library serves a HEAD request with the GET routes.
  const Route *route = routeOf(method == "HEAD" ? "GET" : method, path);
  if (!route) return std::nullopt;
  if (route->fromHead) {
    // A status of -1 means the handler set none, which is sent as 200. Of the headers it sets,
    // only Content-Type is carried over.
    httplib::Response res;
    route->fromHead(head, res);
    return refusal(res.status == -1 ? 200 : res.status, res.get_header_value("Content-Type"), res.body);
  }
  // Routes without a stored refusal are let through first, so they never cost a session lookup.
  if (!route->withoutSession || sessionIsLive(head.get_header_value("token"))) return std::nullopt;
  return route->withoutSession;
}

const StandinHttp::Route *StandinHttp::routeOf(const std::string &method, const std::string &path) const {
  // The route the library picks: the first of the method whose pattern matches.
  size_t first = routes_.size();
  // A plain route found by key only sets an upper bound, as a pattern added earlier still wins.
  // With routes 0 "/a", 1 "/.*" and 2 "/b", all GET, the path "/b" starts at 2, then pattern 1
  // matches and is returned. Indexes in patternRoutes_ ascend, so the loop can stop at the bound.
  if (auto it = plainRoutes_.find(method + ' ' + path); it != plainRoutes_.end()) first = it->second;
  for (size_t i : patternRoutes_) {
    if (i >= first) break;
    if (routes_[i].method == method && std::regex_match(path, routes_[i].match)) first = i;
  }
  return first < routes_.size() ? &routes_[first] : nullptr;
}

bool StandinHttp::sessionIsLive(const std::string &token) const {
  // With no session check set, every token counts as not live, and routes with a refusal give it
  // to each request that declares a body.
  if (!sessionLive_) return false;
  const auto now = std::chrono::steady_clock::now();
  {
    std::lock_guard<std::mutex> lock(memoMutex_);
    auto it = memo_.find(token);
    if (it != memo_.end() && (!it->second.live || now < it->second.until)) return it->second.live;
  }
  // Asked without the lock, so a slow check does not hold up other tokens. Two threads may ask
  // about the same token at once; the later answer replaces the earlier.
  const bool live = sessionLive_(token);
  std::lock_guard<std::mutex> lock(memoMutex_);
  // Makes room before inserting, so the memo never exceeds kSessionMemoSize, whatever tokens
  // clients send. The token inserted longest ago goes first; renewing an answer does not move it.
  while (memo_.size() >= kSessionMemoSize && !memoOrder_.empty()) {
    memo_.erase(memoOrder_.front());
    memoOrder_.pop_front();
  }
  // The order gets a token only when it is new to the memo, which keeps one entry there for each
  // one kept. The second counts from before the check: one taking 200 ms leaves 800 ms.
  if (memo_.insert_or_assign(token, Memo{live, now + kSessionMemoLive}).second) memoOrder_.push_back(token);
  return live;
}

std::vector<std::pair<std::string, std::string>> StandinHttp::routes() const {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Route &route : routes_) out.emplace_back(route.method, route.pattern);
  return out;
}

void StandinHttp::addRoute(const std::string &method, const std::string &pattern, Refusal withoutSession,
                           Handler fromHead) {
  Route route{method, pattern, std::regex(pattern), std::nullopt, std::move(fromHead)};
  // The refusal is run once, here, on a blank response, and its finished text is reused, so it
  // cannot depend on the request.
  if (withoutSession) {
    httplib::Response res;
    withoutSession(res);
    route.withoutSession = refusal(res.status == -1 ? 200 : res.status, res.get_header_value("Content-Type"), res.body);
  }
  // Plain text: no character a regular expression reads otherwise.
  if (pattern.find_first_of(".[]{}()*+?|^$\\") == std::string::npos)
    plainRoutes_.try_emplace(method + ' ' + pattern, routes_.size());
  else
    patternRoutes_.push_back(routes_.size());
  routes_.push_back(std::move(route));
}

// Builds the whole response by hand, since it is sent without the library. Content-Length counts
// bytes, and a status not listed, such as 401, gets the reason "Refused".
std::string StandinHttp::refusal(int status, const std::string &contentType, const std::string &body) {
  const char *reason = status == 200   ? "OK"
                       : status == 400 ? "Bad Request"
                       : status == 403 ? "Forbidden"
                       : status == 404 ? "Not Found"
                       : status == 413 ? "Payload Too Large"
                       : status == 415 ? "Unsupported Media Type"
                                       : "Refused";
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nConnection: close\r\nContent-Type: " + contentType + "\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

void StandinHttp::stopServing() {
  // Connections go before the listening socket they were given is closed. The exchange lets only
  // one call close it, so an explicit stop followed by the destructor is harmless.
  connections_.reset();
  const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
  if (sock != INVALID_SOCKET) ::close(sock);
}

bool StandinHttp::sendLater(std::shared_ptr<const StandinReplySource> source, uint64_t offset, uint64_t length) {
  return StandinConnections::sendLater(std::move(source), offset, length);
}

StandinLoad StandinHttp::load() const { return connections_ ? connections_->load() : StandinLoad{}; }

void StandinHttp::serveFromHead(const std::string &pattern, Handler answer) {
  // Recorded with the answer as fromHead and no session refusal, so a request with a body is
  // answered without a token check. The library's own methods are then called by qualified name,
  // because this class's versions would add each route again.
  for (const char *method : {"GET", "OPTIONS", "POST", "PUT", "PATCH", "DELETE"})
    addRoute(method, pattern, nullptr, answer);
  httplib::Server::Get(pattern, answer);
  httplib::Server::Options(pattern, answer);
  // A request without a body still reaches the library, which reads none.
  httplib::Server::Post(pattern, withoutBodyAtOnce(standinHttpReading(answer)));
  httplib::Server::Put(pattern, withoutBodyAtOnce(standinHttpReading(answer)));
  httplib::Server::Patch(pattern, withoutBodyAtOnce(standinHttpReading(answer)));
  httplib::Server::Delete(pattern, withoutBodyAtOnce(standinHttpReading(answer)));
}

StandinHttp &StandinHttp::Get(const std::string &pattern, Handler handler) {
  // Both tables must receive routes in the same order, or routeOf could pick another route than
  // the one the library runs.
  addRoute("GET", pattern);
  httplib::Server::Get(pattern, std::move(handler));
  return *this;
}
StandinHttp &StandinHttp::Options(const std::string &pattern, Handler handler) {
  addRoute("OPTIONS", pattern);
  httplib::Server::Options(pattern, std::move(handler));
  return *this;
}
StandinHttp &StandinHttp::Post(const std::string &pattern, Handler handler) {
  return Post(pattern, nullptr, std::move(handler));
}
StandinHttp &StandinHttp::Post(const std::string &pattern, HandlerWithContentReader handler) {
  return Post(pattern, nullptr, std::move(handler));
}
StandinHttp &StandinHttp::Post(const std::string &pattern, Refusal withoutSession, Handler handler) {
  // The refusal applies only when a body is declared. A POST without one reaches the handler
  // whatever its token, so the handler still has to check the session itself.
  addRoute("POST", pattern, withoutSession);
  httplib::Server::Post(pattern, withoutBodyAtOnce(standinHttpReading(std::move(handler))));
  return *this;
}
StandinHttp &StandinHttp::Post(const std::string &pattern, Refusal withoutSession, HandlerWithContentReader handler) {
  addRoute("POST", pattern, withoutSession);
  // A handler that takes the reader consumes the body itself, so the UTF-8 check on fields is not
  // applied for it.
  httplib::Server::Post(pattern, withoutBodyAtOnce(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Put(const std::string &pattern, Handler handler) {
  addRoute("PUT", pattern);
  httplib::Server::Put(pattern, withoutBodyAtOnce(standinHttpReading(std::move(handler))));
  return *this;
}
StandinHttp &StandinHttp::Put(const std::string &pattern, HandlerWithContentReader handler) {
  addRoute("PUT", pattern);
  httplib::Server::Put(pattern, withoutBodyAtOnce(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Patch(const std::string &pattern, Handler handler) {
  addRoute("PATCH", pattern);
  httplib::Server::Patch(pattern, withoutBodyAtOnce(standinHttpReading(std::move(handler))));
  return *this;
}
StandinHttp &StandinHttp::Patch(const std::string &pattern, HandlerWithContentReader handler) {
  addRoute("PATCH", pattern);
  httplib::Server::Patch(pattern, withoutBodyAtOnce(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Delete(const std::string &pattern, Handler handler) {
  addRoute("DELETE", pattern);
  // A DELETE often carries no body; the wrapper then runs the handler at once with an empty one.
  httplib::Server::Delete(pattern, withoutBodyAtOnce(standinHttpReading(std::move(handler))));
  return *this;
}
StandinHttp &StandinHttp::Delete(const std::string &pattern, HandlerWithContentReader handler) {
  addRoute("DELETE", pattern);
  httplib::Server::Delete(pattern, withoutBodyAtOnce(std::move(handler)));
  return *this;
}
