#pragma once
// The stand-in's HTTP host as route files see it. Every plain handler that
// takes a body (POST, PUT, PATCH, DELETE) is served through a content reader
// (WholeBody.h), so a member's long text in a form is never refused by the
// HTTP library's own form limit. The server itself is reached only through
// this class: a route cannot register around it by mistake. A plain handler
// never sees a field that is not UTF-8: the request is refused ("参数错误").
// A route that needs a session refuses a request without one from its head,
// and the last routes (paths nobody serves) answer every request from it.
#include <chrono>
#include <deque>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <unordered_map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "StandinLimits.h"
#include "StandinReplySource.h"

class Standin;
class StandinConnections;

class StandinHttp : private httplib::Server {
 public:
  explicit StandinHttp(const StandinLimits &limits = {});
  ~StandinHttp() override;

  // What the host holds now (none while it does not serve).
  StandinLoad load() const;

  // The host gathers a request's whole body before a route sees it. A route
  // that refuses some requests from their head alone (an upload without its
  // ticket) says so here: asked on the host's own thread with the head of a
  // POST to a matching path, quick and never waiting; its answer (refusal())
  // goes out before a byte of the body is waited for, and the connection
  // closes. Registered before the host serves.
  using HeadCheck = std::function<std::optional<std::string>(const httplib::Request &head)>;
  void PostHeadCheck(const std::string &pattern, HeadCheck check);
  static std::string refusal(int status, const std::string &contentType, const std::string &body);

  // How a route answers a request without a live session.
  using Refusal = void (*)(httplib::Response &res);
  // Whether the "token" header, as sent, names a live session, as the routes
  // read it; set before the host serves, asked on its own thread, quick and
  // never waiting.
  void setSessionCheck(std::function<bool(const std::string &token)> live) { sessionLive_ = std::move(live); }
  // The whole answer the host gives a request from its head alone, if any:
  // a head check's, for a route registered with a Refusal that refusal when
  // the head carries no live session, or the answer of a route served from
  // the head. `path` as the library routes it (decoded, without the query).
  std::optional<std::string> answerFromHead(const std::string &method, const std::string &path,
                                            const httplib::Headers &headers) const;
  // Asked by a route's content provider while a worker serves its request:
  // whether the reply's next `length` bytes, `source`'s from `offset`, are
  // read and sent by the host a piece at a time as the peer takes them (once
  // the peer holds the reply up); the provider then writes `length` bytes of
  // nothing to the library's sink: sink.write(nullptr, length). Routes serve
  // stored files through storedfiles::serve (StoredFiles.h), which does so.
  static bool sendLater(std::shared_ptr<const StandinReplySource> source, uint64_t offset, uint64_t length);
  // Every route, as registered: method and pattern (tests).
  std::vector<std::pair<std::string, std::string>> routes() const;

  // Routes of every method at `pattern` that need nothing of a body: a
  // request with one is answered by `answer` from its head (which it is
  // given), and its body is never waited for. The last routes, for the paths
  // nobody serves, are these.
  void serveFromHead(const std::string &pattern, Handler answer);

  using httplib::Server::set_logger;
  using httplib::Server::set_post_routing_handler;

  StandinHttp &Get(const std::string &pattern, Handler handler);
  StandinHttp &Options(const std::string &pattern, Handler handler);
  StandinHttp &Post(const std::string &pattern, Handler handler);
  StandinHttp &Post(const std::string &pattern, HandlerWithContentReader handler);
  // A route only a signed-in member may use (see answerFromHead): its
  // handler still checks the session, and answers its absence the same way.
  StandinHttp &Post(const std::string &pattern, Refusal withoutSession, Handler handler);
  StandinHttp &Post(const std::string &pattern, Refusal withoutSession, HandlerWithContentReader handler);
  StandinHttp &Put(const std::string &pattern, Handler handler);
  StandinHttp &Put(const std::string &pattern, HandlerWithContentReader handler);
  StandinHttp &Patch(const std::string &pattern, Handler handler);
  StandinHttp &Patch(const std::string &pattern, HandlerWithContentReader handler);
  StandinHttp &Delete(const std::string &pattern, Handler handler);
  StandinHttp &Delete(const std::string &pattern, HandlerWithContentReader handler);

 private:
  // Serves the bound socket (the library's bind) with StandinConnections,
  // which reads and writes every connection without a worker, hands a
  // worker only a whole request, and takes in new connections itself; the
  // library's own accepting loop is not used.
  bool serve(int backlog);
  void stopServing();

  // Routes in the order the library tries them, with the answer to a
  // request without a session of those that need one, and the handler of
  // those served from the head. The host's own thread finds a head's route
  // among them: a pattern of plain text by a lookup, and only those with
  // more are matched as the library matches them.
  struct Route {
    std::string method, pattern;
    std::regex match;
    std::optional<std::string> withoutSession;
    Handler fromHead;
  };
  void addRoute(const std::string &method, const std::string &pattern, Refusal withoutSession = nullptr,
                Handler fromHead = nullptr);
  const Route *routeOf(const std::string &method, const std::string &path) const;

  const StandinLimits limits_;
  std::vector<std::pair<std::regex, HeadCheck>> headChecks_;
  std::vector<Route> routes_;
  std::unordered_map<std::string, size_t> plainRoutes_;  // "METHOD path": the first such route
  std::vector<size_t> patternRoutes_;
  std::function<bool(const std::string &)> sessionLive_;
  // The store is asked once a token a while, not at every head: its lock
  // is held across disk writes, and the host's own thread must not wait
  // for them. A live token is taken as live for a second (the route checks
  // it again); one found dead stays dead, as no token comes back to life.
  bool sessionIsLive(const std::string &token) const;
  struct Memo {
    bool live = false;
    std::chrono::steady_clock::time_point until;
  };
  mutable std::mutex memoMutex_;
  mutable std::unordered_map<std::string, Memo> memo_;
  mutable std::deque<std::string> memoOrder_;
  std::unique_ptr<StandinConnections> connections_;

  // The host sets the server up, binds, serves and stops it.
  friend class Standin;
  httplib::Server &server() { return *this; }
};
