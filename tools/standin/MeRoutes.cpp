// The "me" tab's host side, each route acting only for the member of the
// session "token": the signature "/API/UpdateUser_qm", the feedback box
// "/api/ViewData/Feedback_collection" and the avatar "/api/ViewData/UpdateUser"
// (a PNG kept as DATA/avatars/<cruID>.jpg and a full-size copy, served under
// "Upload/Avatar/"; no face check runs here, a picture that is no PNG gets -10), each
// under both spellings (postBothSpellings). A named member other than the
// session's is refused.
// The older personal page's two: "API/GetPYQ_Imgs" (the latest posts with
// pictures by the members named in "ids" that the session's member may see,
// ten a page, "Data" as JSON text) and "mobile/Home/UpdateUser" (the avatar
// again, for "user", stored as above).
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <optional>
#include <utility>
#include <algorithm>
#include <QJsonObject>
#include <QUuid>
#include <httplib.h>

#include "AccountRoutes.h"
#include "FormBody.h"
#include "HeldPictures.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "MemberLedger.h"
#include "UnnamedUploads.h"
#include "PrivateFiles.h"
#include "StandinPicture.h"
#include "ImAccountBook.h"
#include "MeRoutes.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"
#include "StatusPostStore.h"
#include "StoredFiles.h"

namespace {
constexpr int kMeSignatureLimit = 34;
constexpr int kMeFeedbackLimit = 500;
// Feedback kept a member; the oldest goes first.
constexpr int kMeFeedbackKept = 200;
const QString kMeFeedback = QStringLiteral("feedback");

void meServePost(Standin &standin, const std::string &path,
               void (*handler)(Standin &, const QString &, const httplib::Request &, httplib::Response &)) {
  auto route = [&standin, handler](const httplib::Request &req, httplib::Response &res) {
    const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
    if (member.isEmpty()) return sessionExpiredNull(res);
    handler(standin, member, req, res);
  };
  postBothSpellings(standin.http(), Standin::apiPrefix(), path, sessionExpiredNull, route);
}

void handleMeSignature(Standin &standin, const QString &member, const httplib::Request &req, httplib::Response &res) {
  if (param(req, "cruid").trimmed() != member) return reply(res, -1, QStringLiteral("无权修改"));
  const QString qm = param(req, "qm");
  if (qm.isEmpty() || qm.size() > kMeSignatureLimit) return reply(res, -1, QStringLiteral("个性签名最多34字"));
  const bool stored = MeRoutes::updateRecord(standin.store(), member, [&](QJsonObject &record) {
    record.insert("qm", qm);
  });
  if (!stored) return reply(res, 0, QStringLiteral("修改失败"));
  reply(res, 1, QStringLiteral("修改成功"));
}

void handleMeFeedback(Standin &standin, const QString &member, const httplib::Request &req, httplib::Response &res) {
  if (param(req, "cruid").trimmed() != member) return reply(res, -1, QStringLiteral("无权提交"));
  const QString content = param(req, "content");
  // Words the member can act on: the app shows a refusal as the host words it.
  if (content.trimmed().isEmpty()) return reply(res, -1, QStringLiteral("意见内容不能为空"));
  if (content.size() > kMeFeedbackLimit) return reply(res, -1, QStringLiteral("意见最多500字"));
  const bool stored = standin.store().update(kMeFeedback, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(member).toArray();
    list.append(QJsonObject{{"content", content}, {"time", QDateTime::currentSecsSinceEpoch()}});
    while (list.size() > kMeFeedbackKept) list.removeFirst();
    doc.insert(member, list);
    return true;
  });
  if (!stored) return reply(res, 0, QStringLiteral("提交失败"));
  reply(res, 1, QStringLiteral("提交成功"));
}
constexpr size_t kMeMaxAvatarBytes = 16u * 1024 * 1024;
constexpr int kMeAvatarSide = 160;

QString meAvatarFile(Standin &standin, const QString &cruID, bool big) {
  return QDir(QDir(standin.store().dataDir()).filePath(QStringLiteral("avatars")))
      .filePath(cruID + (big ? QStringLiteral("_big.jpg") : QStringLiteral(".jpg")));
}

QByteArray meJpeg(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG", 90);
  return bytes;
}

