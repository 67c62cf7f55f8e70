#include "SupplyKit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include "SeedData.h"
#include "StandinStore.h"

namespace supplykit {

const QString kSupplyDocument = QStringLiteral("supply");
const QString kFavouritesDocument = QStringLiteral("supply-favourites");

QJsonArray fixturePosts() {
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("supply.json")));
  return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).array() : QJsonArray();
}

int listSexOf(const QJsonObject &memberRecord) {
  const QJsonValue sex = memberRecord.value(QStringLiteral("sex"));
  if (sex.isUndefined() || sex.isNull()) return 0;
  const int code = sex.toVariant().toInt();
  return code == 1 || code == -1 ? 0 : 1;
}

QJsonObject answeredPost(const QJsonObject &stored) {
  QJsonObject post = stored;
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
