#pragma once
// The member summary of the roster request, and the two requests the
// contacts pages send about members: the roster "mobile/InstantMessaging/
// GetImListByIMIDStr" {ids, phone} (a bare list of summaries) and the member
// lookup "API/GetUsersInfoByCRUID" {cruid}, both one-shot POSTs.
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>

class FriendSummary {
 public:
  // "%@" of the summary's cruID, "" when it is null or missing; ids compare as these texts.
  static QString cruID(const QVariantMap &summary);
  // A copy with every JSON null replaced by an empty text, as lists store them.
  static QVariantMap withNullsAsEmpty(const QVariantMap &summary);

  // ok is true only for a JSON list (its map elements, in reply order); a
  // transport failure or any other reply gives false, so callers keep what
  // they show.
  using RosterCompletion = std::function<void(const QVariantList &summaries, bool ok)>;
  static void fetchRoster(const QStringList &ids, RosterCompletion completion);
};

class MemberLookup {
 public:
  enum class Kind {
    Record,   // "Result" 1 with the member's record in "Data"
    Refused,  // an empty reply, or one without a member record
    Failed,   // no reply at all, or a reply that is not JSON
  };
  using Completion = std::function<void(Kind kind, const QVariantMap &record)>;
  static void lookUp(const QString &cruid, Completion completion);
};
