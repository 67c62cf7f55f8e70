// The follow request "API/ActioncloselyUser" {cruid, b_cruid, type}: type "1"
// follows, "2" unfollows. Keeps who follows whom ("follows": member id -> the
// ids followed, in the order followed). Only the member of the session token
// acts, for himself; the followed member must exist and not be himself.
#include "AccountRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include <QJsonArray>
#include <QJsonObject>
#include <httplib.h>

namespace {
const QString kFollows = QStringLiteral("follows");

bool followMemberExists(const StandinStore &store, const QString &cruid) {
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it)
    if (it.value().toObject().value("record").toObject().value("cruID").toVariant().toString() == cruid) return true;
  return false;
}

void handleFollow(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  const QString cruid = param(req, "cruid").trimmed();
  if (member.isEmpty() || cruid != member)
    return reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"));
  const QString other = param(req, "b_cruid").trimmed();
  const QString type = param(req, "type").trimmed();
  if (type != QLatin1String("1") && type != QLatin1String("2")) return reply(res, -1, QStringLiteral("参数错误"));
  if (other.isEmpty() || other == member || !followMemberExists(standin.store(), other))
    return reply(res, 0, QStringLiteral("用户不存在"));
  const bool follow = type == QLatin1String("1");
  const bool stored = standin.store().update(kFollows, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(member).toArray();
    const bool present = list.contains(QJsonValue(other));
    if (follow == present) return false;  // nothing changes
    if (follow) {
      list.append(other);
    } else {
      for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list.at(i).toString() == other) list.removeAt(i);
    }
    doc.insert(member, list);
    return true;
  });
  // Following twice, or unfollowing a member not followed, is answered as done:
  // the state asked for holds.
  const bool holds = standin.store().document(kFollows).value(member).toArray().contains(QJsonValue(other)) == follow;
  if (!stored && !holds) return reply(res, 0, QStringLiteral("操作失败"));
  reply(res, 1, follow ? QStringLiteral("关注成功") : QStringLiteral("取消关注成功"));
}
}  // namespace

void registerFollowRoutes(Standin &standin) {
  standin.http().Post(Standin::apiPrefix() + "API/ActioncloselyUser", sessionExpired,
                      [&standin](const httplib::Request &req, httplib::Response &res) { handleFollow(standin, req, res); });
}
