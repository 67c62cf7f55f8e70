// The status posts of the stand-in API host, kept beside the circle posts in
// the "circles" document ("statusPosts", newest first, seeded from
// fixtures/posts.json), and the feed's list request. Each post is shown only
// to whom its "qxState" allows: 1 everybody, 5 the author's friends, 2 the
// author alone, 3 the friends listed in "bf_CRUIDs", 4 the author's friends
// but those in "bzk_CRUIDs". Friends are those of fixtures/contacts.json. The
// acting "cruid" must be the session's member.
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "RouteKit.h"
#include "Routes.h"
#include "SeedData.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

const QString kStatusPosts = QStringLiteral("statusPosts");
constexpr int kStatusPageSize = 10;

QString statusText(const QJsonValue &v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(qint64(v.toDouble()));
  return v.toVariant().toString();
}

void statusEnsureSeeded(StandinStore &store) {
  circlekit::ensureSeeded(store);
  if (store.document(circlekit::kDocument).contains(kStatusPosts)) return;
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("posts.json")));
  QJsonArray list;
  if (f.open(QIODevice::ReadOnly))
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array())
      // The fixture lists them newest first, as the store keeps them.
      if (v.isObject() && !statusText(v.toObject().value(QStringLiteral("ID"))).isEmpty()) list.append(v);
  store.update(circlekit::kDocument, [&](QJsonObject &doc) {
    if (doc.contains(kStatusPosts)) return false;
    doc.insert(kStatusPosts, list);
    return true;
  });
}

// Read at each use: the file is small, and a test may point the fixture
// folder elsewhere.
QHash<QString, QStringList> statusFriends() {
  QHash<QString, QStringList> out;
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("contacts.json")));
  if (!f.open(QIODevice::ReadOnly)) return out;
  const QJsonObject all = QJsonDocument::fromJson(f.readAll()).object();
  for (auto it = all.begin(); it != all.end(); ++it)
    for (const QJsonValue &v : it.value().toArray()) out[it.key()] << v.toString();
  return out;
}

bool statusAreFriends(const QHash<QString, QStringList> &friends, const QString &a, const QString &b) {
  return friends.value(a).contains(b);
}

QStringList statusIdList(const QJsonValue &v) {
  QStringList out;
  for (const QString &s : statusText(v).split(QLatin1Char(',')))
    if (!s.trimmed().isEmpty()) out << s.trimmed();
  return out;
}

bool statusVisible(const QHash<QString, QStringList> &friends, const QJsonObject &post, const QString &viewer) {
  const QString author = statusText(post.value(QStringLiteral("fbz_ID")));
  if (author == viewer) return true;
  const QString q = statusText(post.value(QStringLiteral("qxState")));
  if (q == QStringLiteral("1")) return true;
  if (q == QStringLiteral("5")) return statusAreFriends(friends, author, viewer);
  if (q == QStringLiteral("3")) return statusIdList(post.value(QStringLiteral("bf_CRUIDs"))).contains(viewer);
  if (q == QStringLiteral("4"))
    return statusAreFriends(friends, author, viewer) && !statusIdList(post.value(QStringLiteral("bzk_CRUIDs"))).contains(viewer);
  return false;
}

// The members the viewer follows, as the follow request stores them.
QStringList statusFollowed(StandinStore &store, const QString &viewer) {
  QStringList out;
  for (const QJsonValue &v : store.document(QStringLiteral("follows")).value(viewer).toArray()) out << statusText(v);
  return out;
}

int statusLikeCount(const QJsonObject &post) {
  return QJsonDocument::fromJson(post.value(QStringLiteral("yl0")).toString().toUtf8()).array().size();
}

// A post as the list answers it: the private lists stay home.
QJsonObject statusAnswered(QJsonObject post, const QStringList &followed) {
  post.remove(QStringLiteral("bf_CRUIDs"));
  post.remove(QStringLiteral("bzk_CRUIDs"));
  const bool follows = followed.contains(statusText(post.value(QStringLiteral("fbz_ID"))));
  post.insert(QStringLiteral("yl14"), follows ? QJsonValue(2) : QJsonValue(QJsonValue::Null));
  return post;
}

