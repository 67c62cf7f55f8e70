// The API host's face-photo search "API/FaceShiBie1". The stand-in does no
// face recognition: any real picture matches every member who allows being
// found by face ("isFaceSearch" "1"), ordered by member id, so that runs and
// tests see the same answer every time.
#include <QImage>
#include "RouteKit.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <httplib.h>

#include "FormBody.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinPicture.h"
#include "StandinStore.h"

namespace {
constexpr size_t kMaxBodyBytes = 32u * 1024 * 1024;
constexpr int kNotFound = 0;
constexpr int kFound = 1;
constexpr int kNotAPicture = -200;
constexpr int kNoPicture = -201;


// Ok when every Base64 piece of the field is a picture Qt can read, of a
// size the host agrees to decode; else what the first other one is.
StandinPicture::Outcome allPictures(const QByteArray &field) {
  int pictures = 0;
  for (QByteArray piece : field.split(',')) {
    piece = piece.simplified().replace(' ', QByteArray());
    if (piece.isEmpty()) continue;
    auto decoded = QByteArray::fromBase64Encoding(piece, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return StandinPicture::Outcome::NotAPicture;
    QImage img;
    if (const auto read = StandinPicture::decode(*decoded, nullptr, &img); read != StandinPicture::Outcome::Ok) return read;
    ++pictures;
  }
  return pictures > 0 ? StandinPicture::Outcome::Ok : StandinPicture::Outcome::NotAPicture;
}

// Members who may be found by face, as match entries ordered by id.
QJsonArray faceSearchMembers(const StandinStore &store) {
  QList<QJsonObject> records;
  const QJsonObject byPhone = store.document(QStringLiteral("members")).value(QStringLiteral("byPhone")).toObject();
  for (const QJsonValue &m : byPhone) {
    const QJsonObject record = m.toObject().value(QStringLiteral("record")).toObject();
    if (record.value(QStringLiteral("isFaceSearch")).toVariant().toString() != QLatin1String("1")) continue;
    if (record.value(QStringLiteral("cruID")).toString().isEmpty()) continue;
    records << record;
  }
  std::sort(records.begin(), records.end(), [](const QJsonObject &a, const QJsonObject &b) {
    return a.value(QStringLiteral("cruID")).toString() < b.value(QStringLiteral("cruID")).toString();
  });
  QJsonArray out;
  for (const QJsonObject &r : records) {
    QString name = r.value(QStringLiteral("yl3")).toString();
    if (name.isEmpty()) name = r.value(QStringLiteral("sName")).toString();
    out.append(QJsonObject{{"HeadImg", r.value(QStringLiteral("yl2")).toString()},
                           {"UserName", name},
                           {"CRUID", r.value(QStringLiteral("cruID")).toString()}});
  }
  return out;
}

void handleFaceSearch(Standin &standin, const httplib::Request &req, const httplib::ContentReader &reader,
                      httplib::Response &res) {
  FormBody::Form form;
  switch (FormBody::read(req, reader, kMaxBodyBytes, &form, QString())) {
    case FormBody::Outcome::Ok: break;
    case FormBody::Outcome::TooLarge:
      return replyJson(res, QJsonObject{{"Result", kNotAPicture}, {"Message", QStringLiteral("图片过大")}});
    case FormBody::Outcome::Malformed:
      return replyJson(res, QJsonObject{{"Result", kNotAPicture}, {"Message", QStringLiteral("图片识别失败")}});
    case FormBody::Outcome::Busy: return FormBody::answerFailure(res, FormBody::Outcome::Busy);
  }
  const QByteArray img = form.bytes(QStringLiteral("img"));
  if (img.trimmed().isEmpty())
    return replyJson(res, QJsonObject{{"Result", kNoPicture}, {"Message", QStringLiteral("没有图片")}});
  switch (allPictures(img)) {
    case StandinPicture::Outcome::Ok: break;
    case StandinPicture::Outcome::TooLarge:
      return replyJson(res, QJsonObject{{"Result", kNotAPicture}, {"Message", QStringLiteral("图片过大")}});
    case StandinPicture::Outcome::NotAPicture:
      return replyJson(res, QJsonObject{{"Result", kNotAPicture}, {"Message", QStringLiteral("图片识别失败")}});
  }
  const QJsonArray matches = faceSearchMembers(standin.store());
  if (matches.isEmpty()) return replyJson(res, QJsonObject{{"Result", kNotFound}, {"Message", QStringLiteral("未找到")}});
  replyJson(res, QJsonObject{{"Result", kFound}, {"Data", matches}, {"Message", ""}});
}
}  // namespace

void registerFaceSearchRoutes(Standin &standin) {
  standin.http().Post(Standin::apiPrefix() + "API/FaceShiBie1",
                      [&standin](const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader &reader) { handleFaceSearch(standin, req, reader, res); });
}
