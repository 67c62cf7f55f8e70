// Writing into circles and making them, on the API host: a circle post with
// its pictures ("API/AddSincerityring1"), a circle notice
// ("API/MyCircleNoticeAdd"), a new circle for a chat group the member owns
// ("API/AddMyCircle") and a change of one ("/API/UpdateMyCircle"). Every
// route acts for the member of the session token only. Pictures arrive as
// Base64 PNG texts and are kept as JPEG files, served under
// "Upload/CirclePost/" (posts and notices) and "Upload/CircleHead/" (avatars, PNG).
// Notices live on their circle as "notices": [{"ID", "cID", "Title",
// "Content", "PublisherCRUID", "PublisherName", "PublisherCode", "yl1",
// "createTime"}], newest first.
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <functional>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "FormBody.h"
#include "HeldPictures.h"
#include "ImHub.h"
#include "MemberLedger.h"
#include "MeRoutes.h"
#include "PrivateFiles.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StatusPostStore.h"
#include "StandinPicture.h"
#include "StandinStore.h"
#include "StoredFiles.h"
#include "UnnamedUploads.h"

namespace {

// Nine photos scaled to 640 on their shorter side, as Base64 PNG.
constexpr size_t kPublishFormBytes = 48u * 1024 * 1024;
constexpr int kPublishMaxPictures = 9;
constexpr int kPublishMaxCircles = 10;
constexpr int kPublishMaxName = 8;
constexpr int kPublishMaxRemark = 100;
constexpr int kPublishMaxTags = 6;
constexpr int kPublishMaxTag = 5;

// The introduction and tags beyond the editor's limits, refused whole; empty when they fit.
QString publishCircleTextsRefusal(const FormBody::Form &form) {
  if (form.text(QStringLiteral("remark")).size() > kPublishMaxRemark) return QStringLiteral("圈子介绍不能超过100字");
  const QStringList tags = form.text(QStringLiteral("bq")).split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (tags.size() > kPublishMaxTags) return QStringLiteral("每个圈子最多6个标签");
  for (const QString &tag : tags)
    if (tag.size() > kPublishMaxTag) return QStringLiteral("标签字数需要小于6");
  return {};
}

QString publishText(const QJsonValue &v) { return v.isString() ? v.toString() : v.toVariant().toString(); }

QString publishNow() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QString publishPostPictureDir(Standin &standin) { return circlekit::pictureDir(standin.store()); }
QString publishHeadPictureDir(Standin &standin) { return circlekit::headPictureDir(standin.store()); }

void publishRefuseSession(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

// Reads the form; false (answered) when it cannot be read.
bool publishReadForm(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader,
                     const QString &member, FormBody::Form *form) {
  switch (FormBody::read(req, reader, kPublishFormBytes, form, member)) {
    case FormBody::Outcome::Ok: return true;
    case FormBody::Outcome::TooLarge: reply(res, 0, QStringLiteral("图片过大"), QJsonValue::Null); return false;
    case FormBody::Outcome::Malformed: reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null); return false;
    case FormBody::Outcome::Busy: FormBody::answerFailure(res, FormBody::Outcome::Busy); return false;
  }
  return false;
}

// The pictures of a "," joined Base64 PNG field; nullopt when one is no PNG,
// or (*tooLarge) larger than the host decodes.
std::optional<QList<QImage>> publishDecodePictures(const QByteArray &field, bool *tooLarge) {
  QList<QImage> out;
  for (QByteArray piece : field.split(',')) {
    piece.replace('\r', QByteArray()).replace('\n', QByteArray()).replace(' ', QByteArray());
    if (piece.isEmpty()) continue;
    const auto decoded = QByteArray::fromBase64Encoding(piece, QByteArray::AbortOnBase64DecodingErrors);
    QImage img;
    const StandinPicture::Outcome read =
        decoded ? StandinPicture::decode(*decoded, "PNG", &img) : StandinPicture::Outcome::NotAPicture;
    *tooLarge = read == StandinPicture::Outcome::TooLarge;
    if (read != StandinPicture::Outcome::Ok) return std::nullopt;
    out << img;
  }
  return out;
}

// A picture coded as it is kept, with its size.
struct PublishCoded {
  QByteArray bytes;
  QSize size;
};

// The pictures coded before anything is held or written; nullopt when one
// cannot be.
std::optional<QList<PublishCoded>> publishCode(const QList<QImage> &pictures, const char *format = "JPG") {
  QList<PublishCoded> out;
  for (const QImage &img : pictures) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, format, 88)) return std::nullopt;
    out << PublishCoded{bytes, img.size()};
  }
  return out;
}

