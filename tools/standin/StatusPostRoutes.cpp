// The status posts of the stand-in API host, kept beside the circle posts in
// the "circles" document ("statusPosts", newest first, seeded from
// fixtures/posts.json), and the feed's list request. Each post is shown only
// to whom its "qxState" allows: 1 everybody, 5 the author's friends, 2 the
// author alone, 3 the friends listed in "bf_CRUIDs", 4 the author's friends
// but those in "bzk_CRUIDs". Friends are the messaging host's contacts. The
// acting "cruid" must be the session's member.
//
// The actions: a like ("CRUID" the session's member, once per member), its
// withdrawal, a dislike (five a day per member, -25 after; -404 for an
// unknown post) and its withdrawal, and deleting a post, by its author only.
// One post on its own ("type" "7" or "8" with "srID") for the detail page,
// with its comments ("yl9"): a comment or a reply written by the session's
// member on a post he may see (within the bounds of CommentBounds.h), deleted by its writer
// or the post's author.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QBuffer>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <httplib.h>

#include "AccountRoutes.h"
#include "CircleKit.h"
#include "CommentBounds.h"
#include "RouteKit.h"
#include "Routes.h"
#include "SeedData.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "PrivateFiles.h"
#include "Standin.h"
#include "StandinStore.h"
#include "StatusPostStore.h"
#include "StoredFiles.h"
#include "UnnamedUploads.h"

namespace {

const QString kStatusPosts = QStringLiteral("statusPosts");
const QString kStatusNextId = QStringLiteral("nextStatusPostId");
constexpr int kStatusPageSize = 10;

QString statusText(const QJsonValue &v) {
  if (v.isString()) return v.toString();
  if (v.isDouble()) return QString::number(qint64(v.toDouble()));
  return v.toVariant().toString();
}

// Status posts and circle posts share the like, delete and comment-delete
// routes, which know a post only by its "ID": the two kinds draw their ids
// from one counter each for posts and for comments, so no id names both.
const QString kPostCounter = QStringLiteral("nextPostId");
const QString kCommentCounter = QStringLiteral("nextCommentId");

qint64 statusLargestId(const QJsonArray &posts, const QString &inner) {
  qint64 top = 0;
  for (const QJsonValue &v : posts) {
    const QJsonObject o = v.toObject();
    if (inner.isEmpty()) top = std::max(top, statusText(o.value(QStringLiteral("ID"))).toLongLong());
    else top = std::max(top, statusLargestId(o.value(inner).toArray(), {}));
  }
  return top;
}

// The shared counter stays above `next - 1`.
void statusReserveIds(QJsonObject &doc, const QString &counter, qint64 next) {
  if (doc.value(counter).toInteger() < next) doc.insert(counter, next);
}

void statusEnsureSeeded(StandinStore &store) {
  circlekit::ensureSeeded(store);
  if (store.document(circlekit::kDocument).contains(kStatusPosts)) return;
  QFile f(QDir(SeedData::fixtureDir()).filePath(QStringLiteral("posts.json")));
  QJsonArray list;
  if (f.open(QIODevice::ReadOnly))
    for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).array())
      // The fixture lists them newest first, as the store keeps them.
      if (v.isObject() && !statusText(v.toObject().value(QStringLiteral("ID"))).isEmpty()) list.append(v);
  store.update(circlekit::kDocument, [&](QJsonObject &doc) {
    if (doc.contains(kStatusPosts)) return false;
    doc.insert(kStatusPosts, list);
    statusReserveIds(doc, kPostCounter, statusLargestId(list, {}) + 1);
    return true;
  });
}

// Friendship is the messaging host's contact list: one fact for the friend
// lists, the chats and every post's visibility.
ImHubStore &statusFriends(Standin &standin) { return standin.hub().hubStore(); }

bool statusAreFriends(ImHubStore &friends, const QString &a, const QString &b) {
  return !a.isEmpty() && !b.isEmpty() && friends.areContacts(a, b);
}

