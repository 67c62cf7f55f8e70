// The image host: "home/Upload" takes pictures as Base64 PNG texts and serves
// them back under "uploads/", with the "_da.jpg" large version beside each.
#include "FormBody.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrlQuery>
#include <QUuid>
#include <httplib.h>

namespace {
constexpr size_t kMaxUploadBytes = 64u * 1024 * 1024;

QString uploadDir(Standin &standin) { return QDir(standin.store().dataDir()).filePath(QStringLiteral("uploads")); }


bool writeJpeg(const QImage &img, const QString &path) {
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly)) return false;
  if (!img.save(&f, "JPG", 90)) return false;
  return f.commit();
}

void handleUpload(Standin &standin, const httplib::Request &req, httplib::Response &res,
                  const httplib::ContentReader &reader) {
  const QJsonObject failed{{"Result", 0}, {"Message", QStringLiteral("上传失败")}};
  const std::optional<std::string> body = FormBody::read(reader, kMaxUploadBytes);
  if (!body) return replyJson(res, failed);
  const auto fields = FormBody::fields(*body);
  const QString imgs = fields.value(QStringLiteral("imgs"));
  if (imgs.trimmed().isEmpty()) return replyJson(res, failed);

  QDir().mkpath(uploadDir(standin));
  QString field;
  for (QString piece : imgs.split(',', Qt::SkipEmptyParts)) {
    piece.remove('\r').remove('\n').remove(' ');
    auto decoded = QByteArray::fromBase64Encoding(piece.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return replyJson(res, failed);
    QImage img;
    if (!img.loadFromData(*decoded, "PNG")) return replyJson(res, failed);
    const QString id = QUuid::createUuid().toString(QUuid::Id128);
    const QString dir = uploadDir(standin);
    if (!writeJpeg(img, QDir(dir).filePath(id + ".jpg")) || !writeJpeg(img, QDir(dir).filePath(id + "_da.jpg")))
      return replyJson(res, failed);
    field += QStringLiteral("uploads/%1.jpg#%2#%3,").arg(id).arg(img.width()).arg(img.height());
  }
  replyJson(res, QJsonObject{{"Result", 1}, {"path", field}, {"Message", ""}});
}
}  // namespace

void registerUploadRoutes(Standin &standin) {
  const std::string prefix = Standin::imagePrefix();
  // The letter page sends "/home/Upload" after the base address; accept both.
  for (const std::string &path : {prefix + "home/Upload", prefix + "/home/Upload"}) {
    standin.http().Post(path, [&standin](const httplib::Request &req, httplib::Response &res,
                                         const httplib::ContentReader &reader) {
      handleUpload(standin, req, res, reader);
    });
  }
  // Only names the host made itself are served: no path can leave the folder.
  standin.http().Get(prefix + R"(uploads/([A-Za-z0-9]{32}(?:_da)?\.jpg))",
                     [&standin](const httplib::Request &req, httplib::Response &res) {
                       QFile f(QDir(uploadDir(standin)).filePath(QString::fromStdString(req.matches[1].str())));
                       if (!f.open(QIODevice::ReadOnly)) {
                         res.status = 404;
                         return;
                       }
                       const QByteArray bytes = f.readAll();
                       res.set_content(bytes.constData(), bytes.size(), "image/jpeg");
                     });
}