// What they hold on disk, each file in whole blocks.
qint64 publishDiskBytes(const QList<PublishCoded> &pictures) {
  qint64 bytes = 0;
  for (const PublishCoded &p : pictures) bytes += unnameduploads::fileBytes(p.bytes.size());
  return bytes;
}

// Charges what a record's pictures hold to the member before they are
// written, in his window and held until they go; false when answered:
// refused beyond his bounds, or not charged.
bool publishCharge(Standin &standin, httplib::Response &res, const QString &member, qint64 bytes) {
  switch (heldpictures::charge(standin, member, bytes)) {
    case 1: return true;
    case 0: reply(res, 0, QString::fromUtf8(MemberLedger::kRefusal), QJsonValue::Null); return false;
    default: reply(res, 0, QStringLiteral("发布失败"), QJsonValue::Null); return false;
  }
}

bool publishWritePicture(const PublishCoded &picture, const QString &dir, const QString &name) {
  return PrivateFiles::makePrivateDir(dir) && PrivateFiles::writeAtomically(QDir(dir).filePath(name), picture.bytes);
}

// Stores the pictures as "<stem>_<i>.jpg"; the field of the record
// ("path#width#height," each), or nullopt when a file could not be written.
std::optional<QString> publishStorePictures(Standin &standin, const QString &stem, const QList<PublishCoded> &pictures) {
  QString field;
  for (qsizetype i = 0; i < pictures.size(); ++i) {
    const QString name = QStringLiteral("%1_%2.jpg").arg(stem).arg(i);
    if (!publishWritePicture(pictures[i], publishPostPictureDir(standin), name)) return std::nullopt;
    field += QStringLiteral("Upload/CirclePost/%1#%2#%3,").arg(name).arg(pictures[i].size.width()).arg(pictures[i].size.height());
  }
  return field;
}

// The next id of a kind ("nextPostId", "nextNoticeId", "nextCircleId"),
// above every stored one.
qint64 publishTakeId(QJsonObject &doc, const QString &key, qint64 floor) {
  const qint64 id = qMax(floor, doc.value(key).toInteger());
  doc.insert(key, id + 1);
  return id;
}

qint64 publishLargestPostId(const QJsonArray &circles) {
  qint64 top = 0;
  for (const QJsonValue &c : circles)
    for (const QJsonValue &p : c.toObject().value(QStringLiteral("posts")).toArray())
      top = qMax(top, publishText(p.toObject().value(QStringLiteral("ID"))).toLongLong());
  return top;
}

// What a writing into a circle (a post or a notice) reads from its form.
struct PublishAsk {
  const char *author;    // the form's field naming the writer: must be the session's member
  const char *circle;    // the circle's id
  const char *pictures;  // the pictures, Base64 PNG
  int maxPictures;
  int leastRole;         // 1 a member, 2 an owner or manager
  const char *roleRefusal;
};

// A writing checked whole and its pictures charged to the member.
struct PublishChecked {
  QString member;
  FormBody::Form form;
  QString circleId;
  QString title;
  QList<PublishCoded> pictures;
  qint64 bytes = 0;
};