QStringList statusIdList(const QJsonValue &v) {
  QStringList out;
  for (const QString &s : statusText(v).split(QLatin1Char(',')))
    if (!s.trimmed().isEmpty()) out << s.trimmed();
  return out;
}

bool statusVisible(ImHubStore &friends, const QJsonObject &post, const QString &viewer) {
  const QString author = statusText(post.value(QStringLiteral("fbz_ID")));
  if (author == viewer) return true;
  const QString q = statusText(post.value(QStringLiteral("qxState")));
  if (q == QStringLiteral("1")) return true;
  if (q == QStringLiteral("5")) return statusAreFriends(friends, author, viewer);
  if (q == QStringLiteral("3")) return statusIdList(post.value(QStringLiteral("bf_CRUIDs"))).contains(viewer);
  if (q == QStringLiteral("4"))
    return statusAreFriends(friends, author, viewer) && !statusIdList(post.value(QStringLiteral("bzk_CRUIDs"))).contains(viewer);
  return false;
}

// The members the viewer follows, as the follow request stores them.
QStringList statusFollowed(StandinStore &store, const QString &viewer) {
  QStringList out;
  for (const QJsonValue &v : store.document(QStringLiteral("follows")).value(viewer).toArray()) out << statusText(v);
  return out;
}

int statusLikeCount(const QJsonObject &post) {
  return QJsonDocument::fromJson(post.value(QStringLiteral("yl0")).toString().toUtf8()).array().size();
}

// The members' own records by id, read once per answer.
QHash<QString, QJsonObject> statusMemberRecords(const StandinStore &store) {
  QHash<QString, QJsonObject> out;
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    const QString id = statusText(record.value(QStringLiteral("cruID")));
    if (!id.isEmpty()) out.insert(id, record);
  }
  return out;
}

// The poster's avatar, sex and badges as his own record has them now, so a
// new post has his avatar and every page shows one member alike. A hidden
// credit total is shown to the member himself only.
void statusPosterFields(QJsonObject &post, const QHash<QString, QJsonObject> &members, const QString &viewer) {
  const QString author = statusText(post.value(QStringLiteral("fbz_ID")));
  const auto found = members.constFind(author);
  if (found == members.constEnd()) return;
  const QJsonObject &r = found.value();
  const QString head = statusText(r.value(QStringLiteral("yl2")));
  post.insert(QStringLiteral("HeadImg"), head.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(head));
  const QJsonValue sex = r.value(QStringLiteral("sex"));
  post.insert(QStringLiteral("yl11"), sex.isUndefined() ? QJsonValue(QJsonValue::Null) : sex);
  const bool creditShown = author == viewer || statusText(r.value(QStringLiteral("isShowCredit"))) != QStringLiteral("0");
  const QJsonObject credit{{QStringLiteral("ybp_tj_total"),
                            creditShown ? qint64(r.value(QStringLiteral("yhzhdf_Total")).toDouble()) : 0}};
  const QJsonObject badges{
      {QStringLiteral("goldMedalNum"), qint64(r.value(QStringLiteral("goldMedalNum")).toDouble())},
      {QStringLiteral("a"), QString::fromUtf8(QJsonDocument(credit).toJson(QJsonDocument::Compact))}};
  post.insert(QStringLiteral("yl7"), QString::fromUtf8(QJsonDocument(badges).toJson(QJsonDocument::Compact)));
}

// A post's comments, oldest first. The host keeps them as a list
// ("comments"), so a comment is stored as one element more; a post of an
// older folder still has them as the JSON text "yl9", which the pages read.
QJsonArray statusComments(const QJsonObject &post) {
  const QJsonValue kept = post.value(QStringLiteral("comments"));
  if (kept.isArray()) return kept.toArray();
  return QJsonDocument::fromJson(post.value(QStringLiteral("yl9")).toString().toUtf8()).array();
}

void statusKeepComments(QJsonObject &post, const QJsonArray &comments) {
  post.remove(QStringLiteral("yl9"));
  post.insert(QStringLiteral("comments"), comments);
}

