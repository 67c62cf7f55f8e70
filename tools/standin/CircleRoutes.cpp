// The API host's circle lists and feed actions: the member's created and
// joined circles and the pending requests to join them, a circle's pinned
// posts, deleting a post, one post with its comment floors, likes, comments
// and pinning, and the circles' pictures. Every route acts for the member of
// the session token: a "cruid" ("CRUID", "DiscussCRUID") naming anyone else
// is refused (-44), a post goes only at the hands of its author or of the
// circle's creator or managers, a comment at its writer's or the post
// author's, and only managers pin. Comments are bounded as CommentBounds.h says.
#include <QColor>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <functional>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "CommentBounds.h"
#include "RouteKit.h"
#include "Routes.h"
#include "Standin.h"
#include "StatusPostStore.h"
#include "StandinPicture.h"
#include "StandinStore.h"

namespace {

// Ids and counts may sit in the store as JSON numbers or as strings, so they are compared as text:
// 900001 and "900001" both read as 900001. A missing value reads as empty text, which is why
// callers turn away empty ids before comparing.
QString circleRoutesText(const QJsonValue &v) { return v.isString() ? v.toString() : v.toVariant().toString(); }

// Serves handlers as a direct answer and is also passed along with every POST registration at the
// end, so its signature has to keep taking nothing but the response.
void circleRoutesRefuse(httplib::Response &res) {
  reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
}

// The token's member when `field` names them; empty (and answered) otherwise.
QString circleRoutesActingAs(Standin &standin, const httplib::Request &req, httplib::Response &res,
                             const char *field) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  // The emptiness test matters by itself: with an unknown token and a missing field both sides
  // would be empty and equal, and the caller would get an empty member without any answer having
  // been written.
  if (member.isEmpty() || param(req, field).trimmed() != member) {
    circleRoutesRefuse(res);
    // An empty result tells the caller that the response is already filled in, so it must return
    // at once and not reply again.
    return {};
  }
  return member;
}

// The token's member when "cruid" names them; empty (and answered) otherwise.
QString circleRoutesActing(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  return circleRoutesActingAs(standin, req, res, "cruid");
}

// What a visit of one circle's posts asks for.
enum class CircleVisit { Next, Stop, Write };

// Visits the stored circles in order, each with its posts, until a visit
// stops or writes; a write stores the visited circle with its changed posts.
void circleRoutesVisitPosts(Standin &standin,
                            const std::function<CircleVisit(QJsonObject &circle, QJsonArray &posts)> &visit) {
  // Seeding comes before the update is opened, so that the visit below works on the document as
  // seeding left it.
  circlekit::ensureSeeded(standin.store());
  // The whole visit runs inside one update, so what a visitor checks and what it changes belong to
  // the same state of the document. The lambda returns true just where it has put changed circles
  // back.
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(QStringLiteral("circles")).toArray();
    for (qsizetype c = 0; c < list.size(); ++c) {
      QJsonObject circle = list.at(c).toObject();
      QJsonArray posts = circle.value(QStringLiteral("posts")).toArray();
      const CircleVisit next = visit(circle, posts);
      // Circle and posts are copies here. After Next or Stop, whatever the visitor did to them is
      // dropped; changes reach the document through Write alone.
      if (next == CircleVisit::Next) continue;
      if (next == CircleVisit::Stop) return false;
      // Qt's JSON values are copied on reading, so the change is put back from the inside out:
      // posts into the circle, the circle into the list, the list into the document. Leaving out a
      // level would lose it. The posts array also overwrites a "posts" value the visitor set on
      // the circle itself.
      circle.insert(QStringLiteral("posts"), posts);
      list.replace(c, circle);
      doc.insert(QStringLiteral("circles"), list);
      return true;
    }
    return false;
  });
}

// role 3: created by the member; roles 1 and 2: joined.
void handleCircleList(Standin &standin, const httplib::Request &req, httplib::Response &res, bool created) {
  // Backs both list routes, with the flag choosing which roles count. A member without a matching
  // circle gets an empty list and still code 1.
  const QString member = circleRoutesActing(standin, req, res);
  if (member.isEmpty()) return;
  QJsonArray list;
  for (const QJsonValue &v : circlekit::circles(standin.store())) {
    const int role = circlekit::roleOf(v.toObject(), member);
    // The two lists cannot overlap, since role 3 goes to the created list and 1 or 2 to the joined
    // one. A role of 0 lands in neither.
    if (created ? role == 3 : (role == 1 || role == 2)) list.append(circlekit::listRecord(v.toObject()));
  }
  reply(res, 1, QString(), list);
}