// The session, the form, the texts, the member's role in the circle and the
// pictures, checked in that order; nullopt when answered (refused).
std::optional<PublishChecked> publishCheck(Standin &standin, const httplib::Request &req, httplib::Response &res,
                                           const httplib::ContentReader &reader, const PublishAsk &ask) {
  PublishChecked out;
  out.member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (out.member.isEmpty()) return publishRefuseSession(res), std::nullopt;
  if (!publishReadForm(req, res, reader, out.member, &out.form)) return std::nullopt;
  const FormBody::Form &form = out.form;
  if (form.text(QString::fromLatin1(ask.author)).trimmed() != out.member) return publishRefuseSession(res), std::nullopt;
  out.circleId = form.text(QString::fromLatin1(ask.circle)).trimmed();
  out.title = form.text(QStringLiteral("Title"));
  const auto refuse = [&](const QString &why) {
    reply(res, 0, why, QJsonValue::Null);
    return std::nullopt;
  };
  if (out.title.trimmed().isEmpty() || form.text(QStringLiteral("Content")).trimmed().isEmpty())
    return refuse(QStringLiteral("请输入标题和内容"));
  if (const QString tooLong = circlekit::lengthRefusal(out.title, form.text(QStringLiteral("Content")));
      !tooLong.isEmpty())
    return refuse(tooLong);
  const QJsonObject circle = circlekit::circleById(standin.store(), out.circleId);
  if (circle.isEmpty()) return refuse(QStringLiteral("圈子不存在"));
  if (circlekit::roleOf(circle, out.member) < ask.leastRole) return refuse(QString::fromUtf8(ask.roleRefusal));
  bool tooLarge = false;
  const std::optional<QList<QImage>> decoded = publishDecodePictures(form.bytes(QString::fromLatin1(ask.pictures)), &tooLarge);
  if (tooLarge) return refuse(QStringLiteral("图片过大"));
  if (!decoded || decoded->size() > ask.maxPictures) return refuse(QStringLiteral("图片上传失败"));
  std::optional<QList<PublishCoded>> pictures = publishCode(*decoded);
  if (!pictures) return refuse(QStringLiteral("发布失败"));
  out.pictures = std::move(*pictures);
  out.bytes = publishDiskBytes(out.pictures);
  if (!publishCharge(standin, res, out.member, out.bytes)) return std::nullopt;
  return out;
}

// Where a writing is kept on its circle: the list, its id counter, and the
// stem of its pictures' files for an id.
struct PublishPlace {
  QString list;
  QString idCounter;
  std::function<qint64(const QJsonArray &circles)> firstId;
  std::function<QString(qint64 id)> pictureStem;
};

// Writes the pictures and puts the entry made for its id and pictures' field
// first on the circle's list; the id, or 0 when answered (failed: what was
// written and charged is let go).
qint64 publishStore(Standin &standin, httplib::Response &res, const PublishChecked &checked, const PublishPlace &place,
                    const std::function<QJsonObject(qint64 id, const QString &pictures)> &entry) {
  qint64 id = 0;
  bool written = true;
  const bool stored = standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject target = list.at(c).toObject();
      if (publishText(target.value(QStringLiteral("ID"))) != checked.circleId) continue;
      id = publishTakeId(doc, place.idCounter, place.firstId(list));
      const std::optional<QString> field = publishStorePictures(standin, place.pictureStem(id), checked.pictures);
      if (!field) {
        written = false;
        return false;
      }
      QJsonArray entries = target.value(place.list).toArray();
      entries.prepend(entry(id, *field));
      target.insert(place.list, entries);
      list.replace(c, target);
      doc.insert(QStringLiteral("circles"), list);
      return true;
    }
    return false;
  });
  if (written && stored) return id;
  if (!written && id > 0) circlekit::removePictures(standin.store(), place.pictureStem(id));
  standin.hub().hubStore().release(checked.member, 1, checked.bytes);
  reply(res, 0, QStringLiteral("发布失败"), QJsonValue::Null);
  return 0;
}

