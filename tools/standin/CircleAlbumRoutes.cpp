// The API host's circle album and member statistics: a page of the posts
// with pictures ("/API/GetMyCircleImages": "type" "2" every post, "1" the
// member's own) and the circle's members by sex and age group
// ("/API/GetMyCirclePeopleDetails"), from the members' own records: "sex" 1
// a man, 0 a woman; the age group from "birthYear" when a record has one.
// Both need a live session; the album's "cruid" must be the session's member.
#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "RouteKit.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

// Posts a page of the album holds, and active members the statistics list.
constexpr int kAlbumPageSize = 10;
// Caps the "people" list alone; "peopleData", "Count" and the sex and age counters still run over
// the whole circle.
constexpr int kActiveMembers = 20;

// Ids may be stored as JSON numbers or strings, so both are brought to text before comparing: 12
// and "12" both give "12". A missing or null value gives an empty string.
QString albumText(const QJsonValue &v) { return v.isString() ? v.toString() : v.toVariant().toString(); }

void albumRefuse(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

// The checks run from session to circle to reading right, and each failure answers at once. Posts
// are filtered before they are cut into pages, so a page number counts within the filtered list.
void handleAlbumPage(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "cruid").trimmed() != member) return albumRefuse(res);
  const QJsonObject circle = circlekit::circleById(standin.store(), param(req, "qzid").trimmed());
  if (circle.isEmpty()) return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonArray());
  if (!circlekit::mayRead(circle, member)) return reply(res, 0, circlekit::kNotAMember, QJsonArray());
  // Any value other than "1" lists every member's posts, not "2" alone.
  const bool own = param(req, "type").trimmed() == QStringLiteral("1");
  QJsonArray posts;
  for (const QJsonValue &v : circle.value(QStringLiteral("posts")).toArray()) {
    const QJsonObject post = v.toObject();
    if (albumText(post.value(QStringLiteral("Imgs"))).isEmpty()) continue;
    if (own && albumText(post.value(QStringLiteral("fbz_ID"))) != member) continue;
    posts.append(QJsonObject{{"ID", post.value(QStringLiteral("ID"))},
                             {"Imgs", post.value(QStringLiteral("Imgs"))},
                             {"createTime", post.value(QStringLiteral("createTime"))},
                             {"Title", post.value(QStringLiteral("Title"))}});
  }
  const std::optional<qint64> page = pageIndexOf(param(req, "pageIndex"));
  if (!page) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  QJsonArray data;
  // Pages count from 1: page 2 covers indexes 10 to 19, so with 13 matching posts it holds three.
  // A page past the end gives an empty array, still with code 1.
  for (qint64 i = (*page - 1) * kAlbumPageSize; i < posts.size() && i < *page * kAlbumPageSize; ++i)
    data.append(posts.at(int(i)));
  reply(res, 1, QString(), data);
}

// The age group key of a birth year; empty when unknown.
QString ageKey(int birthYear) {
  // A record without "birthYear", or with one that is not a number, arrives as 0 and gets no
  // group.
  if (birthYear <= 0) return {};
  // The bounds fall from newest to oldest and the first match wins, so their order matters: 1985
  // fails 2000 and 1990, then stops at 1980 and gives "blh".
  if (birthYear >= 2000) return QStringLiteral("o_h");
  if (birthYear >= 1990) return QStringLiteral("jlh");
  if (birthYear >= 1980) return QStringLiteral("blh");
  if (birthYear >= 1970) return QStringLiteral("qlh");
  if (birthYear >= 1960) return QStringLiteral("liulh");
  return QStringLiteral("wlh");
}

// Joins the circle's member list with the members' own records by id: the list decides who is
// counted, the records supply sex, birth year, name and head picture.
void handlePeopleDetails(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return albumRefuse(res);
  const QJsonObject circle = circlekit::circleById(standin.store(), param(req, "mcid").trimmed());
  if (circle.isEmpty()) return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonValue::Null);
  if (!circlekit::mayRead(circle, member)) return reply(res, 0, circlekit::kNotAMember, QJsonValue::Null);
  QHash<QString, QJsonObject> records;
  const QJsonObject byPhone = standin.store().document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    records.insert(albumText(record.value(QStringLiteral("cruID"))), record);
  }
  QStringList ids;
  QJsonArray people;
  QJsonObject out{{"Nan", 0}, {"Nv", 0}, {"o_h", 0}, {"jlh", 0}, {"blh", 0}, {"qlh", 0}, {"liulh", 0}, {"wlh", 0}};
  for (const QJsonValue &v : circle.value(QStringLiteral("members")).toArray()) {
    const QString id = albumText(v.toObject().value(QStringLiteral("cruid")));
    if (id.isEmpty()) continue;
    ids << id;
    // A member without a record gets an empty object: he still counts in "Count" and "peopleData"
    // but in no sex or age group, so "Nan" plus "Nv" can be less than "Count".
    const QJsonObject record = records.value(id);
    const QJsonValue sex = record.value(QStringLiteral("sex"));
    // toInt() gives 0 for a missing value, which would read as a woman; isDouble() keeps members
    // of unknown sex out of both counters.
    if (sex.isDouble() && sex.toInt() == 1) out.insert("Nan", out.value("Nan").toInt() + 1);
    if (sex.isDouble() && sex.toInt() == 0) out.insert("Nv", out.value("Nv").toInt() + 1);
    const QString key = ageKey(record.value(QStringLiteral("birthYear")).toInt());
    if (!key.isEmpty()) out.insert(key, out.value(key).toInt() + 1);
    if (people.size() < kActiveMembers) {
      const QString name = albumText(record.value(QStringLiteral("sName")));
      const QString head = albumText(record.value(QStringLiteral("yl2")));
      people.append(QJsonObject{{"cruid", id},
                                {"yl4", name.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(name)},
                                {"HeadImg", head.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(head)}});
    }
  }
  out.insert("peopleData", ids.join(QLatin1Char(',')));
  out.insert("people", people);
  out.insert("Count", int(ids.size()));
  reply(res, 1, QString(), out);
}

}  // namespace

// The handlers capture standin by reference, so it must outlive the routes registered on its
// server.
void registerCircleAlbumRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  auto &http = standin.http();
  postBothSpellings(http, prefix, "API/GetMyCircleImages", albumRefuse, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleAlbumPage(standin, req, res);
  });
  postBothSpellings(http, prefix, "API/GetMyCirclePeopleDetails", albumRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handlePeopleDetails(standin, req, res); });
}