// Requests still waiting on the circles the member creates or manages.
void handleJoinRequests(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = circleRoutesActing(standin, req, res);
  if (member.isEmpty()) return;
  QJsonArray list;
  for (const QJsonValue &v : circlekit::circles(standin.store())) {
    const QJsonObject circle = v.toObject();
    // Roles 2 and 3 pass, the same threshold that deleting another member's post and pinning use.
    if (circlekit::roleOf(circle, member) < 2) continue;
    for (const QJsonValue &r : circle.value(QStringLiteral("joinRequests")).toArray()) {
      QJsonObject request = r.toObject();
      // Compared as text, so a state stored as the number 1 counts just like the string.
      if (circleRoutesText(request.value(QStringLiteral("State"))) != QStringLiteral("1")) continue;
      // The circle's id, name and group id are added to a copy for the answer; the stored request
      // stays without them.
      request.insert(QStringLiteral("QZ_id"), circle.value(QStringLiteral("ID")));
      request.insert(QStringLiteral("QZ_Name"), circle.value(QStringLiteral("qName")));
      request.insert(QStringLiteral("QunID"), circle.value(QStringLiteral("groupId")));
      list.append(request);
    }
  }
  reply(res, 1, QString(), list);
}

// Pinned posts come out in their stored order, shaped by the same answeredPost that the detail
// route uses. A circle with none pinned answers an empty list with code 1, while an unknown id
// answers code 0.
void handlePinnedPosts(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  if (circleRoutesActing(standin, req, res).isEmpty()) return;
  const QJsonObject circle = circlekit::circleById(standin.store(), param(req, "mcid").trimmed());
  if (circle.isEmpty()) return reply(res, 0, QStringLiteral("该圈子不存在或已解散"), QJsonValue::Null);
  QJsonArray pinned;
  for (const QJsonValue &v : circle.value(QStringLiteral("posts")).toArray())
    if (v.toObject().value(QStringLiteral("pinned")).toBool()) pinned.append(circlekit::answeredPost(v.toObject()));
  reply(res, 1, QString(), pinned);
}

// The request names just the post, so the acting member comes from the token alone and the post is
// looked for through the circles in turn.
void handleDeletePost(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return circleRoutesRefuse(res);
  const QString postId = param(req, "ID").trimmed();
  if (postId.isEmpty()) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  // Set inside the visit and read after it. It starts as Missing so that an id no circle holds
  // goes on to the status posts below.
  enum class Outcome { Missing, Refused, Deleted } outcome = Outcome::Missing;
  QString authorId;
  circleRoutesVisitPosts(standin, [&](QJsonObject &circle, QJsonArray &posts) {
    for (qsizetype p = 0; p < posts.size(); ++p) {
      if (circleRoutesText(posts.at(p).toObject().value(QStringLiteral("ID"))) != postId) continue;
      // Kept outside the lambda because the post is gone once the visit has written, yet its
      // author is still needed to give back the pictures' room.
      authorId = circleRoutesText(posts.at(p).toObject().value(QStringLiteral("fbz_ID")));
      const bool author = authorId == member;
      // The author may delete whatever his role in the circle is now; anyone else needs role 2 or
      // 3 there.
      if (!author && circlekit::roleOf(circle, member) < 2) {
        outcome = Outcome::Refused;
        return CircleVisit::Stop;
      }
      // Removing while looping does no harm because the visit returns straight afterwards, before
      // the shifted indexes are used again.
      posts.removeAt(p);
      outcome = Outcome::Deleted;
      return CircleVisit::Write;
    }
    return CircleVisit::Next;
  });
  // Its pictures' room goes back to its author, whoever deleted it.
  if (outcome == Outcome::Deleted)
    standin.hub().hubStore().release(authorId, 1, circlekit::removePictures(standin.store(), postId));
  // Status posts share the route.
  if (outcome == Outcome::Missing) {
    // Of the returned status, 1 means deleted and 0 refused; any other value leaves the outcome at
    // Missing, which gives the "does not exist" answer at the end.
    const int status = deleteStatusPost(standin, member, postId);
    if (status == 1) outcome = Outcome::Deleted;
    if (status == 0) outcome = Outcome::Refused;
  }
  if (outcome == Outcome::Deleted) return reply(res, 1, QStringLiteral("删除成功"), QJsonValue::Null);
  if (outcome == Outcome::Refused) return reply(res, 0, QStringLiteral("无权删除该帖子"), QJsonValue::Null);
  reply(res, 0, QStringLiteral("帖子不存在或已删除"), QJsonValue::Null);
}