// A post as the lists answer it: the private lists stay home; the comments
// go as the JSON text "yl9"; the relation code goes in "yl14".
QJsonObject statusAnswered(QJsonObject post, const QStringList &followed, const QHash<QString, QJsonObject> &members,
                           const QString &viewer) {
  post.remove(QStringLiteral("bf_CRUIDs"));
  post.remove(QStringLiteral("bzk_CRUIDs"));
  post.insert(QStringLiteral("yl9"),
              QString::fromUtf8(QJsonDocument(statusComments(post)).toJson(QJsonDocument::Compact)));
  post.remove(QStringLiteral("comments"));
  statusPosterFields(post, members, viewer);
  const bool follows = followed.contains(statusText(post.value(QStringLiteral("fbz_ID"))));
  post.insert(QStringLiteral("yl14"), follows ? QJsonValue(2) : QJsonValue(QJsonValue::Null));
  return post;
}

// The single post of the detail page carries the relation code in "yl4".
QJsonObject statusAnsweredSingle(const QJsonObject &stored, const QStringList &followed,
                                 const QHash<QString, QJsonObject> &members, const QString &viewer) {
  QJsonObject post = statusAnswered(stored, followed, members, viewer);
  post.insert(QStringLiteral("yl4"), post.take(QStringLiteral("yl14")));
  return post;
}

void handleStatusList(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, "cruid").trimmed() != member)
    return reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
  statusEnsureSeeded(standin.store());
  const QString type = param(req, "type").trimmed();
  const QString friendId = param(req, "Friends").trimmed();
  const QString search = param(req, "search").trimmed();
  const QStringList ids = statusIdList(param(req, "ids"));
  const QStringList followed = statusFollowed(standin.store(), member);
  if (type == QStringLiteral("7") || type == QStringLiteral("8")) {
    const QString id = param(req, "srID").trimmed();
    for (const QJsonValue &v : standin.store().document(circlekit::kDocument).value(kStatusPosts).toArray()) {
      const QJsonObject post = v.toObject();
      if (id.isEmpty() || statusText(post.value(QStringLiteral("ID"))) != id) continue;
      if (!statusVisible(statusFriends(standin), post, member)) break;
      return reply(res, 1, QString(), statusAnsweredSingle(post, followed, statusMemberRecords(standin.store()), member));
    }
    return reply(res, -404, QStringLiteral("没有找到对象"), QJsonValue::Null);
  }
  static const QStringList known{"1", "2", "3", "4", "5", "6", "9"};
  if (!known.contains(type)) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);

  ImHubStore &friends = statusFriends(standin);
  QList<QJsonObject> hits;
  for (const QJsonValue &v : standin.store().document(circlekit::kDocument).value(kStatusPosts).toArray()) {
    const QJsonObject post = v.toObject();
    if (!statusVisible(friends, post, member)) continue;
    const QString author = statusText(post.value(QStringLiteral("fbz_ID")));
    bool wanted = false;
    if (type == QStringLiteral("2"))
      wanted = ids.contains(author) && (author == member || statusAreFriends(friends, member, author));
    else if (type == QStringLiteral("1") || type == QStringLiteral("9"))
      wanted = statusText(post.value(QStringLiteral("qxState"))) == QStringLiteral("1") &&
               (type == QStringLiteral("1") || post.value(QStringLiteral("Content")).toString().contains(search));
    else if (type == QStringLiteral("3"))
      wanted = followed.contains(author);
    else if (type == QStringLiteral("6"))
      wanted = author == member;
    else if (type == QStringLiteral("5"))
      wanted = ids.contains(author);  // one member's page: the posts of "ids" the viewer may see
    else
      wanted = author == friendId;
    if (wanted) hits << post;
  }
  if (param(req, "order").trimmed() == QStringLiteral("2"))
    std::stable_sort(hits.begin(), hits.end(),
                     [](const QJsonObject &a, const QJsonObject &b) { return statusLikeCount(a) > statusLikeCount(b); });
  const std::optional<qint64> page = pageIndexOf(param(req, "PageIndex"));
  if (!page) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  QJsonArray data;
  const QHash<QString, QJsonObject> members = statusMemberRecords(standin.store());
  for (qint64 i = (*page - 1) * kStatusPageSize; i < hits.size() && i < *page * kStatusPageSize; ++i)
    data.append(statusAnswered(hits.at(int(i)), followed, members, member));
  reply(res, 1, QString(), data);
}

