/*
 * Asks the API host for the records of several chat groups at once and reads single values out of
 * them. fetch() filters the reply down to maps and hands them to its completion; the static
 * readers then take such a record and cope with a missing "dc" or "ac" part.
 */
#include "GroupServerInfo.h"

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "SessionStore.h"
#include "Value.h"

void GroupServerInfo::fetch(const QStringList &groupIds, Completion completion) {
  const QVariantMap parameters{
      {QStringLiteral("qunIDs"), groupIds.join(QLatin1Char(','))},
      {QStringLiteral("suid"), Value::text(SessionStore::userInfoRecord().value(QStringLiteral("SUID")))}};
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/GetQunListByIds"), parameters,
      [completion](const QVariant &reply, const WebResponse &, const WebError &error) {
        // A reply that is not a map turns into an empty one here, so "Data" is missing and the
        // call ends with hasData false. An empty list still counts as data.
        const QVariant data = reply.toMap().value(QStringLiteral("Data"));
        if (error.isError() || !Value::isList(data)) return completion({}, false);
        QVariantList records;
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

// Ids 7, 9, 7 give two entries, with 7 keeping its first record; records without an id are left
// out.
QHash<QString, QVariantMap> GroupServerInfo::byGroupId(const QVariantList &records) {
  QHash<QString, QVariantMap> out;
  for (const QVariant &v : records) {
    const QVariantMap info = v.toMap();
    const QString id = groupId(info);
    if (!id.isEmpty() && !out.contains(id)) out.insert(id, info);
  }
  return out;
}
