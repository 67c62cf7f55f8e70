/*
 * Looks up stored supply posts, shapes them for answers and keeps each member's favourites. An
 * answer joins a post from storedPost with the avatar map from posterAvatars in answeredPost,
 * which edits a copy and leaves the stored post as it was. Post and member ids are turned into
 * text before they are compared, since the JSON may hold them as numbers. Favourites are only a
 * list of post ids, so a caller has to look each one up and expect some to be gone.
 */
#include "SupplyKit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "RouteKit.h"
#include "SeedData.h"
#include "StandinStore.h"

namespace supplykit {

const QString kSupplyDocument = QStringLiteral("supply");
const QString kFavouritesDocument = QStringLiteral("supply-favourites");

QJsonArray fixturePosts() {
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("supply.json")));
  // Text that is not a JSON array also gives an empty array, so callers need no separate error
  // path.
  return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array() : QJsonArray();
}

int listSexOf(const QJsonObject &memberRecord) {
  const QJsonValue sex = memberRecord.value(QStringLiteral("sex"));
  // A record without the field reads as a man (0), while a stored 0 falls through to the last line
  // and gives 1.
  if (sex.isUndefined() || sex.isNull()) return 0;
  const int code = sex.toVariant().toInt();
  return code == 1 || code == -1 ? 0 : 1;
}

QHash<QString, QJsonValue> posterAvatars(const StandinStore &store) {
  QHash<QString, QJsonValue> out;
  const QJsonObject members = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = members.begin(); it != members.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    const QJsonValue head = record.value(QStringLiteral("yl2"));
    // A null path is kept in the map, so answeredPost can tell "no avatar now" from "no record
    // here".
    if (!head.isUndefined()) out.insert(record.value(QStringLiteral("cruID")).toVariant().toString(), head);
  }
  return out;
}

QJsonObject answeredPost(const QJsonObject &stored, const QHash<QString, QJsonValue> &avatars) {
  QJsonObject post = stored;
  // The post keeps the avatar path of its posting time; the poster may have
  // changed it since (a new path), and every other page shows the new one.
  const auto head = avatars.constFind(post.value(QStringLiteral("CRUID")).toVariant().toString());
  if (head != avatars.constEnd()) {
    const QString path = head->toString();
    post.insert(QStringLiteral("HeadImg"), path.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(path));
  }
  // take() also removes the field, so the raw seconds never reach the peer. The text below is in
  // the host's local time.
  const qint64 createdAt = qint64(post.take(QStringLiteral("createdAt")).toDouble());
  post.insert(QStringLiteral("create_Time"),
              QDateTime::fromSecsSinceEpoch(createdAt).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
  return post;
}

QJsonObject storedPost(const StandinStore &store, const QString &postId) {
  if (postId.isEmpty()) return {};
  for (const QJsonValue &v : store.document(kSupplyDocument).value(QStringLiteral("posts")).toArray()) {
    const QJsonObject post = v.toObject();
    if (post.value(QStringLiteral("ID")).toVariant().toString() == postId) return post;
  }
  return {};
}

QStringList collectedPostIds(const StandinStore &store, const QString &member) {
  QStringList ids;
  for (const QJsonValue &v : store.document(kFavouritesDocument).value(member).toArray()) ids.append(v.toString());
  return ids;
}

bool isCollected(const StandinStore &store, const QString &member, const QString &postId) {
  return collectedPostIds(store, member).contains(postId);
}

bool setCollected(StandinStore &store, const QString &member, const QString &postId, bool collected) {
  if (member.isEmpty() || postId.isEmpty()) return false;
  return store.update(kFavouritesDocument, [&](QJsonObject &doc) {
    QJsonArray ids = doc.value(member).toArray();
    const qsizetype at = ids.toVariantList().indexOf(postId);
    // Asked state equals present state: nothing to write. Past this line, a removal has at >= 0,
    // which removeAt needs.
    if (collected == (at >= 0)) return false;
    if (collected)
      ids.prepend(postId);
    else
      ids.removeAt(at);
    doc.insert(member, ids);
    return true;
  });
}

}  // namespace supplykit