QString statusMemberName(const StandinStore &store, const QString &cruid) {
  const QJsonObject byPhone = store.document(kMembers).value(kByPhone).toObject();
  for (auto it = byPhone.begin(); it != byPhone.end(); ++it) {
    const QJsonObject record = it.value().toObject().value(QStringLiteral("record")).toObject();
    if (statusText(record.value(QStringLiteral("cruID"))) != cruid) continue;
    const QString name = statusText(record.value(QStringLiteral("sName")));
    return name.isEmpty() ? statusText(record.value(QStringLiteral("yl3"))) : name;
  }
  return {};
}

QJsonArray statusJsonArray(const QJsonValue &v) {
  return QJsonDocument::fromJson(v.toString().toUtf8()).array();
}

QString statusJsonText(const QJsonArray &list) {
  return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// Removes every entry of the list naming the member; true when one went.
bool statusRemoveMember(QJsonArray &list, const QString &member) {
  bool removed = false;
  for (qsizetype i = list.size() - 1; i >= 0; --i)
    if (statusText(list.at(i).toObject().value(QStringLiteral("CRUID"))) == member) {
      list.removeAt(i);
      removed = true;
    }
  return removed;
}

bool statusHasMember(const QJsonArray &list, const QString &member) {
  for (const QJsonValue &v : list)
    if (statusText(v.toObject().value(QStringLiteral("CRUID"))) == member) return true;
  return false;
}

enum class StatusEdit { Missing, Unchanged, Changed, Refused };

// Runs edit on the stored post of that id, in one store update. The edit
// answers whether it changed the post.
StatusEdit statusEditPost(StandinStore &store, const QString &id, const std::function<StatusEdit(QJsonObject &)> &edit) {
  statusEnsureSeeded(store);
  StatusEdit outcome = StatusEdit::Missing;
  if (id.isEmpty()) return outcome;
  store.update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(kStatusPosts).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
      QJsonObject post = list.at(i).toObject();
      if (statusText(post.value(QStringLiteral("ID"))) != id) continue;
      outcome = edit(post);
      if (outcome != StatusEdit::Changed) return false;
      list.replace(i, post);
      doc.insert(kStatusPosts, list);
      return true;
    }
    return false;
  });
  return outcome;
}

// The session's member when the named field is his id; answered otherwise.
QString statusActing(Standin &standin, const httplib::Request &req, httplib::Response &res, const char *field) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty() || param(req, field).trimmed() != member) {
    reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"), QJsonValue::Null);
    return {};
  }
  return member;
}

bool statusMaySee(Standin &standin, const QJsonObject &post, const QString &member) {
  return statusVisible(statusFriends(standin), post, member);
}

void handleStatusLike(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = statusActing(standin, req, res, "CRUID");
  if (member.isEmpty()) return;
  const QString name = statusMemberName(standin.store(), member);
  const StatusEdit outcome = statusEditPost(standin.store(), param(req, "srID").trimmed(), [&](QJsonObject &post) {
    if (!statusMaySee(standin, post, member)) return StatusEdit::Missing;
    QJsonArray likers = statusJsonArray(post.value(QStringLiteral("yl0")));
    if (statusHasMember(likers, member)) return StatusEdit::Unchanged;
    likers.append(QJsonObject{{"CRUID", member}, {"CRUName", name}, {"sState", "1"}});
    post.insert(QStringLiteral("yl0"), statusJsonText(likers));
    return StatusEdit::Changed;
  });
  if (outcome == StatusEdit::Missing) return reply(res, -300, QStringLiteral("帖子已被删除"), QJsonValue::Null);
  reply(res, 1, QStringLiteral("点赞成功"), QJsonValue::Null);
}