// Stores the Base64 PNG text as the member's avatar and its full-size copy;
// the two paths, or nothing when the picture is no PNG or cannot be written,
// or (*refused: the words) too large or beyond the member's bounds.
std::optional<std::pair<QString, QString>> meStoreAvatar(Standin &standin, const QString &member, QByteArray b64,
                                                         QString *refused) {
  b64.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
  const auto png = QByteArray::fromBase64Encoding(b64, QByteArray::AbortOnBase64DecodingErrors);
  QImage picture;
  const StandinPicture::Outcome read =
      png ? StandinPicture::decode(*png, "PNG", &picture) : StandinPicture::Outcome::NotAPicture;
  if (read == StandinPicture::Outcome::TooLarge) *refused = QStringLiteral("图片过大");
  if (read != StandinPicture::Outcome::Ok) return std::nullopt;
  // The member id is the host's own, so no path comes from outside.
  const QString dir = QDir(standin.store().dataDir()).filePath(QStringLiteral("avatars"));
  const QImage small = picture.scaled(kMeAvatarSide, kMeAvatarSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QByteArray big = meJpeg(picture), little = meJpeg(small);
  // One avatar a member, each replacing the last: held against him until
  // replaced, the one it replaces giving its room back.
  const qint64 bytes = unnameduploads::fileBytes(big.size()) + unnameduploads::fileBytes(little.size());
  std::lock_guard<std::mutex> writing(heldpictures::writing(standin));
  if (const int charged = heldpictures::charge(standin, member, bytes); charged != 1) {
    if (charged == 0) *refused = QString::fromUtf8(MemberLedger::kRefusal);
    return std::nullopt;
  }
  if (!PrivateFiles::makePrivateDir(dir) || !PrivateFiles::writeAtomically(meAvatarFile(standin, member, true), big) ||
      !PrivateFiles::writeAtomically(meAvatarFile(standin, member, false), little)) {
    heldpictures::unstored(standin, member, bytes);
    return std::nullopt;
  }
  heldpictures::stored(standin, QStringLiteral("Upload/Avatar/%1.jpg").arg(member), member, bytes);
  const QString filePath = QStringLiteral("Upload/Avatar/%1.jpg").arg(member);
  const QString bigImg = QStringLiteral("Upload/Avatar/%1_big.jpg").arg(member);
  MeRoutes::updateRecord(standin.store(), member, [&](QJsonObject &r) {
    r.insert("yl2", filePath);
    r.insert("_yl2", bigImg);
  });
  return std::make_pair(filePath, bigImg);
}

// Reads a form that may be large; false when the answer has been given.
bool meReadForm(const httplib::Request &req, const httplib::ContentReader &reader, size_t cap, httplib::Response &res,
                const QString &member, FormBody::Form *form) {
  switch (FormBody::read(req, reader, cap, form, member)) {
    case FormBody::Outcome::Ok: return true;
    case FormBody::Outcome::TooLarge:
    case FormBody::Outcome::Malformed: reply(res, -10, QStringLiteral("头像上传失败"), QJsonValue::Null); return false;
    case FormBody::Outcome::Busy: FormBody::answerFailure(res, FormBody::Outcome::Busy); return false;
  }
  return false;
}

void handleMeAvatar(Standin &standin, const httplib::Request &req, httplib::Response &res,
                  const httplib::ContentReader &reader) {
  // The session first: the form is read for a member only.
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return sessionExpiredNull(res);
  FormBody::Form form;
  if (!meReadForm(req, reader, kMeMaxAvatarBytes, res, member, &form)) return;
  const QJsonObject record = MeRoutes::recordOf(standin.store(), member);
  if (record.isEmpty() || form.text("SUID").trimmed() != record.value("SUID").toVariant().toString())
    return reply(res, -1, QStringLiteral("无权修改"), QJsonValue::Null);
  QString refused;
  const auto stored = meStoreAvatar(standin, member, form.bytes("base64"), &refused);
  if (!stored) return reply(res, -10, refused.isEmpty() ? QStringLiteral("头像上传失败") : refused, QJsonValue::Null);
  reply(res, 1, QStringLiteral("修改成功"), QJsonObject{{"BigImg", stored->second}, {"filePath", stored->first}});
}

// The older page's avatar: the member is named by "user".
void handleMeOlderAvatar(Standin &standin, const httplib::Request &req, httplib::Response &res,
                         const httplib::ContentReader &reader) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return sessionExpiredNull(res);
  FormBody::Form form;
  if (!meReadForm(req, reader, kMeMaxAvatarBytes, res, member, &form)) return;
  if (form.text("user").trimmed() != member) return reply(res, -1, QStringLiteral("无权修改"), QJsonValue::Null);
  QString refused;
  const auto stored = meStoreAvatar(standin, member, form.bytes("base64"), &refused);
  if (!stored) return reply(res, -10, refused.isEmpty() ? QStringLiteral("头像上传失败") : refused, QJsonValue::Null);
  reply(res, 1, QStringLiteral("修改成功"), QJsonObject{{"BigImg", stored->second}, {"filePath", stored->first}});
}

// "ids" grows with the contacts: read past the HTTP library's small form limit.
constexpr size_t kMePyqFormBytes = 1024 * 1024;
constexpr int kMePyqPageSize = 10;

