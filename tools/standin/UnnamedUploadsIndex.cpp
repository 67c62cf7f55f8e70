/*
 * Keeps several sorted views of the same uploads in step: by age within each member, by rank
 * across members and by time across everyone. Uploads enter through add and leave through take;
 * both read the member's rank first, change his holder, the timeline and the total, then pass the
 * old rank to rerank, which refiles him. The queries read these views, though
 * highestBeyondFloorBut also moves members between the young and beyond-floor sets. Nothing here
 * locks the mutex, so callers must hold it.
 */
#include "UnnamedUploadsIndex.h"

#include <algorithm>

namespace unnameduploads {

// With equal bytes the older upload ranks higher: an oldest time of 100 gives -100, which sorts
// above -200.
std::optional<UploadIndex::Rank> UploadIndex::rankHeld(const QString &member) const {
  const auto holder = members_.constFind(member);
  if (holder == members_.constEnd() || holder->byAge.empty()) return std::nullopt;
  return Rank{holder->bytes, -holder->byAge.begin()->first.first, member};
}

// The old rank must be taken before bytes or the oldest upload change, since the sets erase by
// value and a later one would leave a stale entry behind.
void UploadIndex::rerank(const QString &member, const std::optional<Rank> &before) {
  if (before) {
    ranks_.erase(*before);
    beyondFloor_.erase(*before);
  }
  const auto holder = members_.find(member);
  if (holder == members_.end()) return;
  // Erased by the remembered time, because the holder's oldest upload may already be a different
  // one.
  if (holder->youngSince) young_.erase({*holder->youngSince, member});
  holder->youngSince.reset();
  const std::optional<Rank> now = rankHeld(member);
  if (!now) {
    members_.remove(member);
    return;
  }
  ranks_.insert(*now);
  // One holding a floor's count or less waits until his oldest is past the
  // floor's time (promoted when asked, see highestBeyondFloorBut).
  if (holder->byAge.size() > size_t(kFloorUploads)) beyondFloor_.insert(*now);
  else makeYoung(member, *holder);
}

void UploadIndex::makeYoung(const QString &member, Holder &holder) {
  const double since = holder.byAge.begin()->first.first;
  holder.youngSince = since;
  young_.emplace(since, member);
}

// Nine held and one coming make ten, so the oldest is beyond at once; with none coming, an oldest
// stamped 1000 is beyond from 1600 on.
bool UploadIndex::beyond(const Holder &holder, int coming, double now) {
  return !holder.byAge.empty() && (holder.byAge.size() + size_t(std::max(coming, 0)) > size_t(kFloorUploads) ||
                                   holder.byAge.begin()->first.first <= now - kFloorSeconds);
}

void UploadIndex::add(const HeldUpload &upload) {
  // One id once: an entry given back twice counts once.
  take(upload.member, upload.id);
  const std::optional<Rank> before = rankHeld(upload.member);
  Holder &holder = members_[upload.member];
  holder.bytes += upload.bytes;
  const Age age{upload.at, ++added_};
  holder.byAge.emplace(age, upload);
  holder.ageOf.insert(upload.id, age);
  byTime_.emplace(upload.at, upload.member, upload.id);
  total_ += upload.bytes;
  rerank(upload.member, before);
}

std::optional<HeldUpload> UploadIndex::take(const QString &member, const QString &id) {
  const auto holder = members_.find(member);
  if (holder == members_.end() || !holder->ageOf.contains(id)) return std::nullopt;
  const std::optional<Rank> before = rankHeld(member);
  const auto node = holder->byAge.find(holder->ageOf.take(id));
  // Copied out before the erase frees the node; rerank may then remove the whole holder.
  HeldUpload upload = node->second;
  holder->byAge.erase(node);
  holder->bytes -= upload.bytes;
  byTime_.erase({upload.at, member, id});
  total_ -= upload.bytes;
  rerank(member, before);
  return upload;
}

bool UploadIndex::holds(const QString &member, const QString &id) const {
  const auto holder = members_.constFind(member);
  return holder != members_.constEnd() && holder->ageOf.contains(id);
}

qint64 UploadIndex::bytesOf(const QString &member) const {
  const auto holder = members_.constFind(member);
  return holder == members_.constEnd() ? 0 : holder->bytes;
}

int UploadIndex::countOf(const QString &member) const {
  const auto holder = members_.constFind(member);
  return holder == members_.constEnd() ? 0 : int(holder->byAge.size());
}

std::optional<HeldUpload> UploadIndex::oldestOf(const QString &member) const {
  const auto holder = members_.constFind(member);
  if (holder == members_.constEnd() || holder->byAge.empty()) return std::nullopt;
  return holder->byAge.begin()->second;
}

// The older of the two times counts: oldest at 100 and now 500 give -100, while an upload stamped
// after now counts as now.
UploadIndex::Rank UploadIndex::rankOf(const QString &member, qint64 more, double now) const {
  const std::optional<Rank> held = rankHeld(member);
  if (!held) return Rank{more, -now, member};
  return Rank{std::get<0>(*held) + more, std::max(std::get<1>(*held), -now), member};
}

QString UploadIndex::highestBut(const QString &except) const {
  for (auto it = ranks_.rbegin(); it != ranks_.rend(); ++it)
    if (std::get<2>(*it) != except) return std::get<2>(*it);
  return QString();
}

bool UploadIndex::beyondFloor(const QString &member, int coming, double now) const {
  const auto holder = members_.constFind(member);
  return holder != members_.constEnd() && beyond(*holder, coming, now);
}

QString UploadIndex::highestBeyondFloorBut(const QString &except, double now) {
  // Those whose oldest is past the floor's time join; each once a change.
  while (!young_.empty() && young_.begin()->first <= now - kFloorSeconds) {
    // Copied because the erase below destroys the set's own string.
    const QString member = young_.begin()->second;
    young_.erase(young_.begin());
    Holder &holder = members_[member];
    holder.youngSince.reset();
    beyondFloor_.insert(*rankHeld(member));
  }
  // Walks from the highest rank down; erase returns the following position, so the next decrement
  // lands on the next lower rank. The excepted member is passed over but stays in the set.
  for (auto it = beyondFloor_.end(); it != beyondFloor_.begin();) {
    --it;
    const QString member = std::get<2>(*it);
    Holder &holder = members_[member];
    if (beyond(holder, 0, now)) {
      if (member != except) return member;
      continue;
    }
    // Young again, the clock set back since: he waits once more.
    it = beyondFloor_.erase(it);
    makeYoung(member, holder);
  }
  return QString();
}

// Relies on every timeline entry having its holder and id; a missing member is not checked for.
const HeldUpload &UploadIndex::entryOf(const std::tuple<double, QString, QString> &timed) const {
  const Holder &holder = *members_.constFind(std::get<1>(timed));
  return holder.byAge.at(holder.ageOf.value(std::get<2>(timed)));
}

// Oldest first and copied, so the caller can take uploads while going through the list.
QList<HeldUpload> UploadIndex::cameBy(double until) const {
  QList<HeldUpload> out;
  for (auto it = byTime_.begin(); it != byTime_.end() && std::get<0>(*it) <= until; ++it) out << entryOf(*it);
  return out;
}

// Newest first, and strict: an upload stamped exactly at the limit belongs to cameBy instead.
QList<HeldUpload> UploadIndex::cameAfter(double after) const {
  QList<HeldUpload> out;
  for (auto it = byTime_.rbegin(); it != byTime_.rend() && std::get<0>(*it) > after; ++it) out << entryOf(*it);
  return out;
}

}  // namespace unnameduploads
