#pragma once
// The API host's record of a chat group ("API/GetQunListByIds"): "dc" the
// group's own record with its head picture "Img" (null for none), "ac" the
// circle whose chat group it is (null for none). One request carries every
// id asked for; the reply holds one record per id asked, in the order asked.
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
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
  // The same request with its whole reply, for callers that read "Result" or
  // keep the reply; replied false on a transport failure.
  using RawCompletion = std::function<void(const QVariant &reply, bool replied)>;
  static void post(const QStringList &groupIds, RawCompletion completion);
  // The request's address and the asking member's SUID (the answer is his view).
  static QString address();
  static QString askingMember();

  static QString groupId(const QVariantMap &info);
  // "dc"."Img" as text, "" when null or missing.
  static QString imagePath(const QVariantMap &info);
  static bool isCircleGroup(const QVariantMap &info);
  static QString circleId(const QVariantMap &info);
  // The records by group id (the first of each id).
  static QHash<QString, QVariantMap> byGroupId(const QVariantList &records);
};
