// The bounds of the comments under a post, alike for status posts, circle
// posts and supply posts: a member who may comment, friend of the author or
// not, is held to his own share on a post and to his own rate over all posts
// (every write of the last minute counts, deleted or not); the comments of members who are not the
// author's friends together stop at the post's bound; and no crowd of them
// ever closes the post to its author or his friends.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <map>

#include "CircleKit.h"
#include "Clock.h"
#include "CommentBounds.h"
#include "ImSeedSession.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"
#include "SupplyPostState.h"

namespace {

// 王芳 and 刘洋 have sessions of their own besides the two signed-in members.
constexpr const char *kWang = "10025839";
constexpr const char *kLiu = "100264";

class CommentBoundsRoutesTest : public SignedInRoutes {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(double(QDateTime::currentSecsSinceEpoch()));
    Clock::install(clock);
    // Supply post 6001 is 李娜's.
    QFile supply(QDir(fixtures.path()).filePath("supply.json"));
    ASSERT_TRUE(supply.open(QIODevice::WriteOnly));
    supply.write(QJsonDocument(QJsonArray{QJsonObject{
                                   {"ID", 6001}, {"CRUID", kLi}, {"yl3", "李娜"}, {"Title", "茶叶"}, {"Content", "明前龙井"},
                                   {"yl1", 1}, {"yl2", "13912345672"}, {"Sex", 0}, {"dataPublishPoint", "116.404,39.915"},
                                   {"Img", ""}, {"ageMinutes", 5}}})
                     .toJson());
    supply.close();
    SignedInRoutes::SetUp();
    tokens = {{kZhang, zhangToken}, {kLi, liToken}};
    for (const char *id : {kWang, kLiu}) tokens[id] = imseed::mintToken(*host, id).toStdString();
    // Circle 301 holds 王芳 and 刘洋; its post 3023 is 刘洋's. 张伟 and 李娜 join it.
    circlekit::ensureSeeded(host->store());
    editCircle([](QJsonObject &circle) {
      QJsonArray members = circle.value("members").toArray();
      members.append(QJsonObject{{"cruid", kZhang}, {"yl", 1}});
      members.append(QJsonObject{{"cruid", kLi}, {"yl", 1}});
      circle.insert("members", members);
    });
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }

