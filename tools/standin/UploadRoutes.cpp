// The image host: "home/Upload" takes pictures as Base64 PNG texts and serves
// them back under "uploads/", with the "_da.jpg" large version beside each.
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
#include <QUuid>
#include <httplib.h>

namespace {
constexpr size_t kMaxUploadBytes = 64u * 1024 * 1024;

QString uploadDir(Standin &standin) { return QDir(standin.store().dataDir()).filePath(QStringLiteral("uploads")); }


bool writeJpeg(const QImage &img, const QString &path) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  return img.save(&buffer, "JPG", 90) && PrivateFiles::writeAtomically(path, jpeg);
}

void handleUpload(Standin &standin, const httplib::Request &req, httplib::Response &res,
                  const httplib::ContentReader &reader) {
  const QJsonObject failed{{"Result", 0}, {"Message", QStringLiteral("上传失败")}};
  FormBody::Form form;
  switch (FormBody::read(req, reader, kMaxUploadBytes, &form)) {
    case FormBody::Outcome::Ok: break;
    case FormBody::Outcome::TooLarge: return replyJson(res, {{"Result", 0}, {"Message", QStringLiteral("图片过大")}});
    case FormBody::Outcome::Malformed: return replyJson(res, failed);
    case FormBody::Outcome::Busy: return FormBody::answerFailure(res, FormBody::Outcome::Busy);
  }
  const QByteArray imgs = form.bytes(QStringLiteral("imgs"));
  if (imgs.trimmed().isEmpty()) return replyJson(res, failed);

  if (!PrivateFiles::makePrivateDir(uploadDir(standin))) return replyJson(res, failed);
  QString field;
  for (QByteArray piece : imgs.split(',')) {
    piece.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
    if (piece.isEmpty()) continue;
    auto decoded = QByteArray::fromBase64Encoding(piece, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return replyJson(res, failed);
    QImage img;
    switch (StandinPicture::decode(*decoded, "PNG", &img)) {
      case StandinPicture::Outcome::Ok: break;
      case StandinPicture::Outcome::TooLarge: return replyJson(res, {{"Result", 0}, {"Message", QStringLiteral("图片过大")}});
      case StandinPicture::Outcome::NotAPicture: return replyJson(res, failed);
    }
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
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
  static const QRegularExpression made(QStringLiteral("^uploads/([A-Za-z0-9]{32})\\.jpg(?:#[0-9]{1,5}#[0-9]{1,5})?\\z"));
  QStringList names;
  for (const QString &entry : entries) {
    const QRegularExpressionMatch m = made.match(entry.trimmed());
    if (m.hasMatch()) names << m.captured(1);
  }
  if (names.isEmpty()) return;
  // The records that name the image host's pictures: letters and supply posts.
  const auto named = [&](const QString &field) {
    for (const QString &entry : field.split(QLatin1Char(',')))
      names.removeAll(made.match(entry.trimmed()).captured(1));
  };
  for (const QJsonValue &letter : store.document(QStringLiteral("letters")).value(QStringLiteral("items")).toObject())
    named(letter.toObject().value(QStringLiteral("Image")).toString());
  for (const QJsonValue &post : store.document(supplykit::kSupplyDocument).value(QStringLiteral("posts")).toArray())
    named(post.toObject().value(QStringLiteral("Img")).toString());
  const QDir dir(QDir(store.dataDir()).filePath(QStringLiteral("uploads")));
  for (const QString &name : names) {
    QFile::remove(dir.filePath(name + QStringLiteral(".jpg")));
    QFile::remove(dir.filePath(name + QStringLiteral("_da.jpg")));
  }
}

void registerUploadRoutes(Standin &standin) {
  const std::string prefix = Standin::imagePrefix();
  // The letter page sends "/home/Upload".
  postBothSpellings(standin.http(), prefix, "home/Upload",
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
