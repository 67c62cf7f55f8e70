// "API/GetMyCircleTitles": what a circle post page asks first, the circle's
// "Tags": its managers (the owner first), a part "#" that ends them, then the
// other members, all as member ids joined by ",". Circles are the ones of
// fixtures/groups.json ("circleId"); the owner is the circle's one manager.
// Only a live session gets an answer. Nothing is stored: the answer follows
// the fixture, so it is the same after a restart.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <httplib.h>

#include "AccountRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "SeedData.h"
#include "Standin.h"

namespace {

// The group entry of a circle id, compared as text; empty when none.
QJsonObject circleTitlesGroupOf(const QString &circleId) {
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("groups.json")));
  if (circleId.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
  for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array()) {
    const QJsonObject group = v.toObject();
    if (group.contains("circleId") && group.value("circleId").toVariant().toString() == circleId) return group;
  }
  return {};
}

bool circleTitlesIsPageIndex(const QString &text) {
  bool ok = false;
  const int page = text.toInt(&ok);
  return ok && page >= 1 && page <= 100000 && text == QString::number(page);
}

void handleCircleTitles(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty())
    return reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
  if (!circleTitlesIsPageIndex(param(req, "pageIndex")))
    return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  const QJsonObject group = circleTitlesGroupOf(param(req, "id").trimmed());
  if (group.isEmpty()) return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonValue::Null);

  const QString owner = group.value("owner").toString();
  QStringList tags{owner, QStringLiteral("#")};
  for (const QJsonValue &m : group.value("members").toArray())
    if (m.toString() != owner) tags << m.toString();
  replyJson(res, QJsonObject{{"Result", 1}, {"Message", QString()}, {"Tags", tags.join(QLatin1Char(','))},
                             {"Data", QJsonArray()}});
}

}  // namespace

void registerCircleTitlesRoutes(Standin &standin) {
  standin.http().Post(Standin::apiPrefix() + "API/GetMyCircleTitles",
                      [&standin](const httplib::Request &req, httplib::Response &res) {
                        handleCircleTitles(standin, req, res);
                      });
}