// ---- one post and its floors ----

constexpr int kFloorPageSize = 10;
// Kept apart from code 0, which the same handlers answer for refusals and bad parameters, so a
// caller can tell a vanished post from those.
constexpr int kPostGone = -300;

// Runs change on the stored post of the id (and its circle); false when no
// circle holds it. The change answers whether anything is to be written.
bool circleRoutesWithPost(Standin &standin, const QString &postId,
                          const std::function<bool(QJsonObject &circle, QJsonObject &post)> &change) {
  // A stored post without an "ID" reads as empty text, so an empty id would match it if it were
  // let through.
  if (postId.isEmpty()) return false;
  bool found = false;
  circleRoutesVisitPosts(standin, [&](QJsonObject &circle, QJsonArray &posts) {
    for (qsizetype p = 0; p < posts.size(); ++p) {
      QJsonObject post = posts.at(p).toObject();
      if (circleRoutesText(post.value(QStringLiteral("ID"))) != postId) continue;
      // Set before the change runs, so the result says whether the post exists and not whether
      // anything was written. Callers therefore keep their own flags for a refusal or an unchanged
      // post.
      found = true;
      if (!change(circle, post)) return CircleVisit::Stop;
      // The changed copy goes back at the same index, which keeps the order of the circle's posts.
      posts.replace(p, post);
      return CircleVisit::Write;
    }
    return CircleVisit::Next;
  });
  return found;
}

// Missing or non-numeric text counts as 0, so a post without "views" gets 1 at its first visit and
// needs no prepared counters.
qint64 circleRoutesCount(const QJsonObject &post, const char *key) {
  return circleRoutesText(post.value(QLatin1String(key))).toLongLong();
}

// Pages count from 1. With 23 floors, page 3 starts at index 20 and holds three floors, and page 4
// is empty. Page 0 would start at -10, which is why pages below 1 are turned away first.
QJsonArray circleRoutesFloorPage(const QJsonArray &floors, qint64 page) {
  QJsonArray out;
  if (page < 1 || page > kMaxPageIndex) return out;
  const qint64 first = (page - 1) * kFloorPageSize;
  for (qint64 i = first; i < floors.size() && i < first + kFloorPageSize; ++i) out.append(floors.at(i));
  return out;
}

// One view more each time; the post with the asker's like and the first
// page of floors.
void handlePostDetail(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = circleRoutesActing(standin, req, res);
  if (member.isEmpty()) return;
  QJsonObject answered;
  bool refused = false;
  const bool found =
      circleRoutesWithPost(standin, param(req, "id").trimmed(), [&](QJsonObject &circle, QJsonObject &post) {
        // Tested before anything is changed, so a refused reader does not raise the view count.
        if (!circlekit::mayRead(circle, member)) {
          refused = true;
          return false;
        }
        // The raised count is stored in the post before the answer is built, so the answer
        // includes this visit: with 41 stored, both the post and "Count" end at 42.
        post.insert(QStringLiteral("views"), circleRoutesCount(post, "views") + 1);
        answered = circlekit::answeredPost(post);
        answered.insert(QStringLiteral("Count"), circleRoutesCount(post, "views"));
        answered.insert(QStringLiteral("yl3"), circle.value(QStringLiteral("qName")));
        // Likes are held as member id strings, and contains compares whole JSON values, so the
        // member has to be wrapped as a string value to match.
        answered.insert(QStringLiteral("IsCurrentZan"),
                        post.value(QStringLiteral("likes")).toArray().contains(QJsonValue(member)));
        answered.insert(QStringLiteral("discuss"),
                        circleRoutesFloorPage(post.value(QStringLiteral("floors")).toArray(), 1));
        return true;
      });
  // A missing post leaves the refused flag false and the answer empty, so this test has to come
  // first; otherwise the reply would be a success with an empty post.
  if (!found) return reply(res, kPostGone, QStringLiteral("帖子已被删除"), QJsonValue::Null);
  if (refused) return reply(res, 0, circlekit::kNotAMember, QJsonValue::Null);
  reply(res, 1, QString(), answered);
}

