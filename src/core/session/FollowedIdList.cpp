/*
 * Keeps the ids of followed members as one list in the preferences and sends follow changes to the
 * server. Every change reads the list through ids(), alters the copy and writes it back whole with
 * followStore. sendFollow touches the list only once the server has confirmed.
 */
#include "FollowedIdList.h"

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "Value.h"
#include "WebError.h"
#include "WebResponse.h"

namespace {
void followStore(const QStringList &ids) {
  QVariantList list;
  for (const QString &id : ids) list.append(id);
  Preferences::standard().setObject(FollowedIdList::kKey, list);
}
}  // namespace

// Cleans while reading: a stored "7", "", "7", "9" comes back as "7", "9", in first-seen order.
// Anything but a list counts as empty.
QStringList FollowedIdList::ids() {
  const QVariant v = Preferences::standard().objectForKey(kKey);
  QStringList out;
  if (!Value::isList(v)) return out;
  for (const QVariant &id : v.toList()) {
    const QString text = Value::text(id);
    if (!text.isEmpty() && !out.contains(text)) out.append(text);
  }
  return out;
}

void FollowedIdList::add(const QString &id) {
  QStringList list = ids();
  if (id.isEmpty() || list.contains(id)) return;
  list.append(id);
  followStore(list);
}

void FollowedIdList::remove(const QString &id) {
  QStringList list = ids();
  if (list.removeAll(id) > 0) followStore(list);
}

// Stores an empty list and leaves the key in place.
void FollowedIdList::clear() { followStore({}); }

bool FollowedIdList::contains(const QString &id) { return ids().contains(id); }

// The local list can only add to the answer: after remove(), a `relation` of 2 or 3 still counts
// as followed, while 1 or a missing value does not.
bool FollowedIdList::isFollowed(const QString &authorId, const QVariant &relation) {
  if (contains(authorId)) return true;
  if (Value::isMissing(relation) || Value::isNull(relation)) return false;
  const qint64 r = Value::longLongValue(relation);
  return r == 2 || r == 3;
}

void FollowedIdList::sendFollow(const QString &otherId, bool follow, Completion completion) {
  const QVariantMap params{{QStringLiteral("cruid"), Value::str(SessionStore::userInfoRecord().value(QStringLiteral("cruID")))},
                           {QStringLiteral("b_cruid"), otherId},
                           {QStringLiteral("type"), follow ? QStringLiteral("1") : QStringLiteral("2")}};
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/ActioncloselyUser"), params,
      [otherId, follow, completion](const QVariant &reply, const WebResponse &, const WebError &) {
        // The HTTP status is not looked at; a reply that says success is one.
        const bool ok = Value::isMap(reply) && Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) >= 1;
        // The list changes before `completion` runs, so the callback already sees the new state.
        // On failure it stays as it was and `completion` gets false.
        if (ok) {
          if (follow) add(otherId);
          else remove(otherId);
        }
        if (completion) completion(ok);
      });
}
