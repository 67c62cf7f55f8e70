#pragma once
// The circles of the stand-in API host, kept in the "circles" document:
//   {"seeded": true, "nextCommentId": the id the next comment takes,
//    "circles": [{"ID", "qzID", "qName", "HeaderImg", "bq", "remark", "createTime", "cruid",
//                 "isSearchName", "groupId",
//                 "members": [{"cruid", "yl"}]       yl 1 member, 2 manager, 3 creator
//                 "posts": [{"ID", "Title", "Content", "fbz_ID", "fbz_Name", "createTime",
//                            "pl", "zan", "Imgs", "Addresss", "pinned",
//                            "views", "likes": [member ids],
//                            "floors": [{"ID", "DiscussCRUID", "DiscussCRUName", "discussContent",
//                                        "createTime", "byDiscussCRUID", "byDiscussCRUName",
//                                        "zipl": [replies, the same keys]}]}]  newest first
//                 "joinRequests": [{"ID", "cruid", "cruidName", "WhyJoin", "State", "tType"}]}]}
// The first use fills it from fixtures/circles.json, each fixture circle with
// its notices of fixtures/circle-notices.json; changes live in the document
// afterwards. Circle lookups of other route files come here too.
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class StandinStore;

namespace circlekit {

extern const QString kDocument;  // "circles"
// Posts a page of "API/GetMyCircleTitles" holds.
constexpr int kFeedPageSize = 10;

void ensureSeeded(StandinStore &store);
QJsonArray circles(StandinStore &store);
// The circle of an id or of its chat's group id (texts); empty when none.
QJsonObject circleById(StandinStore &store, const QString &id);
QJsonObject circleByGroup(StandinStore &store, const QString &groupId);

// 3 creator, 2 manager, 1 member, 0 not in the circle.
int roleOf(const QJsonObject &circle, const QString &member);
// Whether the member may read the circle's posts, comments, notices, album
// and statistics: its members may, and anyone while the circle can be found
// by search; a circle that forbids search keeps them to its members.
bool mayRead(const QJsonObject &circle, const QString &member);
// The form's limits, in UTF-16 code units: beyond them a text is refused
// whole, never cut.
constexpr int kMaxTitle = 20;
constexpr int kMaxText = 1500;
constexpr int kMaxComment = 1500;
// The refusal of an over-long title or text; empty when both are within limits.
QString lengthRefusal(const QString &title, const QString &text);
inline const QString kNotAMember = QStringLiteral("您不是该圈子成员");
// Creator first, then the managers, as the member list has them.
QStringList managersOf(const QJsonObject &circle);
// managers joined by ",", then ",#" and the member count, post count,
// avatar path and group id joined by ",".
QString tagsOf(const QJsonObject &circle);
// The record of the member's circle lists: ID, qzID, qName, HeaderImg, bq,
// remark, createTime, cruid, y (members), yl5 (posts).
QJsonObject listRecord(const QJsonObject &circle);
// Folder of the circle posts' and notices' pictures: "<post id>_<n>.jpg" and
// "n<notice id>_<n>.jpg".
QString pictureDir(const StandinStore &store);
// The pictures go with their post or notice: stem is the post's id, or "n"
// and the notice's id. What they held on disk (the room their author gets
// back on the ledger).
qint64 removePictures(const StandinStore &store, const QString &stem);
// Folder of the circles' head pictures: "<circle id>_<millis>.png", a new
// name at every change, served as "Upload/CircleHead/<name>".
QString headPictureDir(const StandinStore &store);
// Removes the stored head picture of that "HeaderImg" once no circle names
// it (a replaced or dissolved circle's); any other path (a seed circle's drawn
// picture) names no file and stays. Call it only after the change is stored.
void dropHeadPicture(StandinStore &store, const QString &headerImg);
// The stems of every post and notice of a circle, each with its author.
QList<QPair<QString, QString>> pictureStems(const QJsonObject &circle);
// Whether the member (empty: nobody signed in) may see the picture of that
// name: the circle's posts' read rule, while its post or notice is there.
bool mayShowPicture(StandinStore &store, const QString &name, const QString &member);
// A post as the feed answers it ("pinned" read as "yl4" 1 or null; no
// views, likes or floors).
QJsonObject answeredPost(const QJsonObject &stored);

}  // namespace circlekit