void handlePublishPost(Standin &standin, const httplib::Request &req, httplib::Response &res,
                   const httplib::ContentReader &reader) {
  const std::optional<PublishChecked> checked =
      publishCheck(standin, req, res, reader, {"fbz_ID", "yl2", "Imgs", kPublishMaxPictures, 1, "您不是该圈子成员"});
  if (!checked) return;
  const FormBody::Form &form = checked->form;
  // The author's name from his record, read before the circles' lock is taken.
  const QString authorName = statuspoststore::memberName(standin, checked->member);
  const PublishPlace place{QStringLiteral("posts"), QStringLiteral("nextPostId"),
                           [](const QJsonArray &circles) { return publishLargestPostId(circles) + 1; },
                           [](qint64 id) { return QString::number(id); }};
  const qint64 postId = publishStore(standin, res, *checked, place, [&](qint64 id, const QString &pictures) {
    return QJsonObject{{"ID", id},
                       {"Title", checked->title},
                       {"Content", form.text(QStringLiteral("Content"))},
                       {"fbz_ID", checked->member},
                       {"fbz_Name", authorName},
                       {"createTime", publishNow()},
                       {"pl", 0},
                       {"zan", 0},
                       {"Imgs", pictures},
                       {"Addresss", form.text(QStringLiteral("Addresss"))},
                       {"pinned", false}};
  });
  if (postId == 0) return;
  QJsonObject out{{"Result", 1}, {"Message", QStringLiteral("发布成功")}, {"Data", QJsonValue::Null}, {"Tag", postId}};
  replyJson(res, out);
}

void handlePublishNotice(Standin &standin, const httplib::Request &req, httplib::Response &res,
                     const httplib::ContentReader &reader) {
  const std::optional<PublishChecked> checked = publishCheck(
      standin, req, res, reader, {"PublisherCRUID", "cID", "yl1", 1, 2, "只有圈主和管理员可以发布公告"});
  if (!checked) return;
  const FormBody::Form &form = checked->form;
  // The list shows the publisher by this name: the member's own, never the form's.
  const QJsonObject record = MeRoutes::recordOf(standin.store(), checked->member);
  QString publisherName = publishText(record.value(QStringLiteral("sName")));
  if (publisherName.isEmpty()) publisherName = publishText(record.value(QStringLiteral("yl3")));
  const PublishPlace place{QStringLiteral("notices"), QStringLiteral("nextNoticeId"),
                           [](const QJsonArray &) { return qint64(1); },
                           [](qint64 id) { return QStringLiteral("n%1").arg(id); }};
  const qint64 noticeId = publishStore(standin, res, *checked, place, [&](qint64 id, const QString &pictures) {
    return QJsonObject{{"ID", id},
                       {"cID", checked->circleId},
                       {"Title", checked->title},
                       {"Content", form.text(QStringLiteral("Content"))},
                       {"PublisherCRUID", checked->member},
                       {"PublisherName", publisherName},
                       {"PublisherCode", form.text(QStringLiteral("PublisherCode"))},
                       {"yl1", pictures},
                       // The notices page reads "tType" (2 pinned) and "PublisherTime".
                       {"tType", form.text(QStringLiteral("tType")).trimmed() == QLatin1String("2") ? 2 : 1},
                       {"PublisherTime", publishNow()},
                       {"createTime", publishNow()}};
  });
  if (noticeId == 0) return;
  reply(res, 1, QStringLiteral("发布成功"), QJsonValue::Null);
}

bool publishNameTaken(const QJsonArray &circles, const QString &name, const QString &except) {
  for (const QJsonValue &v : circles) {
    const QJsonObject c = v.toObject();
    if (publishText(c.value(QStringLiteral("ID"))) != except && c.value(QStringLiteral("qName")).toString() == name)
      return true;
  }
  return false;
}

// A circle's new avatar, coded as kept (PNG: served back pixel for pixel as
// it came); none for an empty field (the circle keeps its own), nullopt when
// the picture is no PNG (*tooLarge: larger than the host decodes) or cannot
// be coded.
std::optional<std::optional<PublishCoded>> publishCodeHead(const QByteArray &field, bool *tooLarge) {
  const std::optional<QList<QImage>> pictures = publishDecodePictures(field, tooLarge);
  if (!pictures || pictures->size() > 1) return std::nullopt;
  if (pictures->isEmpty()) return std::optional<PublishCoded>();
  const std::optional<QList<PublishCoded>> coded = publishCode(*pictures, "PNG");
  if (!coded) return std::nullopt;
  return std::optional<PublishCoded>(coded->first());
}

