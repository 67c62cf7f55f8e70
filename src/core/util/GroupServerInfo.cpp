/*
 * Asks the API host for group records and reads fields out of them. post sends the ids with the
 * asking member's id and hands over the whole reply; fetch builds on it and passes on just the
 * usable records. The remaining helpers work on records already received, and the class keeps no
 * state of its own.
 */
#include "GroupServerInfo.h"

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "Preferences.h"
#include "Value.h"

QString GroupServerInfo::address() { return HostConfig::apiHost() + QStringLiteral("API/GetQunListByIds"); }

QString GroupServerInfo::askingMember() {
  return Value::text(Preferences::standard().dictionaryForKey(QStringLiteral("userInfo")).value(QStringLiteral("SUID")));
}

void GroupServerInfo::post(const QStringList &groupIds, RawCompletion completion) {
  const QVariantMap parameters{{QStringLiteral("qunIDs"), groupIds.join(QLatin1Char(','))},
                               {QStringLiteral("suid"), askingMember()}};
  ApiHttpClient::sharedClient()->POST(address(), parameters,
                                      [completion](const QVariant &reply, const WebResponse &, const WebError &error) {
                                        // An error replaces the reply with an empty value, so the
                                        // callback can't mistake an error body for data.
                                        completion(error.isError() ? QVariant() : reply, !error.isError());
                                      });
}

void GroupServerInfo::fetch(const QStringList &groupIds, Completion completion) {
  post(groupIds, [completion](const QVariant &reply, bool replied) {
    const QVariant data = reply.toMap().value(QStringLiteral("Data"));
    // The flag separates an empty "Data" list, which gives no records and true, from a missing
    // list or failed request, which gives false.
    if (!replied || !Value::isList(data)) return completion({}, false);
    QVariantList records;
    // Entries that aren't maps are dropped, so a record's position may no longer match that of the
    // id asked for; byGroupId finds records without relying on position.
    for (const QVariant &v : data.toList())
      if (Value::isMap(v)) records << v;
    completion(records, true);
  });
}

QString GroupServerInfo::groupId(const QVariantMap &info) {
  return Value::text(info.value(QStringLiteral("dc")).toMap().value(QStringLiteral("ID")));
}

QString GroupServerInfo::imagePath(const QVariantMap &info) {
  return Value::text(info.value(QStringLiteral("dc")).toMap().value(QStringLiteral("Img")));
}

bool GroupServerInfo::isCircleGroup(const QVariantMap &info) { return Value::isMap(info.value(QStringLiteral("ac"))); }

QString GroupServerInfo::circleId(const QVariantMap &info) {
  return Value::text(info.value(QStringLiteral("ac")).toMap().value(QStringLiteral("ID")));
}

QHash<QString, QVariantMap> GroupServerInfo::byGroupId(const QVariantList &records) {
  QHash<QString, QVariantMap> out;
  for (const QVariant &v : records) {
    const QVariantMap info = v.toMap();
    const QString id = groupId(info);
    // Records without an id are left out, as they would all share the empty key.
    if (!id.isEmpty() && !out.contains(id)) out.insert(id, info);
  }
  return out;
}
