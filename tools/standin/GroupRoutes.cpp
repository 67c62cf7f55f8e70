// Chat groups and circles on the API host: "API/SettingQunHeaderImg" sets a
// group's head picture (its owner only, by the session "token"), and
// "/API/AddMyCirclePerson" puts the acting member's friends into a circle he
// belongs to (type "4"). The messaging host owns who is in a chat group.
#include "GroupRoutes.h"
#include "AccountRoutes.h"
#include "CircleKit.h"
#include "FormBody.h"
#include "HeldPictures.h"
#include "ImHubStore.h"
#include "MemberLedger.h"
#include "UnnamedUploads.h"
#include "ImHub.h"
#include "PrivateFiles.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinPicture.h"
#include "StandinStore.h"
#include "WholeText.h"
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <httplib.h>

namespace {
// The upload, dropPicture and pictureFile build a file name from this id, so digits alone keep
// slashes and dots out of the path. Thirty-three digits or an empty text fail.
bool groupRoutesIsId(const QString &id) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[0-9]{1,32}"));
  return re.match(id).hasMatch();
}

// An id may be stored as a string or a number; "12" and 12 both read as "12". Other kinds, a
// missing value too, read as empty, which matches no circle because an empty mcid is refused
// earlier.
QString groupRoutesText(const QJsonValue &v) {
  return v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toInteger()) : QString();
}

