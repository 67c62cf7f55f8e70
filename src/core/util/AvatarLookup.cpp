/*
 * Shows the cached avatar at once, then fetches the record and shows its picture when the path
 * differs. The member and group lookups each build a key and a sending function and pass them to
 * avatarLookupAsk, which answers from a static table while the stored reply is fresh, joins a
 * request in flight, or sends a new one. The table has no lock, so asks and replies must run on
 * one thread.
 */
#include "AvatarLookup.h"

#include <QHash>
#include <QList>

#include "ApiHttpClient.h"
#include "GroupServerInfo.h"
#include "Clock.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "NSStringNow.h"
#include "NetWorkingManager.h"
#include "Preferences.h"
#include "Value.h"

namespace {
// One record lookup: its answer while fresh, or the callers waiting for it.
struct AvatarLookupEntry {
  QVariant reply;
  double answeredAt = 0;
  double freshFor = 0;  // 0: no answer kept
  // True from the send until the reply or failure; waiters holds callers only during that time.
  bool inFlight = false;
  QList<AvatarLookup::Answer> waiters;
};
QHash<QString, AvatarLookupEntry> &avatarLookupEntries() {
  static QHash<QString, AvatarLookupEntry> entries;
  return entries;
}
int avatarLookupRequests = 0;

// Sends `start` for `key` unless a fresh answer or a request in flight serves
// it; `finish(reply, ok, fresh)` hands the answer to every waiter.
using AvatarLookupFinish = std::function<void(const QVariant &reply, bool ok, double freshFor)>;
void avatarLookupAsk(const QString &key, const AvatarLookup::Answer &answer,
                     const std::function<void(AvatarLookupFinish)> &start) {
  auto &entries = avatarLookupEntries();
  const double now = Clock::instance().now();
  auto it = entries.find(key);
  // An answer taken at 1000 with freshFor 600 serves asks until just before 1600.
  if (it != entries.end() && it->freshFor > 0 && now - it->answeredAt < it->freshFor) {
    // Copied out of the table first, because the callback may ask again or clear the table and so
    // invalidate the iterator.
    const QVariant reply = it->reply;
    answer(reply);
    return;
  }
  if (it != entries.end() && it->inFlight) {
    it->waiters.append(answer);
    return;
  }
  // Old answers are swept only once the table holds more than 4096 entries. Entries in flight
  // stay, since their waiters still expect a reply.
  if (entries.size() > 4096)
    entries.removeIf([now](const auto &e) { return !e->inFlight && now - e->answeredAt >= e->freshFor; });
  // Looked up by key again, as the sweep may have invalidated the iterator.
  AvatarLookupEntry &entry = entries[key];
  // The entry is complete before start runs, so a finish called straight away already finds it in
  // flight with its waiter.
  entry.inFlight = true;
  entry.waiters = {answer};
  ++avatarLookupRequests;
  start([key](const QVariant &reply, bool ok, double freshFor) {
    auto &all = avatarLookupEntries();
    auto found = all.find(key);
    if (found == all.end() || !found->inFlight) return;  // forgotten meanwhile
    // The waiters leave the entry before they are called: one of them may ask again and change the
    // table, so the entry is not touched once the loop below begins.
    const QList<AvatarLookup::Answer> waiters = std::exchange(found->waiters, {});
    found->inFlight = false;
    if (!ok) {
      all.erase(found);  // a failure is not kept: the next ask tries again
      return;
    }
    found->reply = reply;
    found->answeredAt = Clock::instance().now();
    found->freshFor = freshFor;
    for (const AvatarLookup::Answer &w : waiters) w(reply);
  });
}
}  // namespace

void AvatarLookup::memberRecord(const QString &id, const Answer &answer) {
  const QString address = HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID");
  // The host is part of the key, so an answer from one host never serves another.
  avatarLookupAsk(address + QLatin1Char('\n') + id, answer, [address, id](AvatarLookupFinish finish) {
    NetWorkingManager::postWithURLString(
        address, QVariantMap{{QStringLiteral("cruid"), id}},
        [finish](const QVariant &reply) {
          // A reply whose "Data" is not a map still reaches the waiters, but is kept for 30
          // seconds instead of 600.
          const bool record = Value::isMap(reply.toMap().value(QStringLiteral("Data")));
          finish(reply, true, record ? kFreshSeconds : kRefusedFreshSeconds);
        },
        [finish](const WebError &) { finish({}, false, 0); });
  });
}

