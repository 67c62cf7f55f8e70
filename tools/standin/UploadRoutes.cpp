// The image host: "home/Upload" takes pictures as Base64 PNG texts from a
// signed-in member and serves them back under "uploads/", with the "_da.jpg"
// large version beside each. An upload is kept once a record names it (a
// letter's "Image", a supply post's "Img"); until then it is one of the
// member's unnamed uploads (UnnamedUploads.h), bounded and swept.
#include "AccountRoutes.h"
#include "FormBody.h"
#include "ImHub.h"
#include "MemberLedger.h"
#include "PrivateFiles.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinPicture.h"
#include "StandinStore.h"
#include "UnnamedUploads.h"
#include "StoredFiles.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>
#include <httplib.h>

namespace {
constexpr size_t kMaxUploadBytes = 64u * 1024 * 1024;
constexpr int kSweepEveryMs = 5 * 60 * 1000;
// The app sends a picture with its shorter side at 640 points or below (its
// photos are one pixel a point; three at the most for a picture drawn for a
// dense screen), no larger than the window it was picked in: never more
// pixels than a strip 640 wide as long as the host's longest side.
constexpr StandinPicture::Bounds kUploadBounds{StandinPicture::kMaxSide, 3 * 640,
                                               qint64(640) * StandinPicture::kMaxSide};

QString uploadDir(Standin &standin) { return QDir(standin.store().dataDir()).filePath(QStringLiteral("uploads")); }

QByteArray jpegOf(const QImage &img) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  return img.save(&buffer, "JPG", 90) ? jpeg : QByteArray();
}

void removeWritten(const QString &dir, const QStringList &ids) {
  for (const QString &id : ids) {
    QFile::remove(QDir(dir).filePath(id + ".jpg"));
    QFile::remove(QDir(dir).filePath(id + "_da.jpg"));
  }
}

void handleUpload(Standin &standin, const httplib::Request &req, httplib::Response &res,
                  const httplib::ContentReader &reader) {
  const QJsonObject failed{{"Result", 0}, {"Message", QStringLiteral("上传失败")}};
  const QJsonObject tooLarge{{"Result", 0}, {"Message", QStringLiteral("图片过大")}};
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return sessionExpiredBare(res);
  unnameduploads::sweep(standin.store());
  FormBody::Form form;
  switch (FormBody::read(req, reader, kMaxUploadBytes, &form, member)) {
    case FormBody::Outcome::Ok: break;
    case FormBody::Outcome::TooLarge: return replyJson(res, tooLarge);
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
  if (pieces.size() > unnameduploads::bounds().perMember) return replyJson(res, tooLarge);
  // Each picture is made into its JPEG before anything is held, one decoded
  // picture at a time.
  QList<QByteArray> jpegs;
  QList<qint64> bytes;
  QList<QSize> sizes;
  for (const QByteArray &piece : pieces) {
    auto decoded = QByteArray::fromBase64Encoding(piece, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return replyJson(res, failed);
    QImage img;
    switch (StandinPicture::decode(*decoded, "PNG", &img, kUploadBounds)) {
      case StandinPicture::Outcome::Ok: break;
      case StandinPicture::Outcome::TooLarge: return replyJson(res, tooLarge);
      case StandinPicture::Outcome::NotAPicture: return replyJson(res, failed);
    }
    jpegs << jpegOf(img);
    if (jpegs.last().isEmpty()) return replyJson(res, failed);
    bytes << unnameduploads::diskBytes(jpegs.last().size());
    sizes << img.size();
  }
  // The ids are held before a file is written; the sweep removes whatever a
  // crash below leaves of them.
  const std::optional<QStringList> ids = unnameduploads::reserve(standin.store(), member, bytes);
  if (!ids) return replyJson(res, tooLarge);
  const QString dir = uploadDir(standin);
  // Counted in the member's window as they come (held by the pool of unnamed
  // uploads until a record names them).
  qint64 all = 0;
  for (qint64 b : bytes) all += b;
  if (const int charged = standin.hub().hubStore().charge({member, int(bytes.size()), all, true, false}); charged != 1) {
    QStringList entries;
    for (const QString &reserved : *ids) entries << QStringLiteral("uploads/%1.jpg").arg(reserved);
    unnameduploads::release(standin.store(), member, entries);
    return replyJson(res, charged == 0 ? QJsonObject{{"Result", 0}, {"Message", QString::fromUtf8(MemberLedger::kRefusal)}}
                                       : failed);
  }
  QString field;
  for (qsizetype i = 0; i < jpegs.size(); ++i) {
    const QString &id = ids->at(i);
    if (!PrivateFiles::writeAtomically(QDir(dir).filePath(id + ".jpg"), jpegs.at(i)) ||
        !PrivateFiles::writeAtomically(QDir(dir).filePath(id + "_da.jpg"), jpegs.at(i))) {
      QStringList entries;
      for (const QString &reserved : *ids) entries << QStringLiteral("uploads/%1.jpg").arg(reserved);
      unnameduploads::release(standin.store(), member, entries);
      removeWritten(dir, *ids);
      return replyJson(res, failed);
    }
    field += QStringLiteral("uploads/%1.jpg#%2#%3,").arg(id).arg(sizes.at(i).width()).arg(sizes.at(i).height());
  }
  // Room made for another upload meanwhile may have taken these back; their
  // files then go here, as nobody else removes them.
  if (!unnameduploads::stillReserved(standin.store(), member, *ids)) {
    removeWritten(dir, *ids);
    return replyJson(res, failed);
  }
  replyJson(res, QJsonObject{{"Result", 1}, {"path", field}, {"Message", ""}});
}
}  // namespace

void registerUploadRoutes(Standin &standin) {
  const std::string prefix = Standin::imagePrefix();
  // Besides at every upload, the sweep runs at start and every few minutes.
  unnameduploads::sweep(standin.store());
  auto *sweep = new QTimer(&standin);
  QObject::connect(sweep, &QTimer::timeout, &standin, [&standin] { unnameduploads::sweep(standin.store()); });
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
                       const QString path = QDir(uploadDir(standin)).filePath(name);
                       // The seed posts' pictures are drawn on first demand; an
                       // upload the host no longer holds is not found.
                       if (!QFile::exists(path)) makeSupplyPicture(standin.store(), name);
                       if (!storedfiles::serve(req, res, path, "image/jpeg")) res.status = 404;
                     });
}