// Gives one page of floors after the same reading check as the post's detail, but the lambda
// returns false on every path, so paging writes nothing and adds no view.
void handlePostFloorPage(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = circleRoutesActing(standin, req, res);
  if (member.isEmpty()) return;
  const std::optional<qint64> pageIndex = pageIndexOf(param(req, "pageIndex"));
  // A page index that yields no value is answered before the store is read; a valid one past the
  // last floor gives an empty list instead.
  if (!pageIndex) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  const qint64 page = *pageIndex;
  QJsonArray floors;
  bool refused = false;
  const bool found = circleRoutesWithPost(standin, param(req, "id").trimmed(), [&](QJsonObject &circle, QJsonObject &post) {
    refused = !circlekit::mayRead(circle, member);
    if (!refused) floors = circleRoutesFloorPage(post.value(QStringLiteral("floors")).toArray(), page);
    return false;
  });
  if (!found) return reply(res, kPostGone, QStringLiteral("帖子已被删除"), QJsonValue::Null);
  if (refused) return reply(res, 0, circlekit::kNotAMember, QJsonValue::Null);
  reply(res, 1, QString(), QJsonObject{{QStringLiteral("discuss"), floors}});
}

// One like a member; "zan" follows.
void handleLike(Standin &standin, const httplib::Request &req, httplib::Response &res, bool like) {
  // The two routes spell their fields differently: liking reads "CRUID" and "srID", taking a like
  // back reads "cruid" and "id".
  const QString member = circleRoutesActingAs(standin, req, res, like ? "CRUID" : "cruid");
  if (member.isEmpty()) return;
  const QString postId = param(req, like ? "srID" : "id").trimmed();
  bool changed = false;
  bool refused = false;
  const bool found = circleRoutesWithPost(standin, postId, [&](QJsonObject &circle, QJsonObject &post) {
    QJsonArray likes = post.value(QStringLiteral("likes")).toArray();
    const bool liked = likes.contains(QJsonValue(member));
    // A like is a member's; taking one's own like back needs no membership.
    if (like && circlekit::roleOf(circle, member) < 1) {
      refused = true;
      return false;
    }
    // One comparison covers both idle cases, liking twice and taking back a like that is not
    // there. Nothing is written, and changed stays false for the answer below.
    if (liked == like) return false;
    if (like) {
      likes.append(member);
    } else {
      // Goes from the back so that a removal does not shift entries still to be looked at; should
      // the member be listed more than once, every entry goes.
      for (qsizetype i = likes.size() - 1; i >= 0; --i)
        if (likes.at(i).toString() == member) likes.removeAt(i);
    }
    post.insert(QStringLiteral("likes"), likes);
    // The stored count moves by one and is not recomputed from the list, so a count that differs
    // from the list's length keeps its difference. It stops at 0: taking back a like at 0 leaves
    // 0.
    post.insert(QStringLiteral("zan"), std::max<qint64>(0, circleRoutesCount(post, "zan") + (like ? 1 : -1)));
    changed = true;
    return true;
  });
  if (!found) return serveStatusLike(standin, req, res, like);  // a status post: they share the path
  if (refused) return reply(res, 0, circlekit::kNotAMember, QJsonValue::Null);
  if (!changed) return reply(res, 0, like ? QStringLiteral("已经赞过了") : QStringLiteral("还没有赞过"), QJsonValue::Null);
  reply(res, 1, like ? QStringLiteral("点赞成功") : QStringLiteral("取消赞成功"), QJsonValue::Null);
}