void handleStatusUnlike(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = statusActing(standin, req, res, "cruid");
  if (member.isEmpty()) return;
  const StatusEdit outcome = statusEditPost(standin.store(), param(req, "id").trimmed(), [&](QJsonObject &post) {
    QJsonArray likers = statusJsonArray(post.value(QStringLiteral("yl0")));
    if (!statusRemoveMember(likers, member)) return StatusEdit::Unchanged;
    post.insert(QStringLiteral("yl0"), statusJsonText(likers));
    return StatusEdit::Changed;
  });
  if (outcome == StatusEdit::Missing) return reply(res, -300, QStringLiteral("帖子已被删除"), QJsonValue::Null);
  reply(res, 1, QStringLiteral("取消成功"), QJsonValue::Null);
}

constexpr int kDislikesPerDay = 5;
const QString kDislikeDays = QStringLiteral("statusDislikes");

void handleStatusDespise(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = statusActing(standin, req, res, "cruid");
  if (member.isEmpty()) return;
  const QString type = param(req, "type").trimmed();
  if (type != QLatin1String("1") && type != QLatin1String("2")) return reply(res, 0, QStringLiteral("参数错误"), QJsonValue::Null);
  const bool dislike = type == QLatin1String("1");
  const QString today = QDate::currentDate().toString(Qt::ISODate);
  // The day's count is taken before the dislike and given back when none is
  // made, so parallel dislikes cannot pass the limit together.
  auto countDislike = [&](int step) {
    bool taken = false;
    standin.store().update(kDislikeDays, [&](QJsonObject &doc) {
      const QJsonObject day = doc.value(member).toObject();
      const int used = day.value(QStringLiteral("date")).toString() == today ? day.value(QStringLiteral("count")).toInt() : 0;
      if (step > 0 && used >= kDislikesPerDay) return false;
      doc.insert(member, QJsonObject{{"date", today}, {"count", std::max(0, used + step)}});
      taken = true;
      return true;
    });
    return taken;
  };
  const bool allowed = dislike && countDislike(1);
  bool limited = false;
  const StatusEdit outcome = statusEditPost(standin.store(), param(req, "srID").trimmed(), [&](QJsonObject &post) {
    if (!statusMaySee(standin, post, member)) return StatusEdit::Missing;
    QJsonArray dislikers = statusJsonArray(post.value(QStringLiteral("yl13")));
    const bool had = statusHasMember(dislikers, member);
    if (dislike == had) return StatusEdit::Unchanged;
    if (dislike && statusText(post.value(QStringLiteral("fbz_ID"))) == member) return StatusEdit::Refused;
    if (dislike && !allowed) {
      limited = true;
      return StatusEdit::Refused;
    }
    const qint64 count = statusText(post.value(QStringLiteral("Despise"))).toLongLong();
    if (dislike) {
      dislikers.append(QJsonObject{{"CRUID", member}});
      QJsonArray likers = statusJsonArray(post.value(QStringLiteral("yl0")));
      if (statusRemoveMember(likers, member)) post.insert(QStringLiteral("yl0"), statusJsonText(likers));
    } else {
      statusRemoveMember(dislikers, member);
    }
    post.insert(QStringLiteral("yl13"), statusJsonText(dislikers));
    post.insert(QStringLiteral("Despise"), std::max<qint64>(0, count + (dislike ? 1 : -1)));
    return StatusEdit::Changed;
  });
  if (allowed && outcome != StatusEdit::Changed) countDislike(-1);
  if (outcome == StatusEdit::Missing) return reply(res, -404, QStringLiteral("没有找到对象"), QJsonValue::Null);
  if (limited) return reply(res, -25, QStringLiteral("今天已经踩过五次,不能再踩啦"), QJsonValue::Null);
  if (outcome == StatusEdit::Refused) return reply(res, 0, QStringLiteral("不能踩自己的动态"), QJsonValue::Null);
  reply(res, 1, dislike ? QStringLiteral("踩成功") : QStringLiteral("取消成功"), QJsonValue::Null);
}

