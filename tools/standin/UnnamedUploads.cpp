#include "UnnamedUploads.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QUuid>
#include <algorithm>
#include <mutex>

#include "Clock.h"
#include "StandinStore.h"
#include "SupplyKit.h"

namespace unnameduploads {

namespace {
const QString kUnnamed = QStringLiteral("unnamed_uploads");
constexpr qint64 kBlock = 4096;

QString folderOf(const StandinStore &store) { return QDir(store.dataDir()).filePath(QStringLiteral("uploads")); }

void removeFiles(const StandinStore &store, const QString &id) {
  const QDir dir(folderOf(store));
  QFile::remove(dir.filePath(id + QStringLiteral(".jpg")));
  QFile::remove(dir.filePath(id + QStringLiteral("_da.jpg")));
}

struct Held {
  QString member;
  QString id;
  double at = 0;
  qint64 bytes = 0;
};

// An entry as stored; one of an older host is the bare time, its size read
// from its files.
Held heldOf(const StandinStore &store, const QString &member, const QString &id, const QJsonValue &value) {
  if (value.isObject()) {
    const QJsonObject o = value.toObject();
    return {member, id, o.value(QStringLiteral("at")).toDouble(), qint64(o.value(QStringLiteral("bytes")).toDouble())};
  }
  const QDir dir(folderOf(store));
  const qint64 bytes = diskBytes(QFileInfo(dir.filePath(id + QStringLiteral(".jpg"))).size());
  return {member, id, value.toDouble(), bytes};
}

QJsonObject entryOf(double at, qint64 bytes) {
  return QJsonObject{{QStringLiteral("at"), at}, {QStringLiteral("bytes"), double(bytes)}};
}

// Takes these uploads out of the document, members left without any too.
void takeOut(QJsonObject &doc, const QList<Held> &gone) {
  for (const Held &h : gone) {
    QJsonObject mine = doc.value(h.member).toObject();
    mine.remove(h.id);
    if (mine.isEmpty()) doc.remove(h.member);
    else doc.insert(h.member, mine);
  }
}

QStringList idsOf(const QStringList &entries) {
  QStringList ids;
  for (const QString &entry : entries) {
    const QString id = idOf(entry);
    if (!id.isEmpty() && !ids.contains(id)) ids << id;
  }
  return ids;
}

// Every upload id a record names: letters (drafts, sent and received) and
// supply posts. Avatars, circle and post pictures are stored by their own
// routes, never as uploads.
QSet<QString> namedUploads(const StandinStore &store) {
  QSet<QString> named;
  const auto add = [&](const QString &field) {
    for (const QString &id : idsOf(field.split(QLatin1Char(',')))) named.insert(id);
  };
  for (const QJsonValue &letter : store.document(QStringLiteral("letters")).value(QStringLiteral("items")).toObject())
    add(letter.toObject().value(QStringLiteral("Image")).toString());
  for (const QJsonValue &post : store.document(supplykit::kSupplyDocument).value(QStringLiteral("posts")).toArray())
    add(post.toObject().value(QStringLiteral("Img")).toString());
  return named;
}

// Whether records of the member (his letters, his supply posts) name every
// one of these ids.
bool namedByMember(const StandinStore &store, const QString &member, const QStringList &ids) {
  QSet<QString> named;
  const auto add = [&](const QJsonObject &record, const char *field) {
    if (record.value(QStringLiteral("CRUID")).toVariant().toString() != member) return;
    for (const QString &id : idsOf(record.value(QLatin1String(field)).toString().split(QLatin1Char(','))))
      named.insert(id);
  };
  for (const QJsonValue &letter : store.document(QStringLiteral("letters")).value(QStringLiteral("items")).toObject())
    add(letter.toObject(), "Image");
  for (const QJsonValue &post : store.document(supplykit::kSupplyDocument).value(QStringLiteral("posts")).toArray())
    add(post.toObject(), "Img");
  return std::all_of(ids.begin(), ids.end(), [&](const QString &id) { return named.contains(id); });
}

std::mutex boundsMutex;
Bounds &boundsInForce() {
  static Bounds inForce;
  return inForce;
}
}  // namespace

Bounds bounds() {
  std::lock_guard<std::mutex> lock(boundsMutex);
  return boundsInForce();
}

void setBounds(const Bounds &bounds) {
  std::lock_guard<std::mutex> lock(boundsMutex);
  boundsInForce() = bounds;
}

QString idOf(const QString &entry) {
  static const QRegularExpression made(QStringLiteral("^uploads/([A-Za-z0-9]{32})\\.jpg(?:#[0-9]{1,5}#[0-9]{1,5})?\\z"));
  return made.match(entry.trimmed()).captured(1);
}

qint64 diskBytes(qint64 jpegBytes) { return 2 * ((std::max<qint64>(jpegBytes, 1) + kBlock - 1) / kBlock) * kBlock; }

std::optional<QStringList> reserve(StandinStore &store, const QString &member, const QList<qint64> &bytes) {
  const Bounds bound = bounds();
  qint64 need = 0;
  for (qint64 b : bytes) need += b;
  if (bytes.isEmpty() || bytes.size() > bound.perMember || need > bound.bytesPerMember || need > bound.bytesInAll)
    return std::nullopt;
  QStringList ids;
  for (qsizetype i = 0; i < bytes.size(); ++i) ids << QUuid::createUuid().toString(QUuid::Id128);
  const double now = Clock::instance().now();
  QList<Held> gone;
  const bool stored = store.update(kUnnamed, [&](QJsonObject &doc) {
    gone.clear();
    QList<Held> all;
    for (auto m = doc.begin(); m != doc.end(); ++m) {
      const QJsonObject held = m.value().toObject();
      for (auto u = held.begin(); u != held.end(); ++u) all << heldOf(store, m.key(), u.key(), u.value());
    }
    std::sort(all.begin(), all.end(), [](const Held &a, const Held &b) { return a.at != b.at ? a.at < b.at : a.id < b.id; });
    qint64 total = 0, mine = 0;
    qsizetype count = 0;
    for (const Held &h : all) {
      total += h.bytes;
      if (h.member != member) continue;
      mine += h.bytes;
      ++count;
    }
    // The member's own oldest make room for his bounds, then anyone's oldest
    // for the host's: whoever has held an upload unnamed longest.
    QSet<QString> going;
    for (const Held &h : all) {
      if (count + bytes.size() <= bound.perMember && mine + need <= bound.bytesPerMember) break;
      if (h.member != member) continue;
      gone << h;
      going.insert(h.id);
      --count;
      mine -= h.bytes;
      total -= h.bytes;
    }
    for (const Held &h : all) {
      if (total + need <= bound.bytesInAll) break;
      if (going.contains(h.id)) continue;
      gone << h;
      going.insert(h.id);
      total -= h.bytes;
    }
    takeOut(doc, gone);
    QJsonObject held = doc.value(member).toObject();
    for (qsizetype i = 0; i < ids.size(); ++i) held.insert(ids.at(i), entryOf(now, bytes.at(i)));
    doc.insert(member, held);
    return true;
  });
  // Not written: nothing went, and the writer finds its ids not reserved.
  if (!stored) return ids;
  // A record never names an unnamed upload: claiming takes it out first.
  for (const Held &h : gone) removeFiles(store, h.id);
  return ids;
}

bool stillReserved(const StandinStore &store, const QString &member, const QStringList &ids) {
  const QJsonObject mine = store.document(kUnnamed).value(member).toObject();
  return std::all_of(ids.begin(), ids.end(), [&](const QString &id) { return mine.contains(id); });
}

std::optional<Claimed> claim(StandinStore &store, const QString &member, const QStringList &entries,
                             const QStringList &heldAlready) {
  const QStringList kept = idsOf(heldAlready);
  QStringList wanted;
  for (const QString &entry : entries) {
    if (entry.trimmed().isEmpty()) continue;
    const QString id = idOf(entry);
    // Only names the host made can be held; the routes refuse any other first.
    if (id.isEmpty()) return std::nullopt;
    if (!kept.contains(id) && !wanted.contains(id)) wanted << id;
  }
  const QDir dir(folderOf(store));
  for (const QString &id : wanted)
    if (!QFile::exists(dir.filePath(id + QStringLiteral(".jpg")))) return std::nullopt;
  if (wanted.isEmpty()) return Claimed{};
  // Those another record of his names already stay as they are; the rest are
  // taken out whole or not at all, so the sweep never removes one a record is
  // about to name.
  const QJsonObject unnamed = store.document(kUnnamed).value(member).toObject();
  QStringList others;
  for (const QString &id : wanted)
    if (!unnamed.contains(id)) others << id;
  if (!others.isEmpty() && !namedByMember(store, member, others)) return std::nullopt;
  wanted.removeIf([&](const QString &id) { return others.contains(id); });
  Claimed claimed;
  if (wanted.isEmpty()) return claimed;
  const bool taken = store.update(kUnnamed, [&](QJsonObject &doc) {
    QJsonObject mine = doc.value(member).toObject();
    claimed.held = QJsonObject();
    for (const QString &id : wanted) {
      if (!mine.contains(id)) return false;
      claimed.held.insert(id, mine.take(id));
    }
    if (mine.isEmpty()) doc.remove(member);
    else doc.insert(member, mine);
    return true;
  });
  if (!taken) return std::nullopt;
  for (const QString &id : wanted) claimed.entries << QStringLiteral("uploads/%1.jpg").arg(id);
  return claimed;
}

void unclaim(StandinStore &store, const QString &member, const Claimed &claimed) {
  if (claimed.held.isEmpty()) return;
  store.update(kUnnamed, [&](QJsonObject &doc) {
    QJsonObject mine = doc.value(member).toObject();
    for (auto it = claimed.held.begin(); it != claimed.held.end(); ++it) mine.insert(it.key(), it.value());
    doc.insert(member, mine);
    return true;
  });
}

void release(StandinStore &store, const QString &member, const QStringList &entries) {
  const QStringList ids = idsOf(entries);
  if (ids.isEmpty()) return;
  const QJsonObject before = store.document(kUnnamed).value(member).toObject();
  if (std::none_of(ids.begin(), ids.end(), [&](const QString &id) { return before.contains(id); })) return;
  QList<Held> gone;
  store.update(kUnnamed, [&](QJsonObject &doc) {
    gone.clear();
    const QJsonObject mine = doc.value(member).toObject();
    for (const QString &id : ids)
      if (mine.contains(id)) gone << Held{member, id, 0, 0};
    takeOut(doc, gone);
    return !gone.isEmpty();
  });
  for (const Held &h : gone) removeFiles(store, h.id);
}

void dropUnnamed(StandinStore &store, const QStringList &entries) {
  // Only a name this host hands out, inside its own folder.
  const QStringList ids = idsOf(entries);
  if (ids.isEmpty()) return;
  const QSet<QString> named = namedUploads(store);
  for (const QString &id : ids)
    if (!named.contains(id)) removeFiles(store, id);
}

void sweep(StandinStore &store) {
  const double now = Clock::instance().now();
  QList<Held> expired, ahead;
  const QJsonObject doc = store.document(kUnnamed);
  for (auto m = doc.begin(); m != doc.end(); ++m) {
    const QJsonObject held = m.value().toObject();
    for (auto u = held.begin(); u != held.end(); ++u) {
      const Held h = heldOf(store, m.key(), u.key(), u.value());
      if (h.at > now) ahead << h;
      else if (now - h.at >= kKeepSeconds) expired << h;
    }
  }
  if (expired.isEmpty() && ahead.isEmpty()) return;
  QList<Held> gone;
  store.update(kUnnamed, [&](QJsonObject &all) {
    gone.clear();
    for (const Held &h : expired)
      if (all.value(h.member).toObject().contains(h.id)) gone << h;
    takeOut(all, gone);
    // Stamped later than now: the clock was set back since it came. It is
    // fresh, and its hour counts from now.
    for (const Held &h : ahead) {
      QJsonObject mine = all.value(h.member).toObject();
      if (!mine.contains(h.id)) continue;
      mine.insert(h.id, entryOf(now, h.bytes));
      all.insert(h.member, mine);
    }
    return true;
  });
  if (gone.isEmpty()) return;
  // A record that names an upload keeps it, whether or not it was claimed
  // (an older host claimed after storing the record).
  const QSet<QString> named = namedUploads(store);
  for (const Held &h : gone)
    if (!named.contains(h.id)) removeFiles(store, h.id);
}

}  // namespace unnameduploads
