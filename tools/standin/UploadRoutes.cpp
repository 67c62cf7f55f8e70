// The image host: "home/Upload" takes pictures as Base64 PNG texts from a
// signed-in member and serves them back under "uploads/", with the "_da.jpg"
// large version beside each. An upload is kept once a record names it (a
// letter's "Image", a supply post's "Img"); one that none names within an
// hour is removed, and a member holds a bounded number of unnamed ones.
#include "AccountRoutes.h"
#include "Clock.h"
#include "FormBody.h"
#include "PrivateFiles.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinPicture.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QSet>
#include <QTimer>
#include <QUuid>
#include <httplib.h>

namespace {
constexpr size_t kMaxUploadBytes = 64u * 1024 * 1024;
// The uploads no record names yet: {member: {upload id: seconds it came}}.
const QString kUnnamed = QStringLiteral("unnamed_uploads");
constexpr double kUnnamedSeconds = 3600;
constexpr int kMaxUnnamedPerMember = 50;
constexpr int kSweepEveryMs = 5 * 60 * 1000;

QString uploadDir(Standin &standin) { return QDir(standin.store().dataDir()).filePath(QStringLiteral("uploads")); }

// The upload id of an entry as this host hands them out; "" for any other.
QString uploadIdOf(const QString &entry) {
  static const QRegularExpression made(QStringLiteral("^uploads/([A-Za-z0-9]{32})\\.jpg(?:#[0-9]{1,5}#[0-9]{1,5})?\\z"));
  return made.match(entry.trimmed()).captured(1);
}

// Every upload id a record names: letters (drafts, sent and received) and
// supply posts. Avatars, circle and post pictures are stored by their own
// routes, never as uploads.
QSet<QString> namedUploads(StandinStore &store) {
  QSet<QString> named;
  const auto add = [&](const QString &field) {
    for (const QString &entry : field.split(QLatin1Char(','))) {
      const QString id = uploadIdOf(entry);
      if (!id.isEmpty()) named.insert(id);
    }
  };
  for (const QJsonValue &letter : store.document(QStringLiteral("letters")).value(QStringLiteral("items")).toObject())
    add(letter.toObject().value(QStringLiteral("Image")).toString());
  for (const QJsonValue &post : store.document(supplykit::kSupplyDocument).value(QStringLiteral("posts")).toArray())
    add(post.toObject().value(QStringLiteral("Img")).toString());
  return named;
}

void removeUploadFiles(StandinStore &store, const QString &id) {
  const QDir dir(QDir(store.dataDir()).filePath(QStringLiteral("uploads")));
  QFile::remove(dir.filePath(id + QStringLiteral(".jpg")));
  QFile::remove(dir.filePath(id + QStringLiteral("_da.jpg")));
}

// Reserves room for `count` new uploads of the member; their ids, or none
// when he holds too many unnamed ones already.
QStringList reserveUploads(StandinStore &store, const QString &member, int count) {
  QStringList ids;
  for (int i = 0; i < count; ++i) ids << QUuid::createUuid().toString(QUuid::Id128);
  const double now = Clock::instance().now();
  const bool stored = store.update(kUnnamed, [&](QJsonObject &doc) {
    QJsonObject mine = doc.value(member).toObject();
    if (mine.size() + count > kMaxUnnamedPerMember) return false;
    for (const QString &id : ids) mine.insert(id, now);
    doc.insert(member, mine);
    return true;
  });
  return stored ? ids : QStringList();
}


bool writeJpeg(const QImage &img, const QString &path) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  return img.save(&buffer, "JPG", 90) && PrivateFiles::writeAtomically(path, jpeg);
}

void handleUpload(Standin &standin, const httplib::Request &req, httplib::Response &res,
                  const httplib::ContentReader &reader) {
  const QJsonObject failed{{"Result", 0}, {"Message", QStringLiteral("上传失败")}};
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return sessionExpiredBare(res);
  sweepUnnamedUploads(standin.store());
  FormBody::Form form;
  switch (FormBody::read(req, reader, kMaxUploadBytes, &form, member)) {
    case FormBody::Outcome::Ok: break;
    case FormBody::Outcome::TooLarge: return replyJson(res, {{"Result", 0}, {"Message", QStringLiteral("图片过大")}});
    case FormBody::Outcome::Malformed: return replyJson(res, failed);
    case FormBody::Outcome::Busy: return FormBody::answerFailure(res, FormBody::Outcome::Busy);
  }
  const QByteArray imgs = form.bytes(QStringLiteral("imgs"));
  if (imgs.trimmed().isEmpty()) return replyJson(res, failed);

  if (!PrivateFiles::makePrivateDir(uploadDir(standin))) return replyJson(res, failed);
  QList<QByteArray> pieces;
  for (QByteArray piece : imgs.split(',')) {
    piece.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
    if (!piece.isEmpty()) pieces << piece;
  }
  if (pieces.isEmpty()) return replyJson(res, failed);
  // The ids are held before a file is written; the sweep removes whatever a
  // failure below leaves of them.
  const QStringList ids = reserveUploads(standin.store(), member, int(pieces.size()));
  if (ids.isEmpty()) return replyJson(res, {{"Result", 0}, {"Message", QStringLiteral("未使用的图片过多，请稍后再试")}});
  QString field;
  for (qsizetype i = 0; i < pieces.size(); ++i) {
    auto decoded = QByteArray::fromBase64Encoding(pieces.at(i), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return replyJson(res, failed);
    QImage img;
    switch (StandinPicture::decode(*decoded, "PNG", &img)) {
      case StandinPicture::Outcome::Ok: break;
      case StandinPicture::Outcome::TooLarge: return replyJson(res, {{"Result", 0}, {"Message", QStringLiteral("图片过大")}});
      case StandinPicture::Outcome::NotAPicture: return replyJson(res, failed);
    }
    const QString &id = ids.at(i);
    const QString dir = uploadDir(standin);
    if (!writeJpeg(img, QDir(dir).filePath(id + ".jpg")) || !writeJpeg(img, QDir(dir).filePath(id + "_da.jpg")))
      return replyJson(res, failed);
    field += QStringLiteral("uploads/%1.jpg#%2#%3,").arg(id).arg(img.width()).arg(img.height());
  }
  if (field.isEmpty()) return replyJson(res, failed);
  replyJson(res, QJsonObject{{"Result", 1}, {"path", field}, {"Message", ""}});
}
}  // namespace