constexpr int kCommentMaxLength = 120;
const QString kCommentNext = QStringLiteral("statusCommentNext");

void handleStatusComment(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = statusActing(standin, req, res, "DiscussCRUID");
  if (member.isEmpty()) return;
  const QString text = param(req, "discussContent");
  if (text.trimmed().isEmpty()) return reply(res, 0, QStringLiteral("评论内容不能为空"), QJsonValue::Null);
  if (text.size() > kCommentMaxLength) return reply(res, 0, QStringLiteral("评论不能超过120字"), QJsonValue::Null);
  const QString postId = param(req, "srID").trimmed();
  QString answered = param(req, "yl1").trimmed();
  if (answered == postId) answered.clear();
  const QString name = statusMemberName(standin.store(), member);
  statusEnsureSeeded(standin.store());
  // The author's friends are read before the store's lock is taken.
  QString author;
  for (const QJsonValue &v : standin.store().document(circlekit::kDocument).value(kStatusPosts).toArray())
    if (!postId.isEmpty() && statusText(v.toObject().value(QStringLiteral("ID"))) == postId)
      author = statusText(v.toObject().value(QStringLiteral("fbz_ID")));
  const commentbounds::Post bounded = commentbounds::postOf(standin, QStringLiteral("status"), postId, author);
  enum { Missing, Unseen, NoParent, Bounded, Done } outcome = Missing;
  QString bound;
  qint64 newId = 0;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(kStatusPosts).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
      QJsonObject post = list.at(i).toObject();
      if (postId.isEmpty() || statusText(post.value(QStringLiteral("ID"))) != postId) continue;
      if (!statusMaySee(standin, post, member)) {
        outcome = Unseen;
        return false;
      }
      QJsonArray comments = statusComments(post);
      // The detail page shows them all at once: a post's comments are bounded.
      QStringList writers;
      for (const QJsonValue &c : comments) writers.append(statusText(c.toObject().value(QStringLiteral("DiscussCRUID"))));
      bound = commentbounds::refusal(standin, writers, member, bounded);
      if (!bound.isEmpty()) {
        outcome = Bounded;
        return false;
      }
      // The answered person is the host's own record of the comment, not
      // what the request names.
      QJsonObject parent;
      if (!answered.isEmpty()) {
        for (const QJsonValue &c : comments)
          if (statusText(c.toObject().value(QStringLiteral("ID"))) == answered) parent = c.toObject();
        if (parent.isEmpty()) {
          outcome = NoParent;
          return false;
        }
      }
      newId = std::max({qint64(80001), statusText(doc.value(kCommentNext)).toLongLong(),
                        doc.value(kCommentCounter).toInteger()});
      doc.insert(kCommentNext, newId + 1);
      statusReserveIds(doc, kCommentCounter, newId + 1);
      comments.append(QJsonObject{
          {"ID", newId},
          {"srID", postId},
          {"discussContent", text},
          {"DiscussCRUID", member},
          {"DiscussCRUName", name},
          {"byDiscussCRUID", answered.isEmpty() ? QJsonValue(QJsonValue::Null) : parent.value("DiscussCRUID")},
          {"byDiscussCRUName", answered.isEmpty() ? QJsonValue(QJsonValue::Null) : parent.value("DiscussCRUName")},
          {"yl1", answered.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(answered)},
          {"DiscussType", answered.isEmpty() ? "1" : "2"},
          {"Time", commentbounds::stampNow()}});
      statusKeepComments(post, comments);
      list.replace(i, post);
      doc.insert(kStatusPosts, list);
      commentbounds::noteWrite(standin, member, bounded);
      outcome = Done;
      return true;
    }
    return false;
  });
  // No such post (in neither store, as the path is shared with circle posts): -300 as there.
  // A status post deleted or no longer shown to the member is told as the
  // detail page tells it; the circles' own words stay theirs.
  const QString gone = QStringLiteral("该动态已被删除或不再对你可见");
  if (outcome == Missing)
    return reply(res, -300, postId.isEmpty() ? QStringLiteral("帖子已被删除") : gone, QJsonValue::Null);
  if (outcome == Unseen) return reply(res, -404, gone, QJsonValue::Null);
  if (outcome == NoParent) return reply(res, -404, QStringLiteral("回复的评论已删除"), QJsonValue::Null);
  if (outcome == Bounded) return reply(res, 0, bound, QJsonValue::Null);
  reply(res, 1, QStringLiteral("评论成功"), QJsonValue(newId));
}