// The stored avatar path of a circle, or nullopt when it cannot be written;
// no new picture keeps `current`.
std::optional<QString> publishStoreHead(Standin &standin, qint64 circleId, const std::optional<PublishCoded> &head,
                                        const QString &current) {
  if (!head) return current;
  const QString name = QStringLiteral("%1_%2.png").arg(circleId).arg(QDateTime::currentMSecsSinceEpoch());
  if (!publishWritePicture(*head, publishHeadPictureDir(standin), name)) return std::nullopt;
  return QStringLiteral("Upload/CircleHead/%1").arg(name);
}

void handleMakeCircle(Standin &standin, const httplib::Request &req, httplib::Response &res,
                     const httplib::ContentReader &reader) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return publishRefuseSession(res);
  FormBody::Form form;
  if (!publishReadForm(req, res, reader, member, &form)) return;
  if (form.text(QStringLiteral("cruid")).trimmed() != member) return publishRefuseSession(res);
  const QString name = form.text(QStringLiteral("qName"));
  if (name.trimmed().isEmpty()) return reply(res, 0, QStringLiteral("请输入圈子名称"), QJsonValue::Null);
  if (name.size() > kPublishMaxName) return reply(res, -2, QStringLiteral("圈子名称不能超过8个字"), QJsonValue::Null);
  if (const QString refusal = publishCircleTextsRefusal(form); !refusal.isEmpty())
    return reply(res, 0, refusal, QJsonValue::Null);
  // The circle's chat is a group the member made and owns on the messaging host.
  const QString groupId = form.text(QStringLiteral("yl6")).trimmed();
  const std::optional<SeedData::Group> group = standin.hub().hubStore().group(groupId);
  if (groupId.isEmpty() || !group || group->owner != member)
    return reply(res, 0, QStringLiteral("群组不存在"), QJsonValue::Null);
  QStringList invitees;
  for (const QString &raw : form.text(QStringLiteral("yl3")).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString id = raw.trimmed();
    if (id == member || invitees.contains(id)) continue;
    if (!standin.hub().hubStore().areContacts(member, id))
      return reply(res, 0, QStringLiteral("只能邀请自己的好友"), QJsonValue::Null);
    invitees << id;
  }

  // One avatar a circle, held against whoever set it until it is replaced
  // or the circle dissolved.
  bool tooLarge = false;
  const std::optional<std::optional<PublishCoded>> newHead =
      publishCodeHead(form.bytes(QStringLiteral("HeaderImg")), &tooLarge);
  if (!newHead) return reply(res, 0, tooLarge ? QStringLiteral("图片过大") : QStringLiteral("创建失败"), QJsonValue::Null);
  const qint64 headBytes = *newHead ? publishDiskBytes({**newHead}) : 0;
  if (*newHead && !publishCharge(standin, res, member, headBytes)) return;

  // The fixture's circles first: a document filled later would replace this one.
  circlekit::ensureSeeded(standin.store());
  enum class Outcome { Added, Taken, TooMany, Failed, Duplicate } outcome = Outcome::Failed;
  qint64 circleId = 0;
  QString written;
  const bool stored = standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    int made = 0;
    qint64 top = 0;
    for (const QJsonValue &v : list) {
      const QJsonObject c = v.toObject();
      top = qMax(top, publishText(c.value(QStringLiteral("ID"))).toLongLong());
      if (circlekit::roleOf(c, member) == 3) ++made;
      if (publishText(c.value(QStringLiteral("groupId"))) == groupId) {
        outcome = Outcome::Duplicate;
        return false;
      }
    }
    if (publishNameTaken(list, name, QString())) {
      outcome = Outcome::Taken;
      return false;
    }
    if (made >= kPublishMaxCircles) {
      outcome = Outcome::TooMany;
      return false;
    }
    circleId = publishTakeId(doc, QStringLiteral("nextCircleId"), top + 1);
    const std::optional<QString> head = publishStoreHead(standin, circleId, *newHead, QString());
    if (!head) return false;
    written = *head;
    QJsonArray members{QJsonObject{{"cruid", member}, {"yl", 3}}};
    for (const QString &id : invitees) members.append(QJsonObject{{"cruid", id}, {"yl", 1}});
    list.append(QJsonObject{{"ID", circleId},
                            {"qzID", 100000 + circleId},
                            {"qName", name},
                            {"HeaderImg", *head},
                            {"bq", form.text(QStringLiteral("bq"))},
                            {"remark", form.text(QStringLiteral("remark"))},
                            {"createTime", publishNow()},
                            {"cruid", member},
                            {"isSearchName", 1},
                            {"groupId", groupId},
                            {"area", form.text(QStringLiteral("yl2"))},
                            {"members", members},
                            {"posts", QJsonArray()}});
    doc.insert(QStringLiteral("circles"), list);
    outcome = Outcome::Added;
    return true;
  });
  // A picture written for a circle that was not stored names nothing.
  if (!stored) circlekit::dropHeadPicture(standin.store(), written);
  if (*newHead && stored) heldpictures::stored(standin, written, member, headBytes);
  if (*newHead && !stored) heldpictures::unstored(standin, member, headBytes);
  switch (outcome) {
    case Outcome::Added:
      if (stored) return reply(res, 1, QStringLiteral("创建成功"), circleId);
      break;
    case Outcome::Taken: return reply(res, -3, QStringLiteral("圈子名称已存在"), QJsonValue::Null);
    case Outcome::TooMany: return reply(res, -22, QStringLiteral("最多只能创建10个圈子"), QJsonValue::Null);
    case Outcome::Duplicate: return reply(res, 0, QStringLiteral("该群已是圈子"), QJsonValue::Null);
    case Outcome::Failed: break;
  }
  reply(res, 0, QStringLiteral("创建失败"), QJsonValue::Null);
}

