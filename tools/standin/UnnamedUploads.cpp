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
#include "UnnamedUploadsIndex.h"

namespace unnameduploads {

namespace {
const QString kUnnamed = QStringLiteral("unnamed_uploads");
const QString kAttachmentFolder = QStringLiteral("im-files");
constexpr qint64 kBlock = 4096;
constexpr double kLetGoEverySeconds = 60;

QString folderOf(const StandinStore &store) { return QDir(store.dataDir()).filePath(QStringLiteral("uploads")); }

// The messaging host's remover, held while it runs: the host does not go
// while its store is asked.
struct AttachmentRemover {
  std::mutex mutex;
  RemoveAttachment remove;
};

void removeFiles(StandinStore &store, const HeldUpload &upload) {
  if (upload.place == Place::Attachments) {
    const QString path = QDir(attachmentFolder(store)).filePath(upload.id);
    AttachmentRemover &remover = store.companion<AttachmentRemover>();
    std::lock_guard<std::mutex> lock(remover.mutex);
    if (remover.remove) remover.remove(path);
    else QFile::remove(path);
    return;
  }
  const QDir dir(folderOf(store));
  QFile::remove(dir.filePath(upload.id + QStringLiteral(".jpg")));
  QFile::remove(dir.filePath(upload.id + QStringLiteral("_da.jpg")));
}

// An entry as stored; one of an older host is the bare time, its size read
// from its files.
HeldUpload heldOf(const StandinStore &store, const QString &member, const QString &id, const QJsonValue &value) {
  if (value.isObject()) {
    const QJsonObject o = value.toObject();
    const Place place =
        o.value(QStringLiteral("folder")).toString() == kAttachmentFolder ? Place::Attachments : Place::Pictures;
    return {member, id, o.value(QStringLiteral("at")).toDouble(), qint64(o.value(QStringLiteral("bytes")).toDouble()),
            place};
  }
  const QDir dir(folderOf(store));
  const qint64 bytes = diskBytes(QFileInfo(dir.filePath(id + QStringLiteral(".jpg"))).size());
  return {member, id, value.toDouble(), bytes};
}

QJsonObject entryOf(double at, qint64 bytes, Place place) {
  QJsonObject entry{{QStringLiteral("at"), at}, {QStringLiteral("bytes"), double(bytes)}};
  if (place == Place::Attachments) entry.insert(QStringLiteral("folder"), kAttachmentFolder);
  return entry;
}

// The member's unnamed uploads of these ids leave, their files with them
// unless `keepFiles`.
void releaseIds(StandinStore &store, const QString &member, const QStringList &ids, bool keepFiles = false);

// Takes these uploads out of the document, members left without any too.
void takeOut(QJsonObject &doc, const QList<HeldUpload> &gone) {
  QHash<QString, QJsonObject> changed;
  for (const HeldUpload &h : gone) {
    if (!changed.contains(h.member)) changed.insert(h.member, doc.value(h.member).toObject());
    changed[h.member].remove(h.id);
  }
  for (auto it = changed.begin(); it != changed.end(); ++it) {
    if (it.value().isEmpty()) doc.remove(it.key());
    else doc.insert(it.key(), it.value());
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

// The store's index of its unnamed uploads, locked, and read from the
// document at its first use.
class LockedIndex {
 public:
  explicit LockedIndex(StandinStore &store) : index_(store.companion<UploadIndex>()), lock_(index_.mutex) {
    if (index_.loaded) return;
    const QJsonObject doc = store.document(kUnnamed);
    for (auto m = doc.begin(); m != doc.end(); ++m) {
      const QJsonObject held = m.value().toObject();
      for (auto u = held.begin(); u != held.end(); ++u) index_.add(heldOf(store, m.key(), u.key(), u.value()));
    }
    index_.loaded = true;
  }
  UploadIndex *operator->() { return &index_; }

 private:
  UploadIndex &index_;
  std::lock_guard<std::mutex> lock_;
};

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

qint64 fileBytes(qint64 bytes) { return (std::max<qint64>(bytes, 1) + kBlock - 1) / kBlock * kBlock; }

qint64 diskBytes(qint64 jpegBytes) { return 2 * fileBytes(jpegBytes); }

QString attachmentFolder(const StandinStore &store) { return QDir(store.dataDir()).filePath(kAttachmentFolder); }

void setAttachmentRemover(StandinStore &store, RemoveAttachment remove) {
  AttachmentRemover &remover = store.companion<AttachmentRemover>();
  std::lock_guard<std::mutex> lock(remover.mutex);
  remover.remove = std::move(remove);
}

std::optional<QStringList> reserve(StandinStore &store, const QString &member, const QList<qint64> &bytes,
                                   Place place) {
  const Bounds bound = bounds();
  qint64 need = 0;
  for (qint64 b : bytes) need += b;
  if (bytes.isEmpty() || bytes.size() > bound.perMember || need > bound.bytesPerMember || need > bound.bytesInAll)
    return std::nullopt;
  QStringList ids;
  // 32 hex digits: a name either host takes.
  for (qsizetype i = 0; i < bytes.size(); ++i) ids << QUuid::createUuid().toString(QUuid::Id128);
  const double now = Clock::instance().now();
  QList<HeldUpload> gone;
  {
    LockedIndex index(store);
    // What goes leaves the index now and comes back if nothing is stored.
    const auto undo = [&] {
      for (const HeldUpload &h : gone) index->add(h);
    };
    // The member's own oldest make room for his own bounds.
    while (index->countOf(member) + bytes.size() > bound.perMember || index->bytesOf(member) + need > bound.bytesPerMember)
      gone << *index->take(member, index->oldestOf(member)->id);
    // At the host's bound, of those holding uploads beyond their floor, the
    // one holding the most gives way, his oldest first (of two holding alike,
    // the one holding longer). The uploader counts with what he brings. So a
    // member's floor is his however many accounts hold their share beside
    // him: they pay for it, the biggest first. Only when every upload held is
    // in its member's floor do the floors pay, the biggest holder's first.
    const int coming = int(bytes.size());
    while (index->total() + need > bound.bytesInAll) {
      const bool mine = index->beyondFloor(member, coming, now);
      QString other = index->highestBeyondFloorBut(member, now);
      const bool floorsPay = other.isEmpty() && !mine;
      if (floorsPay) other = index->highestBut(member);
      const bool his = (mine || floorsPay) &&
                       (other.isEmpty() || index->rankOf(other, 0, now) < index->rankOf(member, need, now));
      const std::optional<HeldUpload> oldest = index->oldestOf(his ? member : other);
      // Only what he brings is left above his share: it does not fit.
      if (!oldest) {
        undo();
        return std::nullopt;
      }
      gone << *index->take(oldest->member, oldest->id);
    }
    const bool stored = store.update(kUnnamed, [&](QJsonObject &doc) {
      takeOut(doc, gone);
      QJsonObject held = doc.value(member).toObject();
      for (qsizetype i = 0; i < ids.size(); ++i) held.insert(ids.at(i), entryOf(now, bytes.at(i), place));
      doc.insert(member, held);
      return true;
    });
    // Not written: nothing went, and the writer finds its ids not reserved.
    if (!stored) {
      undo();
      return ids;
    }
    for (qsizetype i = 0; i < ids.size(); ++i) index->add({member, ids.at(i), now, bytes.at(i), place});
  }
  // A record never names an unnamed picture: claiming takes it out first. A
  // message naming an attachment keeps it: the messaging host says so.
  for (const HeldUpload &h : gone) removeFiles(store, h);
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
  LockedIndex index(store);
  // Those another record of his names already stay as they are; the rest are
  // taken out whole or not at all, so the sweep never removes one a record is
  // about to name.
  QStringList others;
  for (const QString &id : wanted)
    if (!index->holds(member, id)) others << id;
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
  for (const QString &id : wanted) {
    index->take(member, id);
    claimed.entries << QStringLiteral("uploads/%1.jpg").arg(id);
  }
  return claimed;
}

void unclaim(StandinStore &store, const QString &member, const Claimed &claimed) {
  if (claimed.held.isEmpty()) return;
  LockedIndex index(store);
  const bool stored = store.update(kUnnamed, [&](QJsonObject &doc) {
    QJsonObject mine = doc.value(member).toObject();
    for (auto it = claimed.held.begin(); it != claimed.held.end(); ++it) mine.insert(it.key(), it.value());
    doc.insert(member, mine);
    return true;
  });
  if (!stored) return;
  for (auto it = claimed.held.begin(); it != claimed.held.end(); ++it)
    index->add(heldOf(store, member, it.key(), it.value()));
}

void release(StandinStore &store, const QString &member, const QStringList &entries) {
  releaseIds(store, member, idsOf(entries));
}

void releaseAttachments(StandinStore &store, const QString &member, const QStringList &names) {
  releaseIds(store, member, names);
}

void forgetNamedAttachments(StandinStore &store, const QString &member, const QStringList &names) {
  releaseIds(store, member, names, true);
}

namespace {
void releaseIds(StandinStore &store, const QString &member, const QStringList &ids, bool keepFiles) {
  if (ids.isEmpty()) return;
  QList<HeldUpload> gone;
  {
    LockedIndex index(store);
    for (const QString &id : ids)
      if (index->holds(member, id)) gone << HeldUpload{member, id};
    if (gone.isEmpty()) return;
    if (!store.update(kUnnamed, [&](QJsonObject &doc) {
          takeOut(doc, gone);
          return true;
        }))
      return;
    for (HeldUpload &h : gone) h = *index->take(member, h.id);
  }
  if (keepFiles) return;
  for (const HeldUpload &h : gone) removeFiles(store, h);
}
}  // namespace

qint64 Claimed::bytes() const {
  qint64 all = 0;
  for (const QJsonValue &v : held) all += qint64(v.toObject().value(QStringLiteral("bytes")).toDouble());
  return all;
}

std::pair<int, qint64> dropUnnamed(StandinStore &store, const QStringList &entries) {
  // Only a name this host hands out, inside its own folder.
  const QStringList ids = idsOf(entries);
  if (ids.isEmpty()) return {0, 0};
  const QSet<QString> named = namedUploads(store);
  int count = 0;
  qint64 bytes = 0;
  const QDir dir(folderOf(store));
  for (const QString &id : ids) {
    if (named.contains(id)) continue;
    const QFileInfo picture(dir.filePath(id + QStringLiteral(".jpg")));
    if (!picture.exists()) continue;
    ++count;
    bytes += diskBytes(picture.size());
    removeFiles(store, HeldUpload{QString(), id});
  }
  return {count, bytes};
}

void sweep(StandinStore &store) {
  const double now = Clock::instance().now();
  QList<HeldUpload> expired;
  {
    LockedIndex index(store);
    // Both ends of the uploads by age: what came an hour ago or more, and
    // what is stamped later than now (the clock was set back since it came:
    // it is fresh, and its hour counts from now). Uploads go at most once a
    // minute, as each time costs a look through the records that may name
    // them.
    const std::optional<double> last = index->lastLetGo;
    if (!last || now < *last || now - *last >= kLetGoEverySeconds) expired = index->cameBy(now - kKeepSeconds);
    const QList<HeldUpload> ahead = index->cameAfter(now);
    if (expired.isEmpty() && ahead.isEmpty()) return;
    const bool stored = store.update(kUnnamed, [&](QJsonObject &all) {
      takeOut(all, expired);
      for (const HeldUpload &h : ahead) {
        QJsonObject mine = all.value(h.member).toObject();
        mine.insert(h.id, entryOf(now, h.bytes, h.place));
        all.insert(h.member, mine);
      }
      return true;
    });
    if (!stored) return;
    for (const HeldUpload &h : expired) index->take(h.member, h.id);
    for (HeldUpload h : ahead) {
      index->take(h.member, h.id);
      h.at = now;
      index->add(h);
    }
    if (!expired.isEmpty()) index->lastLetGo = now;
  }
  // The messaging host keeps an attachment a message names.
  for (const HeldUpload &h : expired)
    if (h.place == Place::Attachments) removeFiles(store, h);
  expired.removeIf([](const HeldUpload &h) { return h.place == Place::Attachments; });
  if (expired.isEmpty()) return;
  // A record that names a picture keeps it, whether or not it was claimed
  // (an older host claimed after storing the record).
  const QSet<QString> named = namedUploads(store);
  for (const HeldUpload &h : expired)
    if (!named.contains(h.id)) removeFiles(store, h);
}

}  // namespace unnameduploads