  void editCircle(const std::function<void(QJsonObject &)> &edit) {
    ASSERT_TRUE(host->store().update(circlekit::kDocument, [&](QJsonObject &doc) {
      QJsonArray list = doc.value("circles").toArray();
      for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject circle = list.at(i).toObject();
        if (circle.value("ID").toVariant().toString() != "301") continue;
        edit(circle);
        list.replace(i, circle);
      }
      doc.insert("circles", list);
      return true;
    }));
  }

  QJsonObject statusComment(const char *member) {
    return post("API/AddSincerityRing_discuss",
                {{"srID", "50001"}, {"DiscussCRUID", member}, {"DiscussCRUName", ""}, {"byDiscussCRUID", ""},
                 {"byDiscussCRUName", ""}, {"DiscussType", "1"}, {"yl1", ""}, {"discussContent", "评论"}, {"sState", "1"}},
                tokens.at(member));
  }
  QJsonObject circleComment(const char *member) {
    return post("API/AddSincerityRing_discuss",
                {{"srId", "3023"}, {"DiscussCRUID", member}, {"DiscussCRUName", ""}, {"byDiscussCRUID", ""},
                 {"byDiscussCRUName", ""}, {"DiscussType", "1"}, {"yl1", ""}, {"discussContent", "评论"}, {"sState", "1"}},
                tokens.at(member));
  }
  QJsonObject supplyComment(const char *member) {
    return post("api/ViewData/SupplyDemand_ActionData",
                {{"CRUID", member}, {"sdID", "6001"}, {"DiscussContent", "评论"}, {"DiscussType", "1"},
                 {"_requestType", "3"}, {"sState", "1"}},
                tokens.at(member));
  }

  // Comments put straight into the store, written a long time ago: `count`
  // by each of the writers.
  QJsonObject oldComment(const QString &writer, const char *timeKey, const QJsonValue &time) {
    return QJsonObject{{"ID", double(nextOldId++)}, {"DiscussCRUID", writer}, {"DiscussCRUName", "旧"},
                       {"discussContent", "旧评论"}, {timeKey, time}};
  }
  void storeStatusComments(const QStringList &writers, int count) {
    post("api/ViewData/GetSincerityRings_All", {{"cruid", kZhang}, {"type", "8"}, {"srID", "50001"}}, zhangToken);
    ASSERT_TRUE(host->store().update(circlekit::kDocument, [&](QJsonObject &doc) {
      QJsonArray posts = doc.value("statusPosts").toArray();
      for (qsizetype i = 0; i < posts.size(); ++i) {
        QJsonObject p = posts.at(i).toObject();
        if (p.value("ID").toVariant().toString() != "50001") continue;
        QJsonArray comments = p.value("comments").isArray()
                                  ? p.value("comments").toArray()
                                  : QJsonDocument::fromJson(p.value("yl9").toString().toUtf8()).array();
        for (const QString &w : writers)
          for (int c = 0; c < count; ++c) comments.append(oldComment(w, "Time", "2001-01-01 08:00:00"));
        p.remove("yl9");
        p.insert("comments", comments);
        posts.replace(i, p);
      }
      doc.insert("statusPosts", posts);
      return true;
    }));
  }
  void storeCircleComments(const QStringList &writers, int count) {
    circlekit::ensureSeeded(host->store());
    editCircle([&](QJsonObject &circle) {
      QJsonArray posts = circle.value("posts").toArray();
      for (qsizetype i = 0; i < posts.size(); ++i) {
        QJsonObject p = posts.at(i).toObject();
        if (p.value("ID").toVariant().toString() != "3023") continue;
        QJsonArray floors = p.value("floors").toArray();
        for (const QString &w : writers)
          for (int c = 0; c < count; ++c) {
            QJsonObject floor = oldComment(w, "createTime", "2001-01-01 08:00:00");
            floor.insert("zipl", QJsonArray());
            floors.append(floor);
          }
        p.insert("floors", floors);
        posts.replace(i, p);
      }
      circle.insert("posts", posts);
    });
  }
  void storeSupplyComments(const QStringList &writers, int count) {
    supplypoststate::ensureSeeded(host->store());
    ASSERT_TRUE(host->store().update(supplypoststate::kDocument, [&](QJsonObject &doc) {
      QJsonObject posts = doc.value("posts").toObject();
      QJsonObject state = posts.value("6001").toObject();
      QJsonArray comments = state.value("comments").toArray();
      for (const QString &w : writers)
        for (int c = 0; c < count; ++c) comments.append(oldComment(w, "createdAt", 978336000.0));
      state.insert("comments", comments);
      posts.insert("6001", state);
      doc.insert("posts", posts);
      return true;
    }));
  }

  std::shared_ptr<VirtualClock> clock;
  std::map<std::string, std::string> tokens;
  qint64 nextOldId = 7000000;
};