void handleMePyqImages(Standin &standin, const httplib::Request &req, httplib::Response &res,
                       const httplib::ContentReader &reader) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return sessionExpiredNull(res);
  FormBody::Form form;
  switch (FormBody::read(req, reader, kMePyqFormBytes, &form, member)) {
    case FormBody::Outcome::Ok: break;
    case FormBody::Outcome::TooLarge:
    case FormBody::Outcome::Malformed: return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
    case FormBody::Outcome::Busy: return FormBody::answerFailure(res, FormBody::Outcome::Busy);
  }
  if (form.text("id").trimmed() != member) return reply(res, -1, QStringLiteral("无权查看"), QJsonValue::Null);
  QSet<QString> authors;
  for (const QString &id : form.text("ids").split(QLatin1Char(',')))
    if (!id.trimmed().isEmpty()) authors.insert(id.trimmed());
  const std::optional<qint64> page = pageIndexOf(form.text("PageIndex"));
  if (!page) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  QJsonArray hits;
  qint64 skip = (*page - 1) * kMePyqPageSize;
  for (const QJsonValue &v : statuspoststore::postsSeenBy(standin, member)) {
    const QJsonObject post = v.toObject();
    if (!authors.contains(post.value("fbz_ID").toVariant().toString())) continue;
    if (post.value("Imgs").toString().trimmed().isEmpty()) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    hits.append(post);
    if (hits.size() == kMePyqPageSize) break;
  }
  reply(res, 1, QString(), QString::fromUtf8(QJsonDocument(hits).toJson(QJsonDocument::Compact)));
}

void serveMeAvatarPicture(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString cruID = QString::fromStdString(req.matches[1]);
  if (!storedfiles::serve(req, res, meAvatarFile(standin, cruID, req.matches[2].length() > 0), "image/jpeg"))
    res.status = 404;
}
}  // namespace

QString MeRoutes::phoneOf(const StandinStore &store, const QString &cruID) {
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it)
    if (it.value().toObject().value("record").toObject().value("cruID").toVariant().toString() == cruID)
      return it.key();
  return {};
}

QJsonObject MeRoutes::recordOf(const StandinStore &store, const QString &cruID) {
  const QString phone = phoneOf(store, cruID);
  if (phone.isEmpty()) return {};
  return store.document(kMembers).value(kByPhone).toObject().value(phone).toObject().value("record").toObject();
}

bool MeRoutes::updateRecord(StandinStore &store, const QString &cruID, const std::function<void(QJsonObject &)> &change) {
  const QString phone = phoneOf(store, cruID);
  if (phone.isEmpty()) return false;
  return store.update(kMembers, [&](QJsonObject &doc) {
    QJsonObject byPhone = doc.value(kByPhone).toObject();
    QJsonObject entry = byPhone.value(phone).toObject();
    QJsonObject record = entry.value("record").toObject();
    if (record.value("cruID").toVariant().toString() != cruID) return false;
    change(record);
    entry.insert("record", record);
    byPhone.insert(phone, entry);
    doc.insert(kByPhone, byPhone);
    return true;
  });
}

void registerMeRoutes(Standin &standin) {
  // The service desk's messaging account, which "联系我们" chats with. Its
  // password is made here and never shown, so nobody signs in as the desk.
  if (!standin.accounts().exists(MeRoutes::kServiceAccount))
    standin.accounts().registerAccount(MeRoutes::kServiceAccount,
                                       QUuid::createUuid().toString(QUuid::WithoutBraces) + QUuid::createUuid().toString());
  meServePost(standin, "API/UpdateUser_qm", handleMeSignature);
  postBothSpellings(standin.http(), Standin::apiPrefix(), "api/ViewData/UpdateUser", sessionExpiredNull,
                    [&standin](const httplib::Request &req, httplib::Response &res,
                               const httplib::ContentReader &reader) { handleMeAvatar(standin, req, res, reader); });
  standin.http().Get(Standin::apiPrefix() + R"(Upload/Avatar/([0-9]{1,32})(_big)?\.jpg)",
                     [&standin](const httplib::Request &req, httplib::Response &res) {
                       serveMeAvatarPicture(standin, req, res);
                     });
  meServePost(standin, "api/ViewData/Feedback_collection", handleMeFeedback);
  standin.http().Post(Standin::apiPrefix() + "API/GetPYQ_Imgs", sessionExpiredNull,
                      [&standin](const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader &reader) { handleMePyqImages(standin, req, res, reader); });
  standin.http().Post(Standin::apiPrefix() + "mobile/Home/UpdateUser", sessionExpiredNull,
                      [&standin](const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader &reader) { handleMeOlderAvatar(standin, req, res, reader); });
}
