/*
 * Reads and seeds the circles document and answers questions about a circle: who belongs to it,
 * who may read it, how it is summed up in answers, and which picture files go with it. Lookups
 * pass through circles(), which seeds the store on first use and returns a snapshot, so the
 * functions taking a circle object work on a copy and touch no store. Ids are compared as text.
 * Picture files are tied to posts and notices by name alone, so the stems built here, the names
 * removed and the names checked for viewing must keep one pattern.
 */
#include "CircleKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>

#include "SeedData.h"
#include "StandinStore.h"
#include "UnnamedUploads.h"

namespace circlekit {

const QString kDocument = QStringLiteral("circles");

namespace {
QString circleKitText(const QJsonValue &v) { return v.isString() ? v.toString() : v.toVariant().toString(); }
// A circle's creator and creation time, which no change of the circle touches.
QString seedMark(const QJsonObject &circle) {
  // The line break keeps the two parts apart, so that "1" with "23" and "12" with "3" give
  // different marks.
  return circleKitText(circle.value(QStringLiteral("cruid"))) + QLatin1Char('\n') +
         circleKitText(circle.value(QStringLiteral("createTime")));
}
}  // namespace

// Circles and notices have a flag each, so a store that holds circles but not yet notices gets
// just the second step. Once both are set the function returns before reading any file.
void ensureSeeded(StandinStore &store) {
  const QJsonObject current = store.document(kDocument);
  if (current.value(QStringLiteral("seeded")).toBool() && current.value(QStringLiteral("noticesSeeded")).toBool()) return;
  const QDir fixtures(SeedData::fixtureDir());
  QFile f(fixtures.filePath(QStringLiteral("circles.json")));
  // A file that is missing or does not parse leaves this empty; the flag is still set below, so it
  // is not read again later.
  QJsonArray fixture;
  if (f.open(QIODevice::ReadOnly)) fixture = QJsonDocument::fromJson(f.readAll()).array();
  QJsonArray list;
  for (const QJsonValue &v : fixture)
    if (v.isObject() && !circleKitText(v.toObject().value(QStringLiteral("ID"))).isEmpty()) list.append(v);
  QFile n(fixtures.filePath(QStringLiteral("circle-notices.json")));
  QJsonObject notices;
  if (n.open(QIODevice::ReadOnly)) notices = QJsonDocument::fromJson(n.readAll()).object();
  // What makes a stored circle the fixture's own: its id, creator and the
  // creation time it was seeded with. A circle a member made later takes the
  // time it was made, so its notices never go to a member's own circle that
  // came to have a dissolved seed circle's id (older folders reused ids).
  QHash<QString, QString> seeds;
  for (const QJsonValue &v : list)
    seeds.insert(circleKitText(v.toObject().value(QStringLiteral("ID"))), seedMark(v.toObject()));
  store.update(kDocument, [&](QJsonObject &doc) {
    bool changed = false;
    if (!doc.value(QStringLiteral("seeded")).toBool()) {
      doc.insert(QStringLiteral("seeded"), true);
      doc.insert(QStringLiteral("circles"), list);
      changed = true;
    }
    // Seeded with the circles, before any member writes a notice; a folder
    // whose circles came before this gets them now.
    if (!doc.value(QStringLiteral("noticesSeeded")).toBool()) {
      // Read from doc after the step above, so circles inserted a moment ago are covered along
      // with those stored earlier.
      QJsonArray all = doc.value(QStringLiteral("circles")).toArray();
      for (qsizetype c = 0; c < all.size(); ++c) {
        QJsonObject circle = all.at(c).toObject();
        const QString id = circleKitText(circle.value(QStringLiteral("ID")));
        const QJsonArray seeded = notices.value(id).toArray();
        if (seeded.isEmpty() || !seeds.contains(id) || seeds.value(id) != seedMark(circle)) continue;
        QJsonArray kept = circle.value(QStringLiteral("notices")).toArray();
        for (const QJsonValue &v : seeded) kept.append(v);
        circle.insert(QStringLiteral("notices"), kept);
        all.replace(c, circle);
      }
      doc.insert(QStringLiteral("circles"), all);
      doc.insert(QStringLiteral("noticesSeeded"), true);
      changed = true;
    }
    return changed;
  });
}

QJsonArray circles(StandinStore &store) {
  ensureSeeded(store);
  return store.document(kDocument).value(QStringLiteral("circles")).toArray();
}

QJsonObject circleById(StandinStore &store, const QString &id) {
  if (id.isEmpty()) return {};
  for (const QJsonValue &v : circles(store))
    if (circleKitText(v.toObject().value(QStringLiteral("ID"))) == id) return v.toObject();
  return {};
}

QJsonObject circleByGroup(StandinStore &store, const QString &groupId) {
  // A circle without a group id reads as empty text, so an empty argument would otherwise match
  // the first such circle.
  if (groupId.isEmpty()) return {};
  for (const QJsonValue &v : circles(store))
    if (circleKitText(v.toObject().value(QStringLiteral("groupId"))) == groupId) return v.toObject();
  return {};
}

int roleOf(const QJsonObject &circle, const QString &member) {
  if (member.isEmpty()) return 0;
  for (const QJsonValue &v : circle.value(QStringLiteral("members")).toArray()) {
    const QJsonObject m = v.toObject();
    if (circleKitText(m.value(QStringLiteral("cruid"))) == member) return m.value(QStringLiteral("yl")).toInt();
  }
  return 0;
}

QString lengthRefusal(const QString &title, const QString &text) {
  if (title.size() > kMaxTitle) return QStringLiteral("标题不能超过20字");
  if (text.size() > kMaxText) return QStringLiteral("文字内容不能超过1500字");
  return {};
}

bool mayRead(const QJsonObject &circle, const QString &member) {
  if (roleOf(circle, member) >= 1) return true;
  // A circle without "isSearchName" counts as 1 and is open to any signed-in member; the value 3
  // closes it to outsiders.
  return !member.isEmpty() && circle.value(QStringLiteral("isSearchName")).toInt(1) != 3;
}

QStringList managersOf(const QJsonObject &circle) {
  QStringList out{circleKitText(circle.value(QStringLiteral("cruid")))};
  for (const QJsonValue &v : circle.value(QStringLiteral("members")).toArray()) {
    const QJsonObject m = v.toObject();
    const QString id = circleKitText(m.value(QStringLiteral("cruid")));
    // The creator is already in front from the circle's own "cruid"; the contains() test keeps an
    // id from being listed twice.
    if (m.value(QStringLiteral("yl")).toInt() == 2 && !out.contains(id)) out << id;
  }
  return out;
}

QString tagsOf(const QJsonObject &circle) {
  // With creator 7, manager 9, three members and five posts the result is "7,9,#3,5," followed by
  // the avatar path and the group id.
  const QStringList after{QString::number(circle.value(QStringLiteral("members")).toArray().size()),
                          QString::number(circle.value(QStringLiteral("posts")).toArray().size()),
                          circleKitText(circle.value(QStringLiteral("HeaderImg"))),
                          circleKitText(circle.value(QStringLiteral("groupId")))};
  return managersOf(circle).join(QLatin1Char(',')) + QStringLiteral(",#") + after.join(QLatin1Char(','));
}

QJsonObject listRecord(const QJsonObject &circle) {
  QJsonObject out;
  for (const char *key : {"ID", "qzID", "qName", "HeaderImg", "bq", "remark", "createTime", "cruid"}) {
    const auto it = circle.constFind(QLatin1String(key));
    if (it != circle.constEnd()) out.insert(QLatin1String(key), it.value());
  }
  out.insert(QStringLiteral("y"), circle.value(QStringLiteral("members")).toArray().size());
  out.insert(QStringLiteral("yl5"), circle.value(QStringLiteral("posts")).toArray().size());
  return out;
}

QJsonObject answeredPost(const QJsonObject &stored) {
  QJsonObject post = stored;
  // take() reads the flag and removes the key in one step, so "pinned" itself does not reach the
  // answer; a missing flag reads as false.
  const bool pinned = post.take(QStringLiteral("pinned")).toBool();
  // Kept for the post's detail only.
  for (const char *key : {"likes", "floors", "views"}) post.remove(QLatin1String(key));
  post.insert(QStringLiteral("yl4"), pinned ? QJsonValue(1) : QJsonValue(QJsonValue::Null));
  return post;
}

QString pictureDir(const StandinStore &store) {
  return QDir(store.dataDir()).filePath(QStringLiteral("circle-posts"));
}

qint64 removePictures(const StandinStore &store, const QString &stem) {
  if (stem.isEmpty()) return 0;
  const QDir dir(pictureDir(store));
  qint64 bytes = 0;
  // The underscore ends the stem: "12_*.jpg" takes 12_1.jpg but neither 123_1.jpg nor the notice
  // picture n12_1.jpg.
  for (const QString &name : dir.entryList({stem + QStringLiteral("_*.jpg")}, QDir::Files)) {
    bytes += unnameduploads::fileBytes(QFileInfo(dir.filePath(name)).size());
    QFile::remove(dir.filePath(name));
  }
  return bytes;
}

QString headPictureDir(const StandinStore &store) {
  return QDir(store.dataDir()).filePath(QStringLiteral("circle-heads"));
}

void dropHeadPicture(StandinStore &store, const QString &headerImg) {
  // Only a name this host made, inside its own folder.
  static const QRegularExpression made(QStringLiteral("^Upload/CircleHead/([0-9]{1,12}_[0-9]{1,16}\\.png)\\z"));
  // A path such as "Upload/CircleHead/12_1700.png" yields the bare name "12_1700.png"; the pattern
  // admits no separators there, so the removal stays in the folder.
  const QRegularExpressionMatch match = made.match(headerImg);
  if (!match.hasMatch()) return;
  // Reads the stored circles, so a change not yet stored would still name the picture and keep it.
  for (const QJsonValue &c : circles(store))
    if (c.toObject().value(QStringLiteral("HeaderImg")).toString() == headerImg) return;
  QFile::remove(QDir(headPictureDir(store)).filePath(match.captured(1)));
}

QList<QPair<QString, QString>> pictureStems(const QJsonObject &circle) {
  QList<QPair<QString, QString>> out;
  for (const QJsonValue &p : circle.value(QStringLiteral("posts")).toArray())
    out.append({circleKitText(p.toObject().value(QStringLiteral("ID"))),
                circleKitText(p.toObject().value(QStringLiteral("fbz_ID")))});
  // Posts and notices may share an id, so notices take the "n" prefix; these stems are what
  // removePictures() expects.
  for (const QJsonValue &n : circle.value(QStringLiteral("notices")).toArray())
    out.append({QStringLiteral("n") + circleKitText(n.toObject().value(QStringLiteral("ID"))),
                circleKitText(n.toObject().value(QStringLiteral("PublisherCRUID")))});
  return out;
}

bool mayShowPicture(StandinStore &store, const QString &name, const QString &member) {
  const bool notice = name.startsWith(QLatin1Char('n'));
  // "n15_2.jpg" and "15_2.jpg" both give 15, looked up among notices for the first and posts for
  // the second.
  const QString id = name.mid(notice ? 1 : 0).section(QLatin1Char('_'), 0, 0);
  if (id.isEmpty()) return false;
  for (const QJsonValue &c : circles(store))
    for (const QJsonValue &item : c.toObject().value(notice ? QStringLiteral("notices") : QStringLiteral("posts")).toArray())
      if (circleKitText(item.toObject().value(QStringLiteral("ID"))) == id) return mayRead(c.toObject(), member);
  // No stored post or notice has this id, so a picture file left on disk is not shown.
  return false;
}

}  // namespace circlekit