void groupRoutesRefuseSession(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

// Upload, removal and lookup share this path; if they differed, a stored picture would be neither
// found nor removed.
QString groupRoutesPictureDir(Standin &standin) {
  return QDir(standin.store().dataDir()).filePath(QStringLiteral("group-pictures"));
}

// A head picture's form is larger than the HTTP library's own form limit: read whole, with a cap.
constexpr size_t kGroupPictureFormBytes = 8u * 1024 * 1024;

// Sets the picture in two stages. Session, body, ownership and decoding come first, without the
// lock; then, under it, the group is checked again, the charge taken, the file written and the
// record made.
void handleSetGroupPicture(Standin &standin, const httplib::Request &req, httplib::Response &res,
                           const httplib::ContentReader &reader) {
  // The token is a header, so the member is known before the body is read; read() also needs him
  // to decide whose turn a large body takes.
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return groupRoutesRefuseSession(res);
  FormBody::Form form;
  // Busy alone leaves as a plain 503 with Retry-After; the other failures are answered with code 0
  // and a message.
  switch (FormBody::read(req, reader, kGroupPictureFormBytes, &form, member)) {
    case FormBody::Outcome::Ok: break;
    case FormBody::Outcome::TooLarge: return reply(res, 0, QStringLiteral("图片过大"), QJsonValue::Null);
    case FormBody::Outcome::Malformed: return reply(res, 0, QStringLiteral("上传失败"), QJsonValue::Null);
    case FormBody::Outcome::Busy: return FormBody::answerFailure(res, FormBody::Outcome::Busy);
  }
  // The creation step sends "qunId", the settings page "qunID".
  QString groupId = form.text(QStringLiteral("qunId")).trimmed();
  if (groupId.isEmpty()) groupId = form.text(QStringLiteral("qunID")).trimmed();
  if (!groupRoutesIsId(groupId)) return reply(res, 0, QStringLiteral("群组不存在"), QJsonValue::Null);
  const std::optional<SeedData::Group> group = standin.hub().hubStore().group(groupId);
  if (!group) return reply(res, 0, QStringLiteral("群组不存在"), QJsonValue::Null);
  // Tested before decoding, so a member who is not the owner costs no picture work.
  if (group->owner != member) return reply(res, 0, QStringLiteral("只有群主可以设置群头像"), QJsonValue::Null);
  QByteArray text = form.bytes(QStringLiteral("base64"));
  // Line breaks and blanks must go first: the strict decoding below would stop at them and refuse
  // a wrapped but sound text.
  text.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
  const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
  QImage img;
  // An empty field decodes without error to no bytes, so emptiness needs its own test.
  const StandinPicture::Outcome read = decoded && !decoded.decoded.isEmpty()
                                           ? StandinPicture::decode(*decoded, "PNG", &img)
                                           : StandinPicture::Outcome::NotAPicture;
  if (read == StandinPicture::Outcome::TooLarge) return reply(res, 0, QStringLiteral("图片过大"), QJsonValue::Null);
  if (read != StandinPicture::Outcome::Ok) return reply(res, 0, QStringLiteral("上传失败"), QJsonValue::Null);
  // The file holds this fresh JPEG, not the uploaded bytes, so the ".jpg" name fits. Encoding
  // before the lock keeps other picture writers from waiting on it.
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  if (!img.save(&buffer, "JPG", 90)) return reply(res, 0, QStringLiteral("上传失败"), QJsonValue::Null);
  // One picture a group, each replacing the last; it stays until replaced or
  // the group is dissolved, held against its owner until then. The group is
  // looked at again under the lock its dissolution takes to remove it.
  std::lock_guard<std::mutex> writing(heldpictures::writing(standin));
  // The owner is compared again too, so a member who lost the group while his picture was decoded
  // is not charged for it.
  const std::optional<SeedData::Group> still = standin.hub().hubStore().group(groupId);
  if (!still || still->owner != member) return reply(res, 0, QStringLiteral("群组不存在"), QJsonValue::Null);
  // One figure serves charge, unstored and stored, so what is given back later equals what was
  // taken.
  const qint64 bytes = unnameduploads::fileBytes(jpeg.size());
  // Charged before the write, so a refusal leaves the old file alone. The old picture still counts
  // here: replacing one of 40960 bytes with one of 20480 holds 61440 until stored() gives the
  // 40960 back.
  switch (heldpictures::charge(standin, member, bytes)) {
    case 1: break;
    case 0: return reply(res, 0, QString::fromUtf8(MemberLedger::kRefusal), QJsonValue::Null);
    default: return reply(res, 0, QStringLiteral("上传失败"), QJsonValue::Null);
  }
  const QString dir = groupRoutesPictureDir(standin);
  if (!PrivateFiles::makePrivateDir(dir) || !PrivateFiles::writeAtomically(QDir(dir).filePath(groupId + ".jpg"), jpeg)) {
    // Only the new charge is undone; the record of the picture before stays, with its own charge.
    heldpictures::unstored(standin, member, bytes);
    return reply(res, 0, QStringLiteral("上传失败"), QJsonValue::Null);
  }
  // Recorded only once the file is in place; this is also what releases the replaced picture's
  // charge.
  heldpictures::stored(standin, grouproutes::pictureAddress(groupId), member, bytes);
  reply(res, 1, QStringLiteral("设置成功"), QJsonValue::Null);
}

// Checks the whole list of friends first, then finds the circle and adds them in a single update
// of the circles document.
void handleAddCirclePerson(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  // "cruid" must name the session's own member; a mismatch is answered like a lost session.
  if (member.isEmpty() || param(req, "cruid").trimmed() != member) return groupRoutesRefuseSession(res);
  const QString circleId = param(req, "mcid").trimmed();
  if (param(req, "type") != QLatin1String("4") || circleId.isEmpty())
    return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  QStringList ids;
  // One id that is no friend refuses the whole request before anything is stored. Empty pieces are
  // skipped: "5,,7, 5" yields 5 and 7.
  for (const QString &raw : param(req, "ids").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString id = raw.trimmed();
    // Only the acting member's own friends go in.
    if (!groupRoutesIsId(id) || !standin.hub().hubStore().areContacts(member, id))
      return reply(res, 0, QStringLiteral("只能添加自己的好友"), QJsonValue::Null);
    // Repeats must go here: roleOf below looks at the circle as it was before the appends, so a
    // repeated id would be added twice.
    if (!ids.contains(id)) ids.append(id);
  }
  if (ids.isEmpty()) return reply(res, 0, QStringLiteral("请选择好友"), QJsonValue::Null);
  circlekit::ensureSeeded(standin.store());
  // update() returns false for a missing circle, a refusal and a failed write alike; this tells
  // them apart.
  enum class Outcome { Missing, Refused, Added } outcome = Outcome::Missing;
  const bool stored = standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject circle = list.at(c).toObject();
      if (groupRoutesText(circle.value(QStringLiteral("ID"))) != circleId) continue;
      // The circle's creator puts his friends in; no one else.
      if (circlekit::roleOf(circle, member) < 3) {
        outcome = Outcome::Refused;
        return false;
      }
      QJsonArray members = circle.value(QStringLiteral("members")).toArray();
      // Friends who already have a role are passed over, and the answer is still success when
      // nobody new was left to add.
      for (const QString &id : ids)
        if (circlekit::roleOf(circle, id) == 0) members.append(QJsonObject{{"cruid", id}, {"yl", 1}});
      // Qt's JSON objects and arrays are values, so the change is carried back by hand: members
      // into circle, circle into list, list into doc. Leaving out one step loses it.
      circle.insert(QStringLiteral("members"), members);
      list.replace(c, circle);
      doc.insert(QStringLiteral("circles"), list);
      outcome = Outcome::Added;
      return true;
    }
    return false;
  });
  // The outcome is looked at before `stored`, which is false for these two cases as well.
  if (outcome == Outcome::Refused) return reply(res, 0, QStringLiteral("只有圈主可以添加成员"), QJsonValue::Null);
  if (outcome == Outcome::Missing) return reply(res, 0, QStringLiteral("圈子不存在"), QJsonValue::Null);
  if (!stored) return reply(res, 0, QStringLiteral("添加失败"), QJsonValue::Null);
  reply(res, 1, QStringLiteral("添加成功"), QJsonValue::Null);
}
}  // namespace