TEST_F(CommentBoundsRoutesTest, NoOneMemberClosesAPostToItsAuthorOrToTheOthers) {
  using namespace commentbounds;
  struct Route {
    const char *what;
    std::function<QJsonObject(const char *member)> comment;
    std::function<void(const QStringList &writers, int count)> store;
    // `other` is the author's friend, `filler` and `stranger` are not.
    const char *author, *other, *filler, *stranger;
  };
  const Route routes[] = {
      // 张伟 is 李娜's friend, 王芳 and 刘洋 are not: the post is public.
      {"a status post", [this](const char *m) { return statusComment(m); },
       [this](const QStringList &w, int n) { storeStatusComments(w, n); }, kLi, kZhang, kWang, kLiu},
      // 王芳 is 刘洋's friend, 张伟 and 李娜 are not.
      {"a circle post", [this](const char *m) { return circleComment(m); },
       [this](const QStringList &w, int n) { storeCircleComments(w, n); }, kLiu, kWang, kZhang, kLi},
      {"a supply post", [this](const char *m) { return supplyComment(m); },
       [this](const QStringList &w, int n) { storeSupplyComments(w, n); }, kLi, kZhang, kWang, kLiu},
  };
  for (const Route &r : routes) {
    SCOPED_TRACE(r.what);
    auto comment = [&](const char *member) { return r.comment(member); };
    auto expectTaken = [&](const char *member) {
      const QJsonObject answer = comment(member);
      EXPECT_EQ(answer.value("Result").toInt(), 1) << member << " " << QJsonDocument(answer).toJson().toStdString();
    };
    auto expectRefused = [&](const char *member, const char *words) {
      const QJsonObject answer = comment(member);
      EXPECT_EQ(answer.value("Result").toInt(), 0) << member;
      EXPECT_EQ(answer.value("Message").toString(), QString::fromUtf8(words)) << member;
    };

    // The rate: a minute's share, then a refusal until the minute is over.
    for (int i = 0; i < kPerMinute; ++i) expectTaken(r.filler);
    expectRefused(r.filler, "评论太频繁，请稍后再试");
    expectTaken(r.other);
    expectTaken(r.author);
    clock->advance(61);
    expectTaken(r.filler);

    // His own share of the post: written long ago, it still counts.
    r.store({QString::fromLatin1(r.filler)}, kPerMember - kPerMinute - 1);
    clock->advance(61);
    expectRefused(r.filler, "您的评论已达上限");
    expectTaken(r.other);
    for (int i = 0; i < 3; ++i) expectTaken(r.author);

    // The post's bound counts the comments of those who are not the author's
    // friends (the filler's 100, the seeds'), never the author's or his
    // friends': a crowd of new accounts fills it for strangers only.
    QStringList strangers;
    for (int i = 0; i < 20; ++i) strangers << QString::number(8000000 + i);
    r.store(strangers, kPerMember);
    clock->advance(61);
    expectRefused(r.stranger, "评论已满");
    expectTaken(r.other);
    expectTaken(r.author);
    // A friend keeps his own share of the post, no more.
    r.store({QString::fromLatin1(r.other)}, kPerMember - 3);
    clock->advance(61);
    expectRefused(r.other, "您的评论已达上限");
    expectTaken(r.author);
    clock->advance(61);
  }
}

// The rate counts every write of the last minute: writing and deleting each
// comment does not pass it.
TEST_F(CommentBoundsRoutesTest, DeletedCommentsStillCountAgainstTheRate) {
  using namespace commentbounds;
  const auto deleteStatusOrCircle = [this](const char *member, const QJsonObject &answer) {
    const QJsonValue id = answer.contains("Tag") ? answer.value("Tag") : answer.value("Data");
    return post("API/DeleteSincerityRing_discuss", {{"id", id.toVariant().toString().toStdString()}}, tokens.at(member));
  };
  struct Route {
    const char *what;
    std::function<QJsonObject(const char *member)> comment;
    std::function<QJsonObject(const char *member, const QJsonObject &answer)> remove;
    const char *writer;
  };
  const Route routes[] = {
      {"a status post", [this](const char *m) { return statusComment(m); }, deleteStatusOrCircle, kWang},
      {"a circle post", [this](const char *m) { return circleComment(m); }, deleteStatusOrCircle, kZhang},
      {"a supply post", [this](const char *m) { return supplyComment(m); },
       [this](const char *m, const QJsonObject &answer) {
         return post("api/ViewData/SupplyDemand_ActionData",
                     {{"CRUID", m}, {"sdID", answer.value("Tag").toVariant().toString().toStdString()}, {"_requestType", "4"}},
                     tokens.at(m));
       },
       kWang},
  };
  for (const Route &r : routes) {
    SCOPED_TRACE(r.what);
    for (int i = 0; i < kPerMinute; ++i) {
      const QJsonObject taken = r.comment(r.writer);
      ASSERT_EQ(taken.value("Result").toInt(), 1) << i;
      ASSERT_EQ(r.remove(r.writer, taken).value("Result").toInt(), 1) << i;
    }
    const QJsonObject refused = r.comment(r.writer);
    EXPECT_EQ(refused.value("Result").toInt(), 0);
    EXPECT_EQ(refused.value("Message").toString(), "评论太频繁，请稍后再试");
    clock->advance(61);
    EXPECT_EQ(r.comment(r.writer).value("Result").toInt(), 1);
  }
}