// Hands out comment ids from a counter in the circles' document, shared by floors and replies of
// all posts. Without a stored counter the first id is 900001 and 900002 is stored as the next.
// handleDeleteComment finds a comment by this id alone, so ids must not repeat.
qint64 circleRoutesNextCommentId(Standin &standin) {
  qint64 id = 0;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    id = std::max<qint64>(circleRoutesText(doc.value(QStringLiteral("nextCommentId"))).toLongLong(), 900001);
    doc.insert(QStringLiteral("nextCommentId"), id + 1);
    return true;
  });
  return id;
}

// The writer of every floor and reply of a post.
QStringList circleRoutesWriters(const QJsonArray &floors) {
  QStringList out;
  // Adds one entry a comment, repeats included: a member with one floor and two replies appears
  // three times. The bounds check receives the list in this form.
  const auto add = [&](const QJsonObject &c) { out.append(circleRoutesText(c.value(QStringLiteral("DiscussCRUID")))); };
  for (const QJsonValue &f : floors) {
    add(f.toObject());
    for (const QJsonValue &r : f.toObject().value(QStringLiteral("zipl")).toArray()) add(r.toObject());
  }
  return out;
}

// A floor ("DiscussType" 1) goes last; a reply ("DiscussType" 2) answers the
// floor or reply of "yl1": at the end of a floor's replies, or right behind
// the answered reply. The answered member comes from the stored comment.
void handleAddComment(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  // A status post's comment shares the path ("srID" where circles write "srId").
  // A circle's form stays here also when its post is gone, so it hears the
  // circles' own words for that.
  const QString circlePost = param(req, "srId").trimmed();
  if (circlePost.isEmpty()) return serveStatusComment(standin, req, res);
  // The author, for his friends' share of the bounds; a post that is gone
  // is answered below once the store says so.
  QString author;
  const auto authorOf = [&](QJsonObject &, QJsonObject &post) {
    author = circleRoutesText(post.value(QStringLiteral("fbz_ID")));
    return false;
  };
  // The result is ignored on purpose. For a missing post the author stays empty, and the second
  // visit further down finds it missing again and answers kPostGone.
  circleRoutesWithPost(standin, circlePost, authorOf);
  const QString member = circleRoutesActingAs(standin, req, res, "DiscussCRUID");
  if (member.isEmpty()) return;
  const QString type = param(req, "DiscussType").trimmed();
  const QString text = param(req, "discussContent");
  if (text.isEmpty() || (type != QStringLiteral("1") && type != QStringLiteral("2")))
    return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  const QString target = param(req, "yl1").trimmed();
  // Just a reply needs "yl1"; for a floor it may be empty, and a value sent there is ignored.
  if (type == QStringLiteral("2") && target.isEmpty()) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  // QString::size counts UTF-16 units, so an emoji outside the basic plane counts as two. The
  // number in the message is plain text and does not follow kMaxComment when that changes.
  if (text.size() > circlekit::kMaxComment) return reply(res, 0, QStringLiteral("评论不能超过1500字"), QJsonValue::Null);
  // The author's friends are read before the store's lock is taken.
  const commentbounds::Post bounded = commentbounds::postOf(standin, QStringLiteral("circle"), circlePost, author);
  // Taken after the parameter checks, so a malformed request spends no id. A refusal inside the
  // visit below does spend one, so gaps between ids are normal.
  const qint64 id = circleRoutesNextCommentId(standin);
  QJsonObject comment{{QStringLiteral("ID"), id},
                      {QStringLiteral("DiscussCRUID"), member},
                      {QStringLiteral("DiscussCRUName"), statuspoststore::memberName(standin, member)},
                      {QStringLiteral("discussContent"), text},
                      {QStringLiteral("createTime"), commentbounds::stampNow()}};
  // These three are filled in by the visit and carry its result out of the lambda. They are read
  // afterwards in the order in which the lambda tests them: membership, bounds, then placing.
  bool placed = false;
  bool refused = false;
  QString bound;
  const bool found =
      circleRoutesWithPost(standin, circlePost, [&](QJsonObject &circle, QJsonObject &post) {
        if (circlekit::roleOf(circle, member) < 1) {
          refused = true;
          return false;
        }
        QJsonArray floors = post.value(QStringLiteral("floors")).toArray();
        // Checked in the same update that stores the comment, so the writers are taken from the
        // very floors the comment would join.
        bound = commentbounds::refusal(standin, circleRoutesWriters(floors), member, bounded);
        if (!bound.isEmpty()) return false;
        if (type == QStringLiteral("1")) {
          comment.insert(QStringLiteral("byDiscussCRUID"), post.value(QStringLiteral("fbz_ID")));
          comment.insert(QStringLiteral("byDiscussCRUName"), post.value(QStringLiteral("fbz_Name")));
          comment.insert(QStringLiteral("zipl"), QJsonArray());
          floors.append(comment);
          // Already placed, so the loop below, which looks for the answered comment, does not run
          // for a floor.
          placed = true;
        }
        for (qsizetype f = 0; !placed && f < floors.size(); ++f) {
          QJsonObject floor = floors.at(f).toObject();
          QJsonArray replies = floor.value(QStringLiteral("zipl")).toArray();
          // The index at which the reply goes in; -1 means this floor holds no match and the next
          // one is tried.
          qsizetype at = -1;
          QJsonObject answered;
          if (circleRoutesText(floor.value(QStringLiteral("ID"))) == target) {
            // Answering the floor itself puts the reply at the end, and a value of 0 or more here
            // also skips the search through the replies.
            at = replies.size();
            answered = floor;
          }
          for (qsizetype r = 0; at < 0 && r < replies.size(); ++r) {
            if (circleRoutesText(replies.at(r).toObject().value(QStringLiteral("ID"))) != target) continue;
            // With replies A, B, C, an answer X to A gives A, X, B, C. A later answer Y to A gives
            // A, Y, X, B, C, so the newest answer stands closest to the answered reply.
            at = r + 1;
            answered = replies.at(r).toObject();
          }
          if (at < 0) continue;
          comment.insert(QStringLiteral("byDiscussCRUID"), answered.value(QStringLiteral("DiscussCRUID")));
          comment.insert(QStringLiteral("byDiscussCRUName"), answered.value(QStringLiteral("DiscussCRUName")));
          replies.insert(at, comment);
          floor.insert(QStringLiteral("zipl"), replies);
          floors.replace(f, floor);
          placed = true;
        }
        if (!placed) return false;
        post.insert(QStringLiteral("floors"), floors);
        // Floors and replies both count as one, which is what handleDeleteComment relies on when
        // it subtracts.
        post.insert(QStringLiteral("pl"), circleRoutesCount(post, "pl") + 1);
        // Noted once the comment has its place, so an attempt that was refused or found no target
        // is not noted as a write.
        commentbounds::noteWrite(standin, member, bounded);
        return true;
      });
  if (!found) return reply(res, kPostGone, QStringLiteral("帖子已被删除"), QJsonValue::Null);
  if (refused) return reply(res, 0, circlekit::kNotAMember, QJsonValue::Null);
  if (!bound.isEmpty()) return reply(res, 0, bound, QJsonValue::Null);
  // Reached when "yl1" matches no floor or reply of this very post, even if another post holds
  // that id. Nothing has been written then.
  if (!placed) return reply(res, 0, QStringLiteral("回复的评论不存在"), QJsonValue::Null);
  // Put together by hand, unlike the other answers here, to carry the new comment's id as text in
  // "Tag".
  QJsonObject answer{{QStringLiteral("Result"), 1},
                     {QStringLiteral("Message"), QStringLiteral("评论成功")},
                     {QStringLiteral("Data"), QJsonValue::Null},
                     {QStringLiteral("Tag"), QString::number(id)}};
  replyJson(res, answer);
}

