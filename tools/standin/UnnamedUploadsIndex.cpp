#include "UnnamedUploadsIndex.h"

#include <algorithm>

namespace unnameduploads {

std::optional<UploadIndex::Rank> UploadIndex::rankHeld(const QString &member) const {
  const auto holder = members_.constFind(member);
  if (holder == members_.constEnd() || holder->byAge.empty()) return std::nullopt;
  return Rank{holder->bytes, -holder->byAge.begin()->first.first, member};
}

void UploadIndex::rerank(const QString &member, const std::optional<Rank> &before) {
  if (before) ranks_.erase(*before);
  if (const std::optional<Rank> now = rankHeld(member)) ranks_.insert(*now);
  else members_.remove(member);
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

const HeldUpload &UploadIndex::entryOf(const std::tuple<double, QString, QString> &timed) const {
  const Holder &holder = *members_.constFind(std::get<1>(timed));
  return holder.byAge.at(holder.ageOf.value(std::get<2>(timed)));
}

QList<HeldUpload> UploadIndex::cameBy(double until) const {
  QList<HeldUpload> out;
  for (auto it = byTime_.begin(); it != byTime_.end() && std::get<0>(*it) <= until; ++it) out << entryOf(*it);
  return out;
}

QList<HeldUpload> UploadIndex::cameAfter(double after) const {
  QList<HeldUpload> out;
  for (auto it = byTime_.rbegin(); it != byTime_.rend() && std::get<0>(*it) > after; ++it) out << entryOf(*it);
  return out;
}

}  // namespace unnameduploads
