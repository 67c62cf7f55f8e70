// The API host's position report "API/RefrshUserPoint" (spelled so): keeps
// the signed-in member's last position with its address parts. Only the
// member named by the session token may move their own point, and only to a
// real coordinate.
#include "AccountRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "WholeText.h"
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <httplib.h>
#include <optional>

namespace {
const QString kPoints = QStringLiteral("points");
constexpr int kMaxTextLength = 200;



// A plain decimal number ("116.397128", "-0.5"); nothing for anything else.
std::optional<double> number(const QString &text) {
  // At most three digits before the point, so an exponent, a leading plus or ".5" is refused.
  // Range is left to the caller: "999" passes here and fails in handlePoint.
  static const QRegularExpression decimal = wholeTextPattern(QStringLiteral("-?\\d{1,3}(\\.\\d{1,12})?"));
  if (!decimal.match(text).hasMatch()) return std::nullopt;
  bool ok = false;
  const double v = text.toDouble(&ok);
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Compares with a tolerance in degrees: 39.9 and 39.9000001 agree, 39.9 and 39.90001 do not.
bool sameCoordinate(double a, double b) { return std::fabs(a - b) < 1e-6; }

void handlePoint(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString token = header(req, "token");
  const QString member = AccountRoutes::memberForToken(standin.store(), token.trimmed());
  const QString cruid = param(req, "CRUID");
  // The empty test must stay: without it, an empty CRUID would equal the empty member of an
  // unknown token.
  if (member.isEmpty() || cruid != member) return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));

  const std::optional<double> lat = number(param(req, "lat"));
  const std::optional<double> lng = number(param(req, "lng"));
  // Longitude comes first here, as in "116.397128,39.9". Any count of parts other than two leaves
  // both values unset, which fails the check below.
  const QStringList point = param(req, "Point").split(QLatin1Char(','));
  const std::optional<double> pointLng = point.size() == 2 ? number(point[0]) : std::nullopt;
  const std::optional<double> pointLat = point.size() == 2 ? number(point[1]) : std::nullopt;
  const QString type = param(req, "sType");
  // The four optionals are tested before any is dereferenced, so keep them first. Only lat and lng
  // need a range check, since Point must agree with them.
  const bool valid = lat && lng && pointLat && pointLng && *lat >= -90 && *lat <= 90 && *lng >= -180 &&
                     *lng <= 180 && sameCoordinate(*lat, *pointLat) && sameCoordinate(*lng, *pointLng) &&
                     (type == "1" || type == "2" || type == "3");
  if (!valid) return reply(res, -1, QStringLiteral("位置信息无效"));

  // Too long a text refuses the whole report before anything is stored; nothing is cut short. The
  // size counts UTF-16 units.
  for (const char *key : {"IPAddress", "PointProvince", "PointCity", "PointCountry"})
    if (param(req, key).size() > kMaxTextLength) return reply(res, -1, QStringLiteral("位置信息不能超过200字"));
  // The time is the host's clock in whole seconds, not a value from the request.
  QJsonObject entry{{"lat", *lat},
                    {"lng", *lng},
                    {"sType", type},
                    {"time", QDateTime::currentSecsSinceEpoch()}};
  for (const char *key : {"IPAddress", "PointProvince", "PointCity", "PointCountry"})
    entry.insert(QString::fromLatin1(key), param(req, key));
  standin.store().update(kPoints, [&](QJsonObject &doc) {
    // Replaces the member's earlier entry, so no track of past positions builds up.
    doc.insert(member, entry);
    return true;
  });
  reply(res, 1, QString());
}
}  // namespace

void registerPointRoutes(Standin &standin) {
  standin.http().Post(Standin::apiPrefix() + "API/RefrshUserPoint", sessionExpired,
                      [&standin](const httplib::Request &req, httplib::Response &res) { handlePoint(standin, req, res); });
}