// A floor goes with its replies; "pl" drops by what went.
void handleDeleteComment(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  // The request carries just a comment id, so the posts of each circle are searched, floor by
  // floor, until it turns up.
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return circleRoutesRefuse(res);
  const QString id = param(req, "id").trimmed();
  if (id.isEmpty()) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  enum class Outcome { Missing, Refused, Deleted } outcome = Outcome::Missing;
  auto writer = [](const QJsonObject &o) { return circleRoutesText(o.value(QStringLiteral("DiscussCRUID"))); };
  circleRoutesVisitPosts(standin, [&](QJsonObject &, QJsonArray &posts) {
    for (qsizetype p = 0; p < posts.size(); ++p) {
      QJsonObject post = posts.at(p).toObject();
      QJsonArray floors = post.value(QStringLiteral("floors")).toArray();
      // The post's author may remove any comment under it; others may remove their own. A role in
      // the circle plays no part here.
      const bool author = circleRoutesText(post.value(QStringLiteral("fbz_ID"))) == member;
      for (qsizetype f = 0; f < floors.size(); ++f) {
        QJsonObject floor = floors.at(f).toObject();
        QJsonArray replies = floor.value(QStringLiteral("zipl")).toArray();
        // Both the count of comments taken away and the sign that the id was found: 0 means it is
        // not under this floor.
        qint64 removed = 0;
        if (circleRoutesText(floor.value(QStringLiteral("ID"))) == id) {
          if (!author && writer(floor) != member) {
            outcome = Outcome::Refused;
            return CircleVisit::Stop;
          }
          // A floor with three replies counts as 4, so a "pl" of 10 drops to 6.
          removed = 1 + replies.size();
          floors.removeAt(f);
        } else {
          // The test on removed ends the loop right after a removal, when the replies have
          // shifted.
          for (qsizetype r = 0; r < replies.size() && removed == 0; ++r) {
            if (circleRoutesText(replies.at(r).toObject().value(QStringLiteral("ID"))) != id) continue;
            if (!author && writer(replies.at(r).toObject()) != member) {
              outcome = Outcome::Refused;
              return CircleVisit::Stop;
            }
            replies.removeAt(r);
            floor.insert(QStringLiteral("zipl"), replies);
            floors.replace(f, floor);
            removed = 1;
          }
        }
        if (removed == 0) continue;
        post.insert(QStringLiteral("floors"), floors);
        // Held at 0 or above, in case the stored count is lower than the number of comments
        // removed.
        post.insert(QStringLiteral("pl"), std::max<qint64>(0, circleRoutesCount(post, "pl") - removed));
        posts.replace(p, post);
        outcome = Outcome::Deleted;
        return CircleVisit::Write;
      }
    }
    return CircleVisit::Next;
  });
  if (outcome == Outcome::Missing) {  // a status post's comment shares the path
    // Read like the status of a deleted post: 1 deleted, 0 refused, anything else still missing.
    const int status = deleteStatusComment(standin, member, id);
    if (status == 1) outcome = Outcome::Deleted;
    if (status == 0) outcome = Outcome::Refused;
  }
  if (outcome == Outcome::Deleted) return reply(res, 1, QStringLiteral("删除成功"), QJsonValue::Null);
  if (outcome == Outcome::Refused) return reply(res, 0, QStringLiteral("无权删除该评论"), QJsonValue::Null);
  reply(res, 0, QStringLiteral("评论不存在或已删除"), QJsonValue::Null);
}

