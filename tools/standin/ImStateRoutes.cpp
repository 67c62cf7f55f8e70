// "mobile/InstantMessaging/UpdateIMStates": after the overlay login has
// signed in to messaging, the app tells the API host that the member has a
// messaging account ("hxid" the member id, "s" "1"). The host keeps it in
// the member's record as "HXstate", so later logins skip the registration.
// Only the member of the session token may set their own state.
#include <QJsonDocument>
#include "RouteKit.h"
#include <QJsonObject>
#include <httplib.h>

#include "AccountRoutes.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"

namespace imstateroutes {

void handle(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString token = header(req, "token");
  const QString member = AccountRoutes::memberForToken(standin.store(), token.trimmed());
  if (member.isEmpty() || param(req, "hxid") != member) return reply(res, -44, QStringLiteral("登录已失效，请重新登录"));
  const QString state = param(req, "s");
  if (state != "0" && state != "1") return reply(res, -1, QStringLiteral("参数错误"));

  const bool stored = standin.store().update(QStringLiteral("members"), [&](QJsonObject &doc) {
    QJsonObject byPhone = doc.value(QStringLiteral("byPhone")).toObject();
    for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
      QJsonObject entry = it.value().toObject();
      QJsonObject record = entry.value(QStringLiteral("record")).toObject();
      if (record.value(QStringLiteral("cruID")).toString() != member) continue;
      record.insert(QStringLiteral("HXstate"), state.toInt());
      entry.insert(QStringLiteral("record"), record);
      it.value() = entry;
      doc.insert(QStringLiteral("byPhone"), byPhone);
      return true;
    }
    return false;
  });
  if (!stored) return reply(res, 0, QStringLiteral("用户不存在"));
  reply(res, 1, QString());
}

}  // namespace imstateroutes

void registerImStateRoutes(Standin &standin) {
  standin.http().Post(Standin::apiPrefix() + "mobile/InstantMessaging/UpdateIMStates", sessionExpired,
                      [&standin](const httplib::Request &req, httplib::Response &res) {
                        imstateroutes::handle(standin, req, res);
                      });
}
