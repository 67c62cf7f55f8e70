#include "StandinHttp.h"

#include "WholeBody.h"

StandinHttp &StandinHttp::Post(const std::string &pattern, Handler handler) {
  httplib::Server::Post(pattern, wholebody::reading(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Post(const std::string &pattern, HandlerWithContentReader handler) {
  httplib::Server::Post(pattern, std::move(handler));
  return *this;
}
StandinHttp &StandinHttp::Put(const std::string &pattern, Handler handler) {
  httplib::Server::Put(pattern, wholebody::reading(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Put(const std::string &pattern, HandlerWithContentReader handler) {
  httplib::Server::Put(pattern, std::move(handler));
  return *this;
}
StandinHttp &StandinHttp::Patch(const std::string &pattern, Handler handler) {
  httplib::Server::Patch(pattern, wholebody::reading(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Patch(const std::string &pattern, HandlerWithContentReader handler) {
  httplib::Server::Patch(pattern, std::move(handler));
  return *this;
}
StandinHttp &StandinHttp::Delete(const std::string &pattern, Handler handler) {
  httplib::Server::Delete(pattern, wholebody::reading(std::move(handler)));
  return *this;
}
StandinHttp &StandinHttp::Delete(const std::string &pattern, HandlerWithContentReader handler) {
  httplib::Server::Delete(pattern, std::move(handler));
  return *this;
}