void handleChangeCircle(Standin &standin, const httplib::Request &req, httplib::Response &res,
                        const httplib::ContentReader &reader) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return publishRefuseSession(res);
  FormBody::Form form;
  if (!publishReadForm(req, res, reader, member, &form)) return;
  if (form.text(QStringLiteral("cruid")).trimmed() != member) return publishRefuseSession(res);
  const QString circleId = form.text(QStringLiteral("ID")).trimmed();
  const QString name = form.text(QStringLiteral("qName"));
  if (name.trimmed().isEmpty()) return reply(res, 0, QStringLiteral("请输入圈子名称"), QJsonValue::Null);
  if (name.size() > kPublishMaxName) return reply(res, -2, QStringLiteral("圈子名称不能超过8个字"), QJsonValue::Null);
  if (const QString refusal = publishCircleTextsRefusal(form); !refusal.isEmpty())
    return reply(res, 0, refusal, QJsonValue::Null);
  bool tooLarge = false;
  const std::optional<std::optional<PublishCoded>> newHead =
      publishCodeHead(form.bytes(QStringLiteral("HeaderImg")), &tooLarge);
  if (!newHead) return reply(res, 0, tooLarge ? QStringLiteral("图片过大") : QStringLiteral("修改失败"), QJsonValue::Null);
  const qint64 headBytes = *newHead ? publishDiskBytes({**newHead}) : 0;
  if (*newHead && !publishCharge(standin, res, member, headBytes)) return;
  circlekit::ensureSeeded(standin.store());
  enum class Outcome { Missing, Refused, Taken, Failed, Changed } outcome = Outcome::Missing;
  QString before, after;
  const bool stored = standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject target = list.at(c).toObject();
      if (publishText(target.value(QStringLiteral("ID"))) != circleId) continue;
      if (circlekit::roleOf(target, member) < 2) {
        outcome = Outcome::Refused;
        return false;
      }
      if (publishNameTaken(list, name, circleId)) {
        outcome = Outcome::Taken;
        return false;
      }
      const std::optional<QString> head =
          publishStoreHead(standin, circleId.toLongLong(), *newHead, target.value(QStringLiteral("HeaderImg")).toString());
      if (!head) {
        outcome = Outcome::Failed;
        return false;
      }
      target.insert(QStringLiteral("qName"), name);
      target.insert(QStringLiteral("bq"), form.text(QStringLiteral("bq")));
      target.insert(QStringLiteral("remark"), form.text(QStringLiteral("remark")));
      before = target.value(QStringLiteral("HeaderImg")).toString();
      after = *head;
      target.insert(QStringLiteral("HeaderImg"), *head);
      list.replace(c, target);
      doc.insert(QStringLiteral("circles"), list);
      outcome = Outcome::Changed;
      return true;
    }
    return false;
  });
  // The picture the stored circle no longer names goes: the replaced one once
  // the change is stored, else the one written for it; each gives its room back.
  if (before != after) circlekit::dropHeadPicture(standin.store(), stored ? before : after);
  if (*newHead && stored) heldpictures::stored(standin, after, member, headBytes);
  if (*newHead && stored && before != after) heldpictures::gone(standin, before);
  if (*newHead && !stored) heldpictures::unstored(standin, member, headBytes);
  if (outcome == Outcome::Changed && stored) return reply(res, 1, QStringLiteral("修改成功"), QJsonValue::Null);
  if (outcome == Outcome::Refused) return reply(res, 0, QStringLiteral("只有圈主和管理员可以修改"), QJsonValue::Null);
  if (outcome == Outcome::Taken) return reply(res, -3, QStringLiteral("圈子名称已存在"), QJsonValue::Null);
  if (outcome == Outcome::Missing) return reply(res, 0, QStringLiteral("圈子不存在"), QJsonValue::Null);
  reply(res, 0, QStringLiteral("修改失败"), QJsonValue::Null);
}