void AvatarLookup::groupRecord(const QString &id, const Answer &answer) {
  const QString suid = GroupServerInfo::askingMember();
  // The answer is the asking member's view of the group.
  avatarLookupAsk(GroupServerInfo::address() + QLatin1Char('\n') + id + QLatin1Char('\n') + suid, answer,
                  [id](AvatarLookupFinish finish) {
                    GroupServerInfo::post({id}, [finish](const QVariant &reply, bool replied) {
                      if (!replied) return finish({}, false, 0);
                      // Here "Data" is a list, and an empty one counts as no record.
                      const bool record = !reply.toMap().value(QStringLiteral("Data")).toList().isEmpty();
                      finish(reply, true, record ? kFreshSeconds : kRefusedFreshSeconds);
                    });
                  });
}

// Callers waiting for a request in flight are dropped with their entries and get no answer.
void AvatarLookup::forgetAnswers() { avatarLookupEntries().clear(); }

int AvatarLookup::requestsSent() { return avatarLookupRequests; }

QUrl AvatarLookup::pictureUrl(const QString &path) {
  return path.isEmpty() ? QUrl() : QUrl(HostConfig::apiHost() + path);
}

void AvatarLookup::member(const QString &id, const QImage &placeholder, bool needsResult,
                          const StillShows &stillShows, const Show &show) {
  // Compared with what this view shows: another view of the id may have
  // saved the same answer to the cache already.
  const QString shown = NSStringNow::imgURLForCRUID(id);
  show(pictureUrl(shown), placeholder);
  memberRecord(id, [id, shown, placeholder, needsResult, stillShows, show](const QVariant &reply) {
    if (!stillShows()) return;
    const QVariantMap envelope = reply.toMap();
    if (needsResult && Value::intValue(envelope.value(QStringLiteral("Result"))) != 1) return;
    const QVariant data = envelope.value(QStringLiteral("Data"));
    // A refused lookup (no record, no "yl2") keeps what is shown.
    if (!Value::isMap(data) || !data.toMap().contains(QStringLiteral("yl2"))) return;
    const QVariant path = data.toMap().value(QStringLiteral("yl2"));
    // A null path, unlike a missing key, replaces the shown picture with the "moren" image.
    if (Value::isNull(path)) {
      show(QUrl(), ui::Image::named(QStringLiteral("moren")));
      return;
    }
    const QString text = Value::str(path);
    // Two views show a.png and the server says b.png: the first reply saves and shows it; the
    // second finds it saved already, skips the save, but still shows it because its own view has
    // a.png.
    if (text == shown) return;
    if (text != NSStringNow::imgURLForCRUID(id)) NSStringNow::saveUserImgURL(text, id);
    show(pictureUrl(text), placeholder);
  });
}

void AvatarLookup::group(const QString &id, const QImage &placeholder, const StillShows &stillShows,
                         const Show &show) {
  const QString shown = NSStringNow::groupImgURLForCRUID(id);
  show(pictureUrl(shown), placeholder);
  groupRecord(id, [id, shown, placeholder, stillShows, show](const QVariant &reply) {
    if (!stillShows()) return;
    const QVariantList groups = reply.toMap().value(QStringLiteral("Data")).toList();
    if (groups.isEmpty()) return;  // no group: keep the cached picture
    const QVariantMap dc = groups.first().toMap().value(QStringLiteral("dc")).toMap();
    if (!dc.contains(QStringLiteral("Img"))) return;
    const QVariant img = dc.value(QStringLiteral("Img"));
    // A null "Img" becomes an empty path, so a group falls back to the caller's placeholder.
    const QString path = Value::isNull(img) ? QString() : Value::str(img);
    if (path == shown) return;
    if (path != NSStringNow::groupImgURLForCRUID(id)) NSStringNow::saveGroupImgURL(img, id);
    show(pictureUrl(path), placeholder);
  });
}