// The post's bound is reached exactly: the last of the strangers' comments is
// taken, the next refused whole; the author's own comments and his friends'
// count for nothing.
TEST_F(CommentBoundsRoutesTest, TheStrangersCommentsStopAtThePostsBound) {
  using namespace commentbounds;
  storeStatusComments({kLi}, 50);     // the author's
  storeStatusComments({kZhang}, 90);  // his friend's
  QStringList strangers;
  for (int i = 0; i < kPerPost / kPerMember - 1; ++i) strangers << QString::number(8000000 + i);
  storeStatusComments(strangers, kPerMember);
  // The seed comments of post 50001 by others than 李娜 and 张伟 count too: fill up to one short.
  int others = 0;
  for (const QJsonValue &v : host->store().document(circlekit::kDocument).value("statusPosts").toArray())
    if (v.toObject().value("ID").toVariant().toString() == "50001")
      for (const QJsonValue &c : v.toObject().value("comments").toArray()) {
        const QString writer = c.toObject().value("DiscussCRUID").toVariant().toString();
        others += writer != kLi && writer != kZhang;
      }
  ASSERT_LT(others, kPerPost);
  storeStatusComments({"8100000"}, kPerPost - 1 - others);
  EXPECT_EQ(statusComment(kWang).value("Result").toInt(), 1);
  const QJsonObject refused = statusComment(kLiu);
  EXPECT_EQ(refused.value("Result").toInt(), 0);
  EXPECT_EQ(refused.value("Message").toString(), "评论已满");
  EXPECT_EQ(statusComment(kZhang).value("Result").toInt(), 1);
  EXPECT_EQ(statusComment(kLi).value("Result").toInt(), 1);
}

}  // namespace

namespace {

// The rate is the member's over every post: writing and deleting in turn
// over several posts, of every kind, passes it no more than on one.
TEST_F(CommentBoundsRoutesTest, TheRateCountsAMembersWritesOnAllPostsTogether) {
  using namespace commentbounds;
  const auto deleteStatusOrCircle = [this](const QJsonObject &answer) {
    const QJsonValue id = answer.contains("Tag") ? answer.value("Tag") : answer.value("Data");
    return post("API/DeleteSincerityRing_discuss", {{"id", id.toVariant().toString().toStdString()}}, tokens.at(kWang));
  };
  struct Route {
    const char *what;
    std::function<QJsonObject()> comment;
    std::function<QJsonObject(const QJsonObject &answer)> remove;
  };
  // 王芳 may comment on all three: 李娜's status and supply posts, 刘洋's circle post.
  const Route routes[] = {
      {"a status post", [this] { return statusComment(kWang); }, deleteStatusOrCircle},
      {"a circle post", [this] { return circleComment(kWang); }, deleteStatusOrCircle},
      {"a supply post", [this] { return supplyComment(kWang); },
       [this](const QJsonObject &answer) {
         return post("api/ViewData/SupplyDemand_ActionData",
                     {{"CRUID", kWang}, {"sdID", answer.value("Tag").toVariant().toString().toStdString()}, {"_requestType", "4"}},
                     tokens.at(kWang));
       }},
  };
  for (int i = 0; i < kPerMinute; ++i) {
    const Route &r = routes[i % std::size(routes)];
    SCOPED_TRACE(r.what);
    const QJsonObject taken = r.comment();
    ASSERT_EQ(taken.value("Result").toInt(), 1) << i;
    ASSERT_EQ(r.remove(taken).value("Result").toInt(), 1) << i;
  }
  for (const Route &r : routes) {
    SCOPED_TRACE(r.what);
    const QJsonObject refused = r.comment();
    EXPECT_EQ(refused.value("Result").toInt(), 0);
    EXPECT_EQ(refused.value("Message").toString(), "评论太频繁，请稍后再试");
  }
  // Another member's minute is his own.
  EXPECT_EQ(statusComment(kZhang).value("Result").toInt(), 1);
  clock->advance(61);
  for (const Route &r : routes) EXPECT_EQ(r.comment().value("Result").toInt(), 1) << r.what;
}

}  // namespace
