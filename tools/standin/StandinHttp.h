#pragma once
// The stand-in's HTTP host as route files see it. Every plain handler that
// takes a body (POST, PUT, PATCH, DELETE) is served through a content reader
// (WholeBody.h), so a member's long text in a form is never refused by the
// HTTP library's own form limit. The server itself is reached only through
// this class: a route cannot register around it by mistake. A plain handler
// never sees a field that is not UTF-8: the request is refused ("参数错误").
#include <functional>
#include <httplib.h>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "StandinLimits.h"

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

  using httplib::Server::Get;
  using httplib::Server::Options;
  using httplib::Server::set_logger;
  using httplib::Server::set_post_routing_handler;

  StandinHttp &Post(const std::string &pattern, Handler handler);
  StandinHttp &Post(const std::string &pattern, HandlerWithContentReader handler);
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

  const StandinLimits limits_;
  std::vector<std::pair<std::regex, HeadCheck>> headChecks_;
  std::unique_ptr<StandinConnections> connections_;

  // The host sets the server up, binds, serves and stops it.
  friend class Standin;
  httplib::Server &server() { return *this; }
};