void dropUnnamedUploads(StandinStore &store, const QStringList &entries) {
  // Only a name this host hands out, inside its own folder.
  QStringList names;
  for (const QString &entry : entries) {
    const QString id = uploadIdOf(entry);
    if (!id.isEmpty()) names << id;
  }
  if (names.isEmpty()) return;
  const QSet<QString> named = namedUploads(store);
  for (const QString &name : names)
    if (!named.contains(name)) removeUploadFiles(store, name);
}

void claimUploads(StandinStore &store, const QString &member, const QStringList &entries) {
  QStringList ids;
  for (const QString &entry : entries) {
    const QString id = uploadIdOf(entry);
    if (!id.isEmpty()) ids << id;
  }
  const QJsonObject mine = store.document(kUnnamed).value(member).toObject();
  ids.removeIf([&](const QString &id) { return !mine.contains(id); });
  if (ids.isEmpty()) return;
  store.update(kUnnamed, [&](QJsonObject &doc) {
    QJsonObject held = doc.value(member).toObject();
    for (const QString &id : ids) held.remove(id);
    if (held.isEmpty()) doc.remove(member);
    else doc.insert(member, held);
    return true;
  });
}

void sweepUnnamedUploads(StandinStore &store) {
  const double now = Clock::instance().now();
  QList<QPair<QString, QString>> expired;  // member, upload id
  const QJsonObject doc = store.document(kUnnamed);
  for (auto m = doc.begin(); m != doc.end(); ++m) {
    const QJsonObject held = m.value().toObject();
    for (auto u = held.begin(); u != held.end(); ++u) {
      const double at = u.value().toDouble();
      // A time far ahead of the clock (set back since) counts from now.
      if (now - at >= kUnnamedSeconds || at > now + kUnnamedSeconds) expired.append({m.key(), u.key()});
    }
  }
  if (expired.isEmpty()) return;
  const bool dropped = store.update(kUnnamed, [&](QJsonObject &all) {
    for (const auto &[member, id] : expired) {
      QJsonObject held = all.value(member).toObject();
      held.remove(id);
      if (held.isEmpty()) all.remove(member);
      else all.insert(member, held);
    }
    return true;
  });
  if (!dropped) return;
  // A record that names an upload keeps it, whether or not it was claimed.
  const QSet<QString> named = namedUploads(store);
  for (const auto &[member, id] : expired)
    if (!named.contains(id)) removeUploadFiles(store, id);
}

void registerUploadRoutes(Standin &standin) {
  const std::string prefix = Standin::imagePrefix();
  // Besides at every upload, the sweep runs at start and every few minutes.
  sweepUnnamedUploads(standin.store());
  auto *sweep = new QTimer(&standin);
  QObject::connect(sweep, &QTimer::timeout, &standin, [&standin] { sweepUnnamedUploads(standin.store()); });
  sweep->start(kSweepEveryMs);
  // The letter page sends "/home/Upload".
  postBothSpellings(standin.http(), prefix, "home/Upload", sessionExpiredBare,
                    [&standin](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                      handleUpload(standin, req, res, reader);
                    });
  // Only names the host made itself are served: no path can leave the folder.
  standin.http().Get(prefix + R"(uploads/([A-Za-z0-9]{32}(?:_da)?\.jpg))",
                     [&standin](const httplib::Request &req, httplib::Response &res) {
                       const QString name = QString::fromStdString(req.matches[1].str());
                       QFile f(QDir(uploadDir(standin)).filePath(name));
                       // The seed posts' pictures are drawn on first demand.
                       if (!f.exists()) makeSupplyPicture(standin.store(), name);
                       if (!f.open(QIODevice::ReadOnly)) {
                         res.status = 404;
                         return;
                       }
                       const QByteArray bytes = f.readAll();
                       res.set_content(bytes.constData(), bytes.size(), "image/jpeg");
                     });
}
