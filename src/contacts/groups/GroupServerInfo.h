#pragma once
// The API host's record of a chat group ("API/GetQunListByIds"): "dc" the
// group's own record with its head picture "Img" (null for none), "ac" the
// circle whose chat group it is (null for none). One request carries every
// id asked for; records are matched to groups by "dc"."ID", never by place.
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class GroupServerInfo {
 public:
  // records: the "Data" list's records; hasData false when the reply has no
  // "Data" list (a transport failure too).
  using Completion = std::function<void(const QVariantList &records, bool hasData)>;
  // POST {qunIDs: the ids joined by ",", suid: the member's SUID}.
  static void fetch(const QStringList &groupIds, Completion completion);

  static QString groupId(const QVariantMap &info);
  // "dc"."Img" as text, "" when null or missing.
  static QString imagePath(const QVariantMap &info);
  static bool isCircleGroup(const QVariantMap &info);
  static QString circleId(const QVariantMap &info);
  // The records by group id (the first of each id).
  static QHash<QString, QVariantMap> byGroupId(const QVariantList &records);
};