void handleStatusList(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "cruid").trimmed() != member)
    return reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
  statusEnsureSeeded(standin.store());
  const QString type = param(req, "type").trimmed();
  const QString friendId = param(req, "Friends").trimmed();
  const QString search = param(req, "search").trimmed();
  const QStringList ids = statusIdList(param(req, "ids"));
  const QStringList followed = statusFollowed(standin.store(), member);
  static const QStringList known{"1", "2", "3", "4", "5", "6", "9"};
  if (!known.contains(type)) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);

  const QHash<QString, QStringList> friends = statusFriends();
  QList<QJsonObject> hits;
  for (const QJsonValue &v : standin.store().document(circlekit::kDocument).value(kStatusPosts).toArray()) {
    const QJsonObject post = v.toObject();
    if (!statusVisible(friends, post, member)) continue;
    const QString author = statusText(post.value(QStringLiteral("fbz_ID")));
    bool wanted = false;
    if (type == QStringLiteral("2"))
      wanted = ids.contains(author) && (author == member || statusAreFriends(friends, member, author));
    else if (type == QStringLiteral("1") || type == QStringLiteral("9"))
      wanted = statusText(post.value(QStringLiteral("qxState"))) == QStringLiteral("1") &&
               (type == QStringLiteral("1") || post.value(QStringLiteral("Content")).toString().contains(search));
    else if (type == QStringLiteral("3"))
      wanted = followed.contains(author);
    else if (type == QStringLiteral("6"))
      wanted = author == member;
    else if (type == QStringLiteral("5"))
      wanted = ids.contains(author);  // one member's page: the posts of "ids" the viewer may see
    else
      wanted = author == friendId;
    if (wanted) hits << post;
  }
  if (param(req, "order").trimmed() == QStringLiteral("2"))
    std::stable_sort(hits.begin(), hits.end(),
                     [](const QJsonObject &a, const QJsonObject &b) { return statusLikeCount(a) > statusLikeCount(b); });
  const qint64 page = std::max<qint64>(1, param(req, "PageIndex").trimmed().toLongLong());
  QJsonArray data;
  for (qint64 i = (page - 1) * kStatusPageSize; i < hits.size() && i < page * kStatusPageSize; ++i)
    data.append(statusAnswered(hits.at(int(i)), followed));
  reply(res, 1, QString(), data);
}

// The seed posts' pictures and their "_da" large versions: a plain square in
// a colour of the picture's own.
void handleStatusPicture(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString name = QString::fromStdString(req.matches[1].str());
  const bool large = !req.matches[2].str().empty();
  bool named = false;
  statusEnsureSeeded(standin.store());
  for (const QJsonValue &v : standin.store().document(circlekit::kDocument).value(kStatusPosts).toArray())
    if (v.toObject().value(QStringLiteral("Imgs")).toString().split(QLatin1Char(',')).contains(
            QStringLiteral("Upload/Moments/%1.jpg").arg(name)))
      named = true;
  if (!named) {
    res.status = 404;
    return;
  }
  const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
  const int side = large ? 640 : 160;
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(QColor(quint8(digest[0]) / 2 + 60, quint8(digest[1]) / 2 + 60, quint8(digest[2]) / 2 + 60));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", 85);
  res.set_content(bytes.constData(), bytes.size(), "image/jpeg");
}

}  // namespace

void registerStatusPostRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  standin.http().Post(prefix + "api/ViewData/GetSincerityRings_All",
                      [&standin](const httplib::Request &req, httplib::Response &res) { handleStatusList(standin, req, res); });
  standin.http().Get(prefix + R"(Upload/Moments/([0-9]{1,12}_[0-9])(_da)?\.jpg)",
                     [&standin](const httplib::Request &req, httplib::Response &res) { handleStatusPicture(standin, req, res); });
}