// A post's pictures go with the post: only to whom it is shown (a public
// post's to anyone), and gone once it is deleted. A published post's picture
// is served as its author sent it; the seed posts' pictures and their "_da"
// large versions are a plain square in a colour of the picture's own.
void handleStatusPicture(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString name = QString::fromStdString(req.matches[1].str());
  const bool large = !req.matches[2].str().empty();
  const QString postId = name.section(QLatin1Char('_'), 0, 0);
  statusEnsureSeeded(standin.store());
  QJsonObject post;
  for (const QJsonValue &v : standin.store().document(circlekit::kDocument).value(kStatusPosts).toArray())
    if (statusText(v.toObject().value(QStringLiteral("ID"))) == postId) {
      post = v.toObject();
      break;
    }
  const QString viewer = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (post.isEmpty() || !statusVisible(statusFriends(standin), post, viewer)) {
    res.status = 404;
    return;
  }
  if (storedfiles::serve(req, res, QDir(statuspoststore::pictureDir(standin)).filePath(name + (large ? "_da.jpg" : ".jpg")),
                         "image/jpeg"))
    return;
  if (!post.value(QStringLiteral("Imgs")).toString().split(QLatin1Char(',')).contains(
          QStringLiteral("Upload/Moments/%1.jpg").arg(name))) {
    res.status = 404;
    return;
  }
  const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1);
  const int side = large ? 640 : 160;
  QImage img(side, side, QImage::Format_RGB32);
  img.fill(QColor(quint8(digest[0]) / 2 + 60, quint8(digest[1]) / 2 + 60, quint8(digest[2]) / 2 + 60));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "JPG", 85);
  res.set_content(bytes.constData(), bytes.size(), "image/jpeg");
}

}  // namespace

qint64 statuspoststore::addPost(Standin &standin, QJsonObject post,
                                const std::function<bool(qint64, QJsonObject &)> &complete) {
  statusEnsureSeeded(standin.store());
  qint64 id = 0;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(kStatusPosts).toArray();
    // Above every post of both kinds and the circles' counter: ids are never
    // given twice (a deleted post's id and its pictures' names stay its own).
    const qint64 top = std::max({qint64(50000), statusLargestId(list, {}),
                                 statusLargestId(doc.value(QStringLiteral("circles")).toArray(), QStringLiteral("posts")),
                                 doc.value(kPostCounter).toInteger() - 1,
                                 statusText(doc.value(kStatusNextId)).toLongLong() - 1});
    post.insert(QStringLiteral("ID"), double(top + 1));
    if (complete && !complete(top + 1, post)) return false;
    id = top + 1;
    doc.insert(kStatusNextId, double(id + 1));
    list.prepend(post);
    doc.insert(kStatusPosts, list);
    statusReserveIds(doc, kPostCounter, id + 1);
    return true;
  });
  return id;
}

bool statuspoststore::areFriends(Standin &standin, const QString &a, const QString &b) {
  return statusAreFriends(statusFriends(standin), a, b);
}

QString statuspoststore::memberName(Standin &standin, const QString &cruid) {
  return statusMemberName(standin.store(), cruid);
}

QJsonArray statuspoststore::postsSeenBy(Standin &standin, const QString &viewer) {
  statusEnsureSeeded(standin.store());
  ImHubStore &friends = statusFriends(standin);
  const QStringList followed = statusFollowed(standin.store(), viewer);
  const QHash<QString, QJsonObject> members = statusMemberRecords(standin.store());
  QJsonArray out;
  for (const QJsonValue &v : standin.store().document(circlekit::kDocument).value(kStatusPosts).toArray())
    if (statusVisible(friends, v.toObject(), viewer)) out.append(statusAnswered(v.toObject(), followed, members, viewer));
  return out;
}

