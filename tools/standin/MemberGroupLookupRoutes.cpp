// The API host's lookups behind avatars and names: "API/GetUsersInfoByCRUID"
// answers the public part of a member's record, "API/GetQunListByIds" one
// group entry a requested group id (in order) with its picture and, for a
// circle's group, the circle (from the stored circles). Both answer a live session only; a private
// group shows itself to its members only. Group pictures are served under
// "Upload/app_QTX/".
#include <QColor>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "GroupRoutes.h"
#include "ImHub.h"
#include "RouteKit.h"
#include "Routes.h"
#include "SeedData.h"
#include "Standin.h"
#include "StandinPicture.h"
#include "StandinStore.h"
#include "StoredFiles.h"

namespace {

// A member's record by member id, compared as text; empty when none.
QJsonObject lookupRecordOf(const StandinStore &store, const QString &cruid) {
  if (cruid.isEmpty()) return {};
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
    const QJsonObject record = it.value().toObject().value("record").toObject();
    if (record.value("cruID").toVariant().toString() == cruid) return record;
  }
  return {};
}

// The groups fixture entry of each id, as the file has it (circle ids included).
QJsonObject lookupGroupEntry(const QString &groupId) {
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("groups.json")));
  if (!f.open(QIODevice::ReadOnly)) return {};
  for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array())
    if (v.toObject().value("groupId").toString() == groupId) return v.toObject();
  return {};
}

// What any signed-in member may see of another: the names, pictures and
// standing the app's lookups and the member detail page show. The phone
// leaves masked (its first three and last four digits, as the page shows
// it), and so does the ID-card number (its first and last four); the member
// himself gets both whole. A member who hides his credit keeps his credit id
// and total to himself. Passwords and the privacy switches stay out.
QString lookupMasked(const QString &text, int head, int tail) {
  if (text.size() <= head + tail) return QString(text.size(), QLatin1Char('*'));
  return text.left(head) + QString(text.size() - head - tail, QLatin1Char('*')) + text.right(tail);
}

QJsonObject lookupPublicRecord(const QJsonObject &record, bool self) {
  QJsonObject out;
  const bool creditHidden = !self && record.value("isShowCredit").toVariant().toString() == QStringLiteral("0");
  for (const char *key : {"cruID", "SUID", "sName", "yl2", "_yl2", "yl3", "yl4", "yl6", "qm", "isOver", "sex",
                          "yhzhdf_Total", "silverMedalNum", "goldMedalNum", "currentIntegral", "currentLevel",
                          "currentTitle", "CUID", "sProvicne", "createTime"}) {
    if (creditHidden && (qstrcmp(key, "CUID") == 0 || qstrcmp(key, "yhzhdf_Total") == 0)) continue;
    const auto it = record.constFind(QLatin1String(key));
    if (it != record.constEnd()) out.insert(QLatin1String(key), it.value());
  }
  const QString phone = record.value("sPhone").toString();
  if (!phone.isEmpty())
    out.insert("sPhone", self ? phone : maskedPhone(phone));
  if (record.contains("sCode")) {
    const QString card = record.value("sCode").toVariant().toString();
    out.insert("sCode", self || card.isEmpty() ? record.value("sCode") : QJsonValue(lookupMasked(card, 4, 4)));
  }
  return out;
}

void lookupRefuseSession(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

QString lookupGroupPicturePath(const QString &groupId) {
  return QStringLiteral("Upload/app_QTX/%1.jpg").arg(groupId);
}

void handleMemberInfo(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return lookupRefuseSession(res);
  const QJsonObject record = lookupRecordOf(standin.store(), param(req, "cruid").trimmed());
  if (record.isEmpty()) return reply(res, 0, QStringLiteral("用户不存在"), QJsonValue::Null);
  reply(res, 1, QString(), lookupPublicRecord(record, record.value("cruID").toVariant().toString() == member));
}

void handleGroupList(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  const QString suid = param(req, "suid");
  const QString ownSuid = lookupRecordOf(standin.store(), member).value("SUID").toVariant().toString();
  if (member.isEmpty() || ownSuid.isEmpty() || suid != ownSuid) return lookupRefuseSession(res);

  QJsonArray list;
  for (const QString &raw : param(req, "qunIDs").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString id = raw.trimmed();
    // Who belongs to a group, its name and owner are the messaging host's to
    // say (groups are made, renamed and left there); a private group is left
    // out for anyone else.
    const std::optional<SeedData::Group> live = standin.hub().hubStore().group(id);
    if (!live || (!live->isPublic && !live->members.contains(member))) continue;
    // The fixture's groups have a drawn picture; a made group one once its owner set it.
    const bool picture = !lookupGroupEntry(id).isEmpty() || !grouproutes::pictureFile(standin, id).isEmpty();
    const QJsonObject dc{{"ID", id},
                         {"Title", live->title},
                         {"Img", picture ? QJsonValue(lookupGroupPicturePath(id)) : QJsonValue(QJsonValue::Null)},
                         {"Owner", live->owner}};
    QJsonValue ac = QJsonValue::Null;
    const QJsonObject circle = circlekit::circleByGroup(standin.store(), id);
    if (!circle.isEmpty())
      ac = QJsonObject{{"ID", circle.value("ID")}, {"Title", circle.value("qName").toString()}, {"QunID", id}};
    list.append(QJsonObject{{"dc", dc}, {"ac", ac}});
  }
  reply(res, 1, QString(), list);
}

// The picture the group's owner set, else a plain square in a colour of the
// group's own for the fixture's groups.
void handleGroupPicture(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString id = QString::fromStdString(req.matches[1].str());
  if (const QString file = grouproutes::pictureFile(standin, id);
      !file.isEmpty() && storedfiles::serve(req, res, file, "image/jpeg"))
    return;
  if (lookupGroupEntry(id).isEmpty()) {
    res.status = 404;
    return;
  }
  const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5);
  const QByteArray bytes = StandinPicture::squareJpeg(QColor(quint8(digest[0]) / 2 + 64, quint8(digest[1]) / 2 + 64, quint8(digest[2]) / 2 + 64));
  res.set_content(bytes.constData(), bytes.size(), "image/jpeg");
}

// A member's avatar ("yl2" of the seed records): a plain square in a colour
// of the member's own, for members whose record names this picture.
void handleMemberPicture(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString id = QString::fromStdString(req.matches[1].str());
  const QJsonObject record = lookupRecordOf(standin.store(), id);
  if (record.value("yl2").toString() != QStringLiteral("Upload/Head/%1.jpg").arg(id)) {
    res.status = 404;
    return;
  }
  const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Md5);
  const QByteArray bytes = StandinPicture::squareJpeg(QColor(quint8(digest[3]) / 2 + 96, quint8(digest[4]) / 2 + 96, quint8(digest[5]) / 2 + 96));
  res.set_content(bytes.constData(), bytes.size(), "image/jpeg");
}

}  // namespace

void registerMemberGroupLookupRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  standin.http().Post(prefix + "API/GetUsersInfoByCRUID", lookupRefuseSession, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleMemberInfo(standin, req, res);
  });
  standin.http().Post(prefix + "API/GetQunListByIds", lookupRefuseSession, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleGroupList(standin, req, res);
  });
  standin.http().Get(prefix + R"(Upload/app_QTX/([0-9]{1,32})\.jpg)", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleGroupPicture(standin, req, res);
  });
  standin.http().Get(prefix + R"(Upload/Head/([0-9]{1,32})\.jpg)", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleMemberPicture(standin, req, res);
  });
}