// Pins or unpins a post of the circle "mcid"; its managers only.
void handleTogglePin(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return circleRoutesRefuse(res);
  const QString circleId = param(req, "mcid").trimmed();
  enum class Outcome { Missing, Refused, Pinned, Unpinned } outcome = Outcome::Missing;
  // The result is not needed, because an unknown post leaves the outcome at Missing.
  circleRoutesWithPost(standin, param(req, "srID").trimmed(), [&](QJsonObject &circle, QJsonObject &post) {
    // The post is found by its own id, so the circle that holds it must also be the one named. If
    // it is not, the answer is the same as for a missing post.
    if (circleRoutesText(circle.value(QStringLiteral("ID"))) != circleId) return false;
    if (circlekit::roleOf(circle, member) < 2) {
      outcome = Outcome::Refused;
      return false;
    }
    // Flips the stored state, so sending the request twice brings the post back to where it was. A
    // post without the flag counts as unpinned and gets pinned first.
    const bool pinned = !post.value(QStringLiteral("pinned")).toBool();
    post.insert(QStringLiteral("pinned"), pinned);
    outcome = pinned ? Outcome::Pinned : Outcome::Unpinned;
    return true;
  });
  if (outcome == Outcome::Pinned) return reply(res, 1, QStringLiteral("置顶成功"), QJsonValue::Null);
  if (outcome == Outcome::Unpinned) return reply(res, 1, QStringLiteral("取消置顶成功"), QJsonValue::Null);
  if (outcome == Outcome::Refused) return reply(res, 0, QStringLiteral("只有圈子管理员可以置顶"), QJsonValue::Null);
  reply(res, 0, QStringLiteral("帖子不存在或已删除"), QJsonValue::Null);
}

