#include "StandinHttp.h"

#include "FormBody.h"
#include "RouteKit.h"
#include "WholeBody.h"

namespace {
// A field that is not UTF-8 is refused as other bad input is, before the
// route sees it: nothing is ever stored with its bytes replaced.
httplib::Server::HandlerWithContentReader standinHttpReading(httplib::Server::Handler handler) {
  return wholebody::reading([handler = std::move(handler)](const httplib::Request &req, httplib::Response &res) {
    if (!FormBody::fieldsAreUtf8(req)) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
    handler(req, res);
  });
}
}  // namespace

StandinHttp &StandinHttp::Post(const std::string &pattern, Handler handler) {
  httplib::Server::Post(pattern, standinHttpReading(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Post(const std::string &pattern, HandlerWithContentReader handler) {
  httplib::Server::Post(pattern, std::move(handler));
  return *this;
}
StandinHttp &StandinHttp::Put(const std::string &pattern, Handler handler) {
  httplib::Server::Put(pattern, standinHttpReading(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Put(const std::string &pattern, HandlerWithContentReader handler) {
  httplib::Server::Put(pattern, std::move(handler));
  return *this;
}
StandinHttp &StandinHttp::Patch(const std::string &pattern, Handler handler) {
  httplib::Server::Patch(pattern, standinHttpReading(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Patch(const std::string &pattern, HandlerWithContentReader handler) {
  httplib::Server::Patch(pattern, std::move(handler));
  return *this;
}
StandinHttp &StandinHttp::Delete(const std::string &pattern, Handler handler) {
  httplib::Server::Delete(pattern, standinHttpReading(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Delete(const std::string &pattern, HandlerWithContentReader handler) {
  httplib::Server::Delete(pattern, std::move(handler));
  return *this;
}