// Also the key of the picture's held record: stored() and gone() must get the same text, or the
// charge is not given back.
QString grouproutes::pictureAddress(const QString &groupId) { return QStringLiteral("Upload/app_QTX/%1.jpg").arg(groupId); }

// File and record go under the lock the upload holds, so neither runs in the middle of the other.
// A group without a picture passes through with nothing released.
void grouproutes::dropPicture(Standin &standin, const QString &groupId) {
  if (!groupRoutesIsId(groupId)) return;
  std::lock_guard<std::mutex> writing(heldpictures::writing(standin));
  QFile::remove(QDir(groupRoutesPictureDir(standin)).filePath(groupId + ".jpg"));
  heldpictures::gone(standin, pictureAddress(groupId));
}

// Takes no lock, so the path tells only that the file was there at the time of the call.
QString grouproutes::pictureFile(Standin &standin, const QString &groupId) {
  if (!groupRoutesIsId(groupId)) return {};
  const QString path = QDir(groupRoutesPictureDir(standin)).filePath(groupId + ".jpg");
  return QFile::exists(path) ? path : QString();
}

void registerGroupRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  // A dissolved group's picture goes with it, and gives its owner's room back.
  standin.hub().setGroupDissolvedHandler([&standin](const QString &groupId) { grouproutes::dropPicture(standin, groupId); });
  // This handler takes a ContentReader because its body may reach 8 MiB; the circle route below
  // reads plain parameters.
  postBothSpellings(standin.http(), prefix, "API/SettingQunHeaderImg", groupRoutesRefuseSession,
                    [&standin](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
                      handleSetGroupPicture(standin, req, res, reader);
                    });
  postBothSpellings(standin.http(), prefix, "API/AddMyCirclePerson", groupRoutesRefuseSession,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleAddCirclePerson(standin, req, res); });
}