QString statuspoststore::pictureDir(Standin &standin) {
  return QDir(standin.store().dataDir()).filePath(QStringLiteral("status-pictures"));
}

int deleteStatusPost(Standin &standin, const QString &member, const QString &postId) {
  statusEnsureSeeded(standin.store());
  int outcome = -1;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(kStatusPosts).toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
      if (statusText(list.at(i).toObject().value(QStringLiteral("ID"))) != postId) continue;
      if (statusText(list.at(i).toObject().value(QStringLiteral("fbz_ID"))) != member) {
        outcome = 0;
        return false;
      }
      list.removeAt(i);
      doc.insert(kStatusPosts, list);
      outcome = 1;
      return true;
    }
    return false;
  });
  // The pictures go with their post, and their room with them.
  if (outcome == 1) {
    const QDir dir(statuspoststore::pictureDir(standin));
    qint64 bytes = 0;
    for (const QString &name : dir.entryList({postId + QStringLiteral("_*.jpg")}, QDir::Files)) {
      bytes += unnameduploads::fileBytes(QFileInfo(dir.filePath(name)).size());
      QFile::remove(dir.filePath(name));
    }
    standin.hub().hubStore().release(member, 1, bytes);
  }
  return outcome;
}

int deleteStatusComment(Standin &standin, const QString &member, const QString &id) {
  statusEnsureSeeded(standin.store());
  int outcome = -1;
  standin.store().update(circlekit::kDocument, [&](QJsonObject &doc) {
    QJsonArray list = doc.value(kStatusPosts).toArray();
    for (qsizetype i = 0; i < list.size() && !id.isEmpty(); ++i) {
      QJsonObject post = list.at(i).toObject();
      QJsonArray comments = statusComments(post);
      for (qsizetype j = 0; j < comments.size(); ++j) {
        const QJsonObject c = comments.at(j).toObject();
        if (statusText(c.value(QStringLiteral("ID"))) != id) continue;
        if (statusText(c.value(QStringLiteral("DiscussCRUID"))) != member &&
            statusText(post.value(QStringLiteral("fbz_ID"))) != member) {
          outcome = 0;
          return false;
        }
        comments.removeAt(j);
        statusKeepComments(post, comments);
        list.replace(i, post);
        doc.insert(kStatusPosts, list);
        outcome = 1;
        return true;
      }
    }
    return false;
  });
  return outcome;
}

void serveStatusComment(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  handleStatusComment(standin, req, res);
}

void serveStatusLike(Standin &standin, const httplib::Request &req, httplib::Response &res, bool like) {
  if (like) return handleStatusLike(standin, req, res);
  handleStatusUnlike(standin, req, res);
}

void registerStatusPostRoutes(Standin &standin) {
  const std::string prefix = Standin::apiPrefix();
  PrivateFiles::removeStaleTemporariesIn(statuspoststore::pictureDir(standin));
  standin.http().Post(prefix + "api/ViewData/GetSincerityRings_All", sessionExpiredNull,
                      [&standin](const httplib::Request &req, httplib::Response &res) { handleStatusList(standin, req, res); });
  // Likes, unlikes and comments: the circle routes serve those paths and hand
  // status posts on (serveStatusLike, serveStatusComment, deleteStatusComment).
  standin.http().Post(prefix + "api/ViewData/DespiseAction", sessionExpiredNull,
                      [&standin](const httplib::Request &req, httplib::Response &res) { handleStatusDespise(standin, req, res); });
  standin.http().Get(prefix + R"(Upload/Moments/([0-9]{1,12}_[0-9])(_da)?\.jpg)",
                     [&standin](const httplib::Request &req, httplib::Response &res) { handleStatusPicture(standin, req, res); });
}
