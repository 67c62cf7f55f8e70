/*
 * Sends the two member requests and reduces each reply to a list with a success flag or to a kind
 * with a record. Both completions run from the network callbacks, once for either outcome, and a
 * body that is not JSON goes the way of a transport failure. Ids are handled as text throughout.
 */
#include "FriendSummary.h"

#include "HostConfig.h"
#include "NetWorkingManager.h"
#include "Value.h"

QString FriendSummary::cruID(const QVariantMap &summary) { return Value::text(summary.value(QStringLiteral("cruID"))); }

QVariantMap FriendSummary::withNullsAsEmpty(const QVariantMap &summary) { return Value::nullsToEmpty(summary).toMap(); }

void FriendSummary::fetchRoster(const QStringList &ids, RosterCompletion completion) {
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"),
      {{QStringLiteral("ids"), ids.join(QLatin1Char(','))}, {QStringLiteral("phone"), QStringLiteral("1")}},
      [completion](const QVariant &reply) {
        // Only a list is a roster: an envelope (a refused session) or an
        // unreadable body must not empty the member's friends.
        if (!Value::isList(reply)) return completion({}, false);
        QVariantList out;
        // Elements that are not maps are dropped without failing the roster, so callers must match
        // summaries by cruID, not by their position in ids.
        for (const QVariant &v : reply.toList())
          if (Value::isMap(v)) out.append(v);
        completion(out, true);
      },
      [completion](const WebError &) { completion({}, false); }, NetWorkingManager::NotJson::Failure);
}

void MemberLookup::lookUp(const QString &cruid, Completion completion) {
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), {{QStringLiteral("cruid"), cruid}},
      [completion](const QVariant &reply) {
        const QVariantMap map = reply.toMap();
        const QVariant data = map.value(QStringLiteral("Data"));
        // Both conditions must hold, so a Record never carries an empty map; "Result" 1 with empty
        // "Data" ends as Refused.
        if (Value::intValue(map.value(QStringLiteral("Result"))) == 1 && Value::isMap(data) && !data.toMap().isEmpty())
          return completion(Kind::Record, data.toMap());
        completion(Kind::Refused, {});
      },
      [completion](const WebError &) { completion(Kind::Failed, {}); }, NetWorkingManager::NotJson::Failure);
}