// A plain square in a colour of the circle's own, for the circles whose
// avatar names this picture.
void handleCirclePicture(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  // The route's pattern has already limited this group to one to twelve digits.
  const QString id = QString::fromStdString(req.matches[1].str());
  const QJsonObject circle = circlekit::circleById(standin.store(), id);
  // An unknown circle comes back as an empty object, whose "HeaderImg" is empty and cannot equal
  // the path, so it gets a 404 just like a circle with another avatar.
  if (circle.value(QStringLiteral("HeaderImg")).toString() != QStringLiteral("Upload/Circle/%1.jpg").arg(id)) {
    res.status = 404;
    return;
  }
  // The hash serves to spread ids over colours: the same id gives the same square each time,
  // without a stored picture.
  const QByteArray digest = QCryptographicHash::hash(id.toUtf8(), QCryptographicHash::Sha1);
  // A byte divided by 3 lies between 0 and 85, so red stays within 40 to 125, green 110 to 195 and
  // blue 150 to 235. The cast is needed where char is signed: byte 240 gives 80 + 40 = 120, but
  // read as -16 it would give 35.
  const QByteArray bytes = StandinPicture::squareJpeg(QColor(quint8(digest[0]) / 3 + 40, quint8(digest[1]) / 3 + 110, quint8(digest[2]) / 3 + 150));
  res.set_content(bytes.constData(), bytes.size(), "image/jpeg");
}

}  // namespace

// The handlers capture the Standin by reference, so it has to outlive the server's use of them.
// Routes that differ in one choice share a handler and pass a flag, as the two circle lists and
// the two like routes do.
void registerCircleRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  auto &http = standin.http();
  http.Post(prefix + "API/GetMyCircle", circleRoutesRefuse, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleCircleList(standin, req, res, true);
  });
  http.Post(prefix + "API/GetMyAddsCircle", circleRoutesRefuse, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleCircleList(standin, req, res, false);
  });
  http.Post(prefix + "API/GetJoinMyCircle", circleRoutesRefuse, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleJoinRequests(standin, req, res);
  });
  http.Post(prefix + "API/GetMyCircleTopDataByID", circleRoutesRefuse, [&standin](const httplib::Request &req, httplib::Response &res) {
    handlePinnedPosts(standin, req, res);
  });
  http.Post(prefix + "API/DeleteSincerityRing", circleRoutesRefuse, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleDeletePost(standin, req, res);
  });
  http.Post(prefix + "API/GetSincerityRingByID", circleRoutesRefuse, [&standin](const httplib::Request &req, httplib::Response &res) {
    handlePostDetail(standin, req, res);
  });
  postBothSpellings(http, prefix, "API/GetSincerityRingByID_GetPages", circleRoutesRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handlePostFloorPage(standin, req, res); });
  postBothSpellings(http, prefix, "API/AddSincerityRingZan", circleRoutesRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleLike(standin, req, res, true); });
  postBothSpellings(http, prefix, "API/DeleteSincerityRingZan", circleRoutesRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleLike(standin, req, res, false); });
  http.Post(prefix + "API/AddSincerityRing_discuss", circleRoutesRefuse, [&standin](const httplib::Request &req, httplib::Response &res) {
    handleAddComment(standin, req, res);
  });
  postBothSpellings(http, prefix, "API/DeleteSincerityRing_discuss", circleRoutesRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleDeleteComment(standin, req, res); });
  postBothSpellings(http, prefix, "API/SettingsMyCircleTop", circleRoutesRefuse,
                    [&standin](const httplib::Request &req, httplib::Response &res) { handleTogglePin(standin, req, res); });
  // The parentheses form the group that handleCirclePicture reads as the id, so a change to the
  // pattern must keep it as group 1. The backslash makes the dot match a real dot.
  http.Get(prefix + R"(Upload/Circle/([0-9]{1,12})\.jpg)",
           [&standin](const httplib::Request &req, httplib::Response &res) { handleCirclePicture(standin, req, res); });
}
