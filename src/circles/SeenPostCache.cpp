#include "SeenPostCache.h"

#include <QHash>
#include <QPair>

#include "Preferences.h"
#include "SessionStore.h"
#include "Value.h"

namespace {

const QString kSeenId = QStringLiteral("ID");
const QString kSeenPl = QStringLiteral("pl");
const QString kSeenZan = QStringLiteral("zan");

// A post id as the cache matches it; none for an entry without an id.
bool seenIdOf(const QVariantMap &record, qint64 *id) {
  const QVariant v = record.value(kSeenId);
  if (Value::isMissing(v) || Value::isNull(v)) return false;
  *id = Value::longLongValue(v);
  return true;
}

// hasNews runs for every row a feed shows: an index of the stored list, by
// id with the lowest counts seen, rebuilt only when the stored list changes
// (the held copy keeps its buffer alive, so the address cannot be reused).
struct SeenIndex {
  QString key;
  QVariantList held;
  bool built = false;
  QHash<qint64, QPair<qint64, qint64>> lowest;
};

SeenIndex &seenIndex() {
  static SeenIndex index;
  return index;
}

const SeenIndex &seenIndexFor(const QString &key, const QVariantList &list) {
  SeenIndex &index = seenIndex();
  if (index.built && index.key == key && index.held.constData() == list.constData() &&
      index.held.size() == list.size())
    return index;
  index.key = key;
  index.held = list;
  index.built = true;
  index.lowest.clear();
  index.lowest.reserve(list.size());
  for (const QVariant &v : list) {
    const QVariantMap entry = v.toMap();
    qint64 id = 0;
    if (!seenIdOf(entry, &id)) continue;
    const qint64 pl = Value::longLongValue(entry.value(kSeenPl));
    const qint64 zan = Value::longLongValue(entry.value(kSeenZan));
    auto it = index.lowest.find(id);
    if (it == index.lowest.end())
      index.lowest.insert(id, {pl, zan});
    else
      *it = {qMin(it->first, pl), qMin(it->second, zan)};
  }
  return index;
}

// Index of the entry of id, or -1.
qsizetype seenFind(const QVariantList &list, qint64 id) {
  for (qsizetype i = 0; i < list.size(); ++i) {
    qint64 entryId = 0;
    if (seenIdOf(list.at(i).toMap(), &entryId) && entryId == id) return i;
  }
  return -1;
}

void seenStore(const QVariantList &list) { Preferences::standard().setObject(SeenPostCache::key(), list); }

// Adds delta to one count of the post's entry and moves it to the end;
// false when no list is stored (an empty one is stored then).
bool seenBump(const QString &postId, const QString &field, qint64 delta, bool appendWhenMissing) {
  const QVariant stored = Preferences::standard().objectForKey(SeenPostCache::key());
  if (!Value::isList(stored)) {
    seenStore(QVariantList());
    return false;
  }
  QVariantList list = stored.toList();
  const qsizetype at = seenFind(list, Value::longLongValue(postId));
  if (at < 0) {
    if (!appendWhenMissing) return true;
    list.append(QVariantMap{{field, QString::number(delta)}});
  } else {
    QVariantMap entry = list.takeAt(at).toMap();
    entry.insert(field, QString::number(Value::longLongValue(entry.value(field)) + delta));
    list.append(entry);
  }
  seenStore(list);
  return true;
}

}  // namespace

QString SeenPostCache::key() { return QStringLiteral("baseCircleData_%1").arg(SessionStore::memberId()); }

QVariantList SeenPostCache::entries() { return Preferences::standard().objectForKey(key()).toList(); }

void SeenPostCache::recordVisit(const QVariantMap &post) {
  QVariantList list = entries();
  qint64 id = 0;
  if (seenIdOf(post, &id)) {
    const qsizetype at = seenFind(list, id);
    if (at >= 0) list.removeAt(at);
  }
  list.append(Value::nullsToEmpty(post));
  seenStore(list);
}

bool SeenPostCache::hasNews(const QVariantMap &post) {
  const QString k = key();
  const QVariantList list = Preferences::standard().objectForKey(k).toList();
  if (list.isEmpty()) return true;
  qint64 id = 0;
  if (!seenIdOf(post, &id)) return false;
  const SeenIndex &index = seenIndexFor(k, list);
  const auto it = index.lowest.constFind(id);
  if (it == index.lowest.constEnd()) return false;
  return Value::longLongValue(post.value(kSeenPl)) > it->first ||
         Value::longLongValue(post.value(kSeenZan)) > it->second;
}

void SeenPostCache::foldOwnLike(const QString &postId, bool liked) {
  seenBump(postId, kSeenZan, liked ? 1 : -1, false);
}

void SeenPostCache::foldOwnComment(const QString &postId) { seenBump(postId, kSeenPl, 1, true); }
