#pragma once
// The new-friends store "%@_newF" of the signed-in member: NewFriendEntry
// records (cruID, name, image, type, message, SUID), newest first, at most
// one per other member. type "2" waits for an answer, "1" accepted, "0"
// refused. Ids compare as texts.
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class NewFriendEntry {
 public:
  static QString storeKey();
  // The stored list; a missing or malformed value reads as empty.
  static QVariantList stored();
  static void store(const QVariantList &entries);

  // An entry from a member lookup's record: name yl3 as received (the store
  // names it "游客_<SUID>" when empty), image yl2 or "", the type and
  // message as given.
  static QVariantMap make(const QString &cruID, const QVariantMap &record, const QString &type,
                          const QString &message);
  // The message a request shows: "什么也没说" for none, an empty one or "!lunaro!".
  static QString requestMessage(const QString &message);

  static bool isWaiting(const QVariantList &entries, const QString &cruID);
  static qint64 waitingCount(const QVariantList &entries);
  // Puts the entry at the head, dropping any former entry of that member.
  static QVariantList withEntry(const QVariantList &entries, QVariantMap entry);
};