// Only names this host made: "<digits or n+digits>_<index>.jpg" and
// "<id>_<millis>.png"; no path can leave the folders.
void publishServePicture(const QString &dir, const httplib::Request &req, httplib::Response &res, const char *type) {
  if (!storedfiles::serve(req, res, QDir(dir).filePath(QString::fromStdString(req.matches[1].str())), type))
    res.status = 404;
}

using PublishFormHandler = void (*)(Standin &, const httplib::Request &, httplib::Response &, const httplib::ContentReader &);

void publishServePost(Standin &standin, const std::string &path, PublishFormHandler handler) {
  postBothSpellings(standin.http(), Standin::apiPrefix(), path, publishRefuseSession,
                    [&standin, handler](const httplib::Request &req, httplib::Response &res,
                                        const httplib::ContentReader &reader) { handler(standin, req, res, reader); });
}

}  // namespace

void registerCirclePublishRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  // A picture write cut short by a kill leaves its temporary: gone at the next start.
  PrivateFiles::removeStaleTemporariesIn(publishPostPictureDir(standin));
  PrivateFiles::removeStaleTemporariesIn(publishHeadPictureDir(standin));
  publishServePost(standin, "API/AddSincerityring1", handlePublishPost);
  publishServePost(standin, "API/MyCircleNoticeAdd", handlePublishNotice);
  publishServePost(standin, "API/AddMyCircle", handleMakeCircle);
  publishServePost(standin, "API/UpdateMyCircle", handleChangeCircle);
  standin.http().Get(prefix + R"(Upload/CirclePost/(n?[0-9]{1,12}_[0-9]\.jpg))",
                     [&standin](const httplib::Request &req, httplib::Response &res) {
                       // A post's pictures go to whom its circle's posts go, and with the post.
                       const QString viewer = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
                       if (!circlekit::mayShowPicture(standin.store(), QString::fromStdString(req.matches[1].str()), viewer)) {
                         res.status = 404;
                         return;
                       }
                       publishServePicture(publishPostPictureDir(standin), req, res, "image/jpeg");
                     });
  standin.http().Get(prefix + R"(Upload/CircleHead/([0-9]{1,12}_[0-9]{1,16}\.png))",
                     [&standin](const httplib::Request &req, httplib::Response &res) {
                       publishServePicture(publishHeadPictureDir(standin), req, res, "image/png");
                     });
}
