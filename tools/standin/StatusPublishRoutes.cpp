// Publishing a status post ("API/AddSincerityring2", the one-shot POST): the
// session's member only, a text of 5 to 300 characters without a space at
// either end, one to nine PNG pictures in Base64 (stored as JPEG with their
// "_da" versions beside them), the visibility and its friend lists, the
// place and its region fields. What the host refuses answers -22 (the text),
// -23 (the pictures) or -24 (the visibility) with a "Message" for the member.
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <cmath>
#include <httplib.h>

#include "AccountRoutes.h"
#include "FormBody.h"
#include "ImHub.h"
#include "MemberLedger.h"
#include "PrivateFiles.h"
#include "RouteKit.h"
#include "Standin.h"
#include "StandinPicture.h"
#include "StatusPostStore.h"
#include "UnnamedUploads.h"

namespace {

// Nine pictures whose shorter side is 640, as PNG in Base64, stay well below.
constexpr size_t kStatusPublishBytes = 64u * 1024 * 1024;
constexpr int kStatusPublishMaxPictures = 9;
constexpr int kStatusPublishFieldChars = 100;

struct StatusPublishRefusal {
  int result = 1;
  QString message;
};

StatusPublishRefusal statusPublishCheckText(const QString &content) {
  if (content.size() < 5 || content.size() > 300) return {-22, QStringLiteral("动态内容须为5到300字")};
  if (content.startsWith(QLatin1Char(' ')) || content.endsWith(QLatin1Char(' ')))
    return {-22, QStringLiteral("发布内容首尾不能为空格")};
  return {};
}

// The pictures, decoded; a refusal when one is not a readable PNG.
StatusPublishRefusal statusPublishPictures(const QByteArray &imgs, QList<QImage> *out) {
  for (QByteArray piece : imgs.split(',')) {
    piece.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
    if (piece.isEmpty()) continue;
    if (out->size() == kStatusPublishMaxPictures) return {-23, QStringLiteral("最多只能传九张图片")};
    const auto decoded = QByteArray::fromBase64Encoding(piece, QByteArray::AbortOnBase64DecodingErrors);
    QImage img;
    const StandinPicture::Outcome read =
        decoded ? StandinPicture::decode(*decoded, "PNG", &img) : StandinPicture::Outcome::NotAPicture;
    if (read == StandinPicture::Outcome::TooLarge) return {-23, QStringLiteral("图片过大")};
    if (read != StandinPicture::Outcome::Ok) return {-23, QStringLiteral("图片无法读取，请重新选择")};
    out->append(img);
  }
  if (out->isEmpty()) return {-23, QStringLiteral("请至少上传一张图片")};
  return {};
}

QStringList statusPublishIds(const QString &text) {
  QStringList out;
  for (const QString &s : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
    if (!s.trimmed().isEmpty() && !out.contains(s.trimmed())) out << s.trimmed();
  return out;
}

// The visibility and its lists: only the author's friends may be named.
StatusPublishRefusal statusPublishVisibility(Standin &standin, const QString &author, const QString &state,
                                             const QStringList &shown,
                                             const QStringList &hidden) {
  static const QStringList known{"1", "2", "3", "4", "5"};
  if (!known.contains(state)) return {-24, QStringLiteral("公开程度不正确")};
  for (const QString &id : shown + hidden)
    if (!statuspoststore::areFriends(standin, author, id)) return {-24, QStringLiteral("只能选择自己的好友")};
  if (state == QLatin1String("3") && shown.isEmpty()) return {-24, QStringLiteral("请选择可以看的好友")};
  if (state == QLatin1String("4") && hidden.isEmpty()) return {-24, QStringLiteral("请选择不给谁看的好友")};
  return {};
}

// "longitude,latitude" when both are numbers in range and not both zero; "" otherwise.
QString statusPublishPoint(const QString &text) {
  const QStringList parts = text.split(QLatin1Char(','));
  if (parts.size() != 2) return {};
  bool okLng = false, okLat = false;
  const double lng = parts[0].trimmed().toDouble(&okLng), lat = parts[1].trimmed().toDouble(&okLat);
  if (!okLng || !okLat || !std::isfinite(lng) || !std::isfinite(lat) || std::fabs(lng) > 180 || std::fabs(lat) > 90)
    return {};
  if (lng == 0 && lat == 0) return {};
  return QStringLiteral("%1,%2").arg(lng, 0, 'f', 6).arg(lat, 0, 'f', 6);
}

QByteArray statusPublishJpeg(const QImage &img) {
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  return img.save(&buffer, "JPG", 90) ? jpeg : QByteArray();
}

void handleStatusPublish(Standin &standin, const httplib::Request &req, httplib::Response &res,
                         const httplib::ContentReader &reader) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return sessionExpiredNull(res);
  FormBody::Form form;
  switch (FormBody::read(req, reader, kStatusPublishBytes, &form, member)) {
    case FormBody::Outcome::Ok: break;
    case FormBody::Outcome::TooLarge: return reply(res, -23, QStringLiteral("图片过大"), QJsonValue::Null);
    case FormBody::Outcome::Malformed: return reply(res, 0, QStringLiteral("发布失败"), QJsonValue::Null);
    case FormBody::Outcome::Busy: return FormBody::answerFailure(res, FormBody::Outcome::Busy);
  }
  if (form.text(QStringLiteral("fbz_ID")).trimmed() != member) return sessionExpiredNull(res);

  const QString content = form.text(QStringLiteral("Content"));
  StatusPublishRefusal refusal = statusPublishCheckText(content);
  if (refusal.result < 1) return reply(res, refusal.result, refusal.message, QJsonValue::Null);
  QList<QImage> pictures;
  refusal = statusPublishPictures(form.bytes(QStringLiteral("Imgs")), &pictures);
  if (refusal.result < 1) return reply(res, refusal.result, refusal.message, QJsonValue::Null);
  const QString state = form.text(QStringLiteral("qxState")).trimmed();
  const QStringList shown = statusPublishIds(form.text(QStringLiteral("bf_CRUIDs")));
  const QStringList hidden = statusPublishIds(form.text(QStringLiteral("bzk_CRUIDs")));
  refusal = statusPublishVisibility(standin, member, state, shown, hidden);
  if (refusal.result < 1) return reply(res, refusal.result, refusal.message, QJsonValue::Null);

  // Who publishes, and his name, come from his record, never from the form.
  const QString name = statuspoststore::memberName(standin, member);
  const QString point = statusPublishPoint(form.text(QStringLiteral("Point")));
  auto field = [&form, &point](const char *key) {
    // The place goes with a position only, as the app sends it.
    return point.isEmpty() ? QString() : form.text(QString::fromLatin1(key)).trimmed().left(kStatusPublishFieldChars);
  };
  // The request's "yl0", "yl9" and "yl8" are the region; in the stored post
  // those names hold the likers and the comments (kept as the list "comments").
  const QJsonObject post{{"Content", content},
                         {"HeadImg", QJsonValue::Null},
                         {"fbz_ID", member},
                         {"fbz_Name", name},
                         {"Time", QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))},
                         {"Point", point},
                         {"Addresss", field("Addresss")},
                         {"province", field("yl0")},
                         {"city", field("yl9")},
                         {"area", field("yl8")},
                         {"qxState", state.toInt()},
                         {"Despise", 0},
                         {"yl0", "[]"},
                         {"comments", QJsonArray()},
                         {"yl13", "[]"},
                         {"bf_CRUIDs", shown.join(QLatin1Char(','))},
                         {"bzk_CRUIDs", hidden.join(QLatin1Char(','))}};
  const QString dir = statuspoststore::pictureDir(standin);
  if (!PrivateFiles::makePrivateDir(dir)) return reply(res, 0, QStringLiteral("发布失败"), QJsonValue::Null);
  // Coded before anything is held: what the post keeps on disk (each picture
  // and its large version) is charged to its author first.
  QList<QByteArray> jpegs;
  qint64 bytes = 0;
  for (const QImage &picture : pictures) {
    jpegs << statusPublishJpeg(picture);
    if (jpegs.last().isEmpty()) return reply(res, 0, QStringLiteral("发布失败"), QJsonValue::Null);
    bytes += unnameduploads::diskBytes(jpegs.last().size());
  }
  switch (standin.hub().hubStore().charge({member, 1, bytes})) {
    case 1: break;
    case 0: return reply(res, 0, QString::fromUtf8(MemberLedger::kRefusal), QJsonValue::Null);
    default: return reply(res, 0, QStringLiteral("发布失败"), QJsonValue::Null);
  }
  const qint64 id = statuspoststore::addPost(standin, post, [&](qint64 newId, QJsonObject &stored) {
    QString imgs;
    for (int i = 0; i < jpegs.size(); ++i) {
      const QString base = QStringLiteral("%1_%2").arg(newId).arg(i);
      if (!PrivateFiles::writeAtomically(QDir(dir).filePath(base + ".jpg"), jpegs[i]) ||
          !PrivateFiles::writeAtomically(QDir(dir).filePath(base + "_da.jpg"), jpegs[i]))
        return false;
      imgs += QStringLiteral("Upload/Moments/%1.jpg,").arg(base);
    }
    stored.insert(QStringLiteral("Imgs"), imgs);
    return true;
  });
  if (id == 0) {
    standin.hub().hubStore().release(member, 1, bytes);
    return reply(res, 0, QStringLiteral("发布失败"), QJsonValue::Null);
  }
  reply(res, 1, QStringLiteral("发布成功"), QJsonValue(double(id)));
}

}  // namespace

void registerStatusPublishRoutes(Standin &standin) {
  standin.http().Post(Standin::apiPrefix() + "API/AddSincerityring2", sessionExpiredNull,
                      [&standin](const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader &reader) { handleStatusPublish(standin, req, res, reader); });
}
