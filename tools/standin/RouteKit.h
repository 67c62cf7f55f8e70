#pragma once
// What every route file needs to read a request and answer in the API host's
// envelope, written once for all of them.
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <httplib.h>
#include <optional>
#include <string>

#include "StandinHttp.h"
#include "WholeText.h"

// The members document and its phone index, shared by the account routes.
inline const QString kMembers = QStringLiteral("members");
inline const QString kByPhone = QStringLiteral("byPhone");

// A form or query field; a null text when the request lacks it.
inline QString param(const httplib::Request &req, const char *name) {
  return req.has_param(name) ? QString::fromStdString(req.get_param_value(name)) : QString();
}
// A request header; a null text when the request lacks it.
inline QString header(const httplib::Request &req, const char *name) {
  return req.has_header(name) ? QString::fromStdString(req.get_header_value(name)) : QString();
}

// The app joins a host's address, which ends in "/", with request paths of
// which some begin with "/" themselves, so "/API/ReportInfo" arrives as
// "//API/ReportInfo". A route the app may send either way is served under
// both spellings: `path` is given without its leading "/" (docs/standin.md,
// "Two spellings of a path").
template <class Handler>
void postBothSpellings(StandinHttp &http, const std::string &prefix, const std::string &path, const Handler &handler) {
  http.Post(prefix + path, handler);
  http.Post(prefix + "/" + path, handler);
}
// The same for a route only a signed-in member may use: without a live
// session it answers `withoutSession`, from the request's head.
template <class Handler>
void postBothSpellings(StandinHttp &http, const std::string &prefix, const std::string &path,
                       StandinHttp::Refusal withoutSession, const Handler &handler) {
  http.Post(prefix + path, withoutSession, handler);
  http.Post(prefix + "/" + path, withoutSession, handler);
}

inline void replyJson(httplib::Response &res, const QJsonObject &o) {
  res.set_content(QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(), "application/json; charset=utf-8");
}
// The envelope {"Result", "Message", "Data"}.
inline void reply(httplib::Response &res, int result, const QString &message, const QJsonValue &data = QString()) {
  replyJson(res, QJsonObject{{"Result", result}, {"Message", message}, {"Data", data}});
}
// The answers of routes that need a session to a request without a live one
// ("Result" -44, AccountRoutes::IllegalLogin): with "Data" "", with "Data"
// null, and without "Data". A route passes its own to StandinHttp::Post too.
inline void sessionExpired(httplib::Response &res) { reply(res, -44, QStringLiteral("登录已失效，请重新登录")); }
inline void sessionExpiredNull(httplib::Response &res) {
  reply(res, -44, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}
inline void sessionExpiredBare(httplib::Response &res) {
  replyJson(res, QJsonObject{{"Result", -44}, {"Message", QStringLiteral("登录已失效，请重新登录")}});
}
// The account endpoints that answer a bare integer.
inline void bareInteger(httplib::Response &res, int value) { res.set_content(std::to_string(value), "application/json"); }

// Another member's phone as every answer shows it: its first three and last
// four digits ("139****5672"). Only the member himself gets his whole.
inline QString maskedPhone(const QString &phone) {
  if (phone.isEmpty()) return phone;
  return phone.left(3) + QStringLiteral("****") + phone.mid(7);
}

// An 11-digit mainland mobile number of ASCII digits, starting with 1.
inline bool isPhone(const QString &phone) {
  if (phone.size() != 11 || !phone.startsWith(QLatin1Char('1'))) return false;
  for (QChar c : phone)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

// A picture entry as the image host hands it out: "uploads/<32 letters or
// digits>.jpg", with "#width#height" or without. No other path, no dots.
inline bool isUploadedPicture(const QString &entry) {
  static const QRegularExpression pattern =
      wholeTextPattern(QStringLiteral("uploads/[A-Za-z0-9]{32}\\.jpg(#[0-9]{1,5}#[0-9]{1,5})?"));
  return pattern.match(entry).hasMatch();
}

// The highest page number a list answers. Page numbers are checked against it
// before any arithmetic, so no page can overflow into a negative offset.
inline constexpr qint64 kMaxPageIndex = 100000;

// A list's page number: a whole number from 1 to kMaxPageIndex; an absent or
// empty one is the first page; nothing for anything else.
inline std::optional<qint64> pageIndexOf(const QString &text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return 1;
  bool ok = false;
  const qint64 page = trimmed.toLongLong(&ok);
  if (!ok || page < 1 || page > kMaxPageIndex) return std::nullopt;
  return page;
}
