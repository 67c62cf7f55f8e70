/*
 * Keeps the new-friends list of the signed-in member in Preferences and answers questions about
 * it. Nothing is cached here: a change is read with stored(), built with withEntry() and written
 * back with store(). The list functions work on the list they are handed and return a new one, so
 * nothing is kept until store() runs.
 */
#include "NewFriendEntry.h"

#include "BlankText.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "Value.h"

QString NewFriendEntry::storeKey() { return SessionStore::memberId() + QStringLiteral("_newF"); }

QVariantList NewFriendEntry::stored() {
  const QVariant v = Preferences::standard().objectForKey(storeKey());
  if (!Value::isList(v)) return {};
  QVariantList out;
  // Elements that are not maps are left out, so one malformed element doesn't cost the member the
  // rest of the list.
  for (const QVariant &e : v.toList())
    if (Value::isMap(e)) out.append(e);
  return out;
}

void NewFriendEntry::store(const QVariantList &entries) { Preferences::standard().setObject(storeKey(), entries); }

QVariantMap NewFriendEntry::make(const QString &cruID, const QVariantMap &record, const QString &type,
                                 const QString &message) {
  // The store holds texts only: a missing or null field is "".
  return {{QStringLiteral("cruID"), cruID},
          {QStringLiteral("name"), Value::text(record.value(QStringLiteral("yl3")))},
          {QStringLiteral("image"), Value::text(record.value(QStringLiteral("yl2")))},
          {QStringLiteral("type"), type},
          {QStringLiteral("message"), message},
          {QStringLiteral("SUID"), Value::text(record.value(QStringLiteral("SUID")))}};
}

QString NewFriendEntry::requestMessage(const QString &message) {
  if (isBlankText(message) || message == QLatin1String("!lunaro!")) return QStringLiteral("什么也没说");
  return message;
}

bool NewFriendEntry::isWaiting(const QVariantList &entries, const QString &cruID) {
  for (const QVariant &e : entries) {
    const QVariantMap m = e.toMap();
    if (Value::text(m.value(QStringLiteral("cruID"))) == cruID && Value::longLongValue(m.value(QStringLiteral("type"))) == 2)
      return true;
  }
  return false;
}

qint64 NewFriendEntry::waitingCount(const QVariantList &entries) {
  qint64 n = 0;
  for (const QVariant &e : entries)
    if (Value::isMap(e) && Value::longLongValue(e.toMap().value(QStringLiteral("type"))) == 2) ++n;
  return n;
}

// The entry is taken by value because an empty name is filled in here: SUID "88" gives "游客_88".
// Leaving out the member's former entry also settles his request: when a "1" or "0" replaces a
// waiting "2", waitingCount() falls by one.
QVariantList NewFriendEntry::withEntry(const QVariantList &entries, QVariantMap entry) {
  const QString id = Value::text(entry.value(QStringLiteral("cruID")));
  QVariantList out;
  out.reserve(entries.size() + 1);
  if (Value::text(entry.value(QStringLiteral("name"))).isEmpty())
    entry.insert(QStringLiteral("name"), QStringLiteral("游客_") + Value::text(entry.value(QStringLiteral("SUID"))));
  out.append(entry);
  for (const QVariant &e : entries)
    if (Value::text(e.toMap().value(QStringLiteral("cruID"))) != id) out.append(e);
  return out;
}
