// The stand-in's post detail (`type` "3"): the post with its likers,
// dislikes and comments from the per-post state, the asking member's own
// flags, the seeded activity, state kept across a restart, and unknown posts
// or another member's "cruid" refused.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <cstring>
#include <memory>

#include "Clock.h"
#include "MeRoutes.h"
#include "Standin.h"
#include "StandinToken.h"
#include "StandinSeed.h"
#include "StandinStore.h"
#include "SupplyKit.h"
#include "SupplyPostState.h"

namespace {

// Builds one seed post. "Sex" follows the list's coding, 0 for a man, and "HeadImg" is made from
// the poster's id: 10025839 gives "Upload/Head/10025839.jpg", which the avatar test relies on.
QJsonObject detailRoutesPost(int id, const char *cruid, const char *name, int sex) {
  return QJsonObject{{"ID", id},          {"CRUID", cruid},  {"yl3", name},
                     {"Title", "茶叶"},    {"Content", "明前龙井"}, {"yl1", 1},
                     {"yl2", "13912345672"}, {"Sex", sex},        {"dataPublishPoint", "116.404,39.915"},
                     {"dataPublishAddress", QJsonValue::Null},   {"Img", ""},
                     {"HeadImg", QStringLiteral("Upload/Head/%1.jpg").arg(cruid)}, {"ageMinutes", 5}};
}

// Checks what the host answers for a single post, against four seeded posts and three members.
// SetUp() writes the posts' file, then startHost() brings the host up and the tokens are fetched
// from it. detail() and homeList() both go through query(), while publish() adds a post and finds
// its id in the store. Some tests write likes, comments or avatars straight into the host's store
// and then read them over HTTP. startHost() stands apart from SetUp() so that a test can drop the
// host and start another on the same folders.
class SupplyDetailRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::install(std::make_shared<VirtualClock>(1700000000.0));
    // Post 6004 gets 4 likers at seeding (capped by the 3 other members),
    // 6003 a dislike, 6002 two comments and a reply; 6000 nothing.
    QJsonArray posts;
    posts.append(detailRoutesPost(6002, "100231", "张伟", 0));
    posts.append(detailRoutesPost(6003, "1002417", "李娜", 1));
    posts.append(detailRoutesPost(6004, "10025839", "王芳", 1));
    posts.append(detailRoutesPost(6000, "100264", "刘洋", 0));
    // The posts' file has to be written and closed before the host starts.
    QFile f(QDir(fixtures.path()).filePath("supply.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(posts).toJson());
    f.close();
    startHost();
    zhang = signIn("13800138001", "zhangwei123");
    li = signIn("13912345672", "lina888888");
    ASSERT_FALSE(zhang.empty());
    ASSERT_FALSE(li.empty());
  }
  void TearDown() override {
    // The host is stopped while the virtual clock is still installed.
    host.reset();
    Clock::install(nullptr);
  }

  void startHost() {
    QJsonArray members;
    // 孙丽 has no seed post; "sex" as member records keep it (1 a man, other values a woman).
    for (const auto &[phone, password, cruID, sex] : {std::tuple{"13800138001", "zhangwei123", "100231", 1},
                                                      std::tuple{"13912345672", "lina888888", "1002417", 0},
                                                      std::tuple{"13600136000", "sunli2026", "100300", 2}})
      members.append(QJsonObject{{"phone", phone}, {"password", password},
                                 {"record", QJsonObject{{"cruID", cruID}, {"isOver", 1}, {"sex", sex}}}});
    // Uses the fixture's two folders each time, so a second call finds the state the earlier host
    // wrote.
    host = StandinSeed::start(fixtures, state.path(), members);
    ASSERT_TRUE(host);
  }

  std::string signIn(const char *phone, const char *password) {
    return standinlogin::sessionToken(host->httpPort(), phone, password);
  }

  // The detail query as the page sends it.
  QJsonObject detail(const std::string &sdID, const std::string &cruid, const std::string &token) {
    // The whole answer is returned, not just the post, so that refusals can be checked by their
    // "Result" and "Message".
    httplib::Params form{{"cruid", cruid}, {"sdID", sdID}, {"type", "3"}};
    for (const char *empty : {"cTime", "cTimeType", "distance", "fbType", "fw", "keyword", "pageIndex", "platform",
                              "po", "tType"})
      form.emplace(empty, "");
    return query(form, token);
  }
  // The home list's first page, every post at any distance and age.
  QJsonArray homeList(const std::string &cruid, const std::string &token) {
    const httplib::Params form{{"tType", "3"},      {"type", "5"},      {"cTimeType", "5"}, {"fw", "5000000"},
                               {"po", "116.397500,39.908700"}, {"distance", "5000000"}, {"keyword", ""},
                               {"platform", "ios"}, {"cruid", cruid},   {"pageIndex", "1"}, {"cTime", "5"},
                               {"fbType", ""},     {"sdID", ""}};
    // A refused request also comes back as an empty array, so callers check that a post is present
    // before they look at its fields.
    return query(form, token).value("Data").toArray();
  }
  // Shared by the detail, the home list and the favourites, which differ only in their form
  // fields. A failed connection is recorded as a failure and gives an empty object.
  QJsonObject query(const httplib::Params &form, const std::string &token) {
    httplib::Client http("127.0.0.1", host->httpPort());
    auto res = http.Post(Standin::apiPrefix() + "api/ViewData/Get_SupplyDemand", httplib::Headers{{"token", token}}, form);
    EXPECT_TRUE(res);
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }

  // A post as the publish form sends it, in the token's member's name.
  QString publish(const char *cruid, const std::string &token) {
    const httplib::Params form{{"CRUID", cruid}, {"yl1", "1"}, {"yl5", "5"}, {"Title", "新茶上市"}, {"Content", "今年的新茶"},
                               {"keyword", "茶叶"}, {"lat", "39.915"}, {"lng", "116.404"},
                               {"dataPublishAddress", "东城区"}, {"sy_dq", "北京市"}, {"dataSource", "IOS"},
                               {"yl2", ""}, {"yl3", ""}, {"yl7", "0"}, {"Img", ""},
                               {"dataPublishPoint", "116.404000,39.915000"}};
    httplib::Client http("127.0.0.1", host->httpPort());
    auto res = http.Post(Standin::apiPrefix() + "api/ViewData/SupplyDemand_Add", httplib::Headers{{"token", token}}, form);
    EXPECT_TRUE(res);
    if (!res) return {};
    const QJsonObject r = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    EXPECT_EQ(r.value("Result").toInt(), 1) << r.value("Message").toString().toStdString();
    // The new post is the first in the stored list, and its id is taken from there instead of from
    // the answer.
    const QJsonObject newest = host->store().document(supplykit::kSupplyDocument).value("posts").toArray().at(0).toObject();
    // Makes sure that the first post really is this member's, so that a wrong id is not handed to
    // the test unnoticed.
    EXPECT_EQ(newest.value("CRUID").toString(), cruid);
    return newest.value("ID").toVariant().toString();
  }

  // The values pass through QVariant because an id may be a JSON number, for which toString()
  // would give an empty text.
  static QStringList idsOf(const QJsonArray &list, const char *key) {
    QStringList out;
    for (const QJsonValue &v : list) out << v.toObject().value(QLatin1String(key)).toVariant().toString();
    return out;
  }

  // Members are destroyed in reverse order, so the folders outlast the host that uses them.
  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> host;
  std::string zhang, li;
};

TEST_F(SupplyDetailRoutes, AnswersThePostWithItsSeededActivity) {
  struct Case {
    const char *id;
    int likes, dislikes, comments, sex;
  };
  // The three comments of 6002 are its two comments and one reply. The sex is the seed post's
  // turned round: 6002 was seeded with 0 and must come back as 1, 6003 with 1 and must come back
  // as 0.
  const Case cases[] = {{"6002", 2, 0, 3, 1}, {"6003", 3, 1, 0, 0}, {"6004", 3, 0, 2, 0}, {"6000", 0, 0, 0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id);
    const QJsonObject r = detail(c.id, "100231", zhang);
    ASSERT_EQ(r.value("Result").toInt(), 1);
    const QJsonObject post = r.value("Data").toObject();
    EXPECT_EQ(post.value("ID").toVariant().toString(), c.id);
    EXPECT_EQ(post.value("Content").toString(), "明前龙井");
    EXPECT_FALSE(post.value("create_Time").toString().isEmpty());
    EXPECT_EQ(post.value("sex").toInt(), c.sex) << "the detail's 0 is a woman, the list's 0 a man";
    EXPECT_EQ(post.value("ZanList").toArray().size(), c.likes);
    EXPECT_EQ(post.value("DespiseList").toArray().size(), c.dislikes);
    EXPECT_EQ(post.value("DiscussList").toArray().size(), c.comments);
    const QString poster = post.value("CRUID").toString();
    // The poster is read from the answer itself, so the rule is checked for each of the four
    // posts.
    EXPECT_FALSE(idsOf(post.value("ZanList").toArray(), "CRUID").contains(poster)) << "posters do not like their own";
    for (const QJsonValue &v : post.value("ZanList").toArray()) EXPECT_FALSE(v.toObject().value("CRUName").toString().isEmpty());
    // A missing flag would read as 0 through toInt(), so the type is checked to prove that it was
    // sent.
    for (const char *flag : {"IsLike", "IsDespise", "IsCollect"}) EXPECT_TRUE(post.value(QLatin1String(flag)).isDouble());
  }
  // 6002: two comments, the poster answering the first.
  const QJsonArray comments = detail("6002", "100231", zhang).value("Data").toObject().value("DiscussList").toArray();
  // Guards the indexing below. The reply stands second, right after the comment it answers.
  ASSERT_EQ(comments.size(), 3);
  const QJsonObject first = comments[0].toObject(), reply = comments[1].toObject();
  EXPECT_EQ(first.value("byDiscussCRUID").toString(), "");
  EXPECT_EQ(reply.value("DiscussCRUID").toString(), "100231");
  // The reply must name the writer of the first comment, whoever the seeding chose for it.
  EXPECT_EQ(reply.value("byDiscussCRUID").toString(), first.value("DiscussCRUID").toString());
  EXPECT_EQ(reply.value("byDiscussCRUName").toString(), first.value("DiscussCRUName").toString());
  EXPECT_FALSE(reply.value("discussContent").toString().isEmpty());
  EXPECT_NE(first.value("ID"), reply.value("ID"));
}

TEST_F(SupplyDetailRoutes, AMembersNewPostStartsWithNothingAndShowsHisSex) {
  // Published on a fresh folder before any post's state is read.
  const std::string sun = signIn("13600136000", "sunli2026");
  ASSERT_FALSE(sun.empty());
  struct Case {
    const char *cruid;
    std::string token;
    int listSex, detailSex;  // the list's 0 is a man, the detail's 0 a woman
  };
  // The sex changes its coding twice on the way. 孙丽 has 2 in her record, which becomes 1 in the
  // list and 0 in the detail; Li's 0 ends the same way; Zhang's 1 becomes 0 and then 1.
  const Case cases[] = {{"100300", sun, 1, 0}, {"1002417", li, 1, 0}, {"100231", zhang, 0, 1}};
  QStringList fresh;
  // All three posts are published before the first detail is read, so the loop is kept apart from
  // the checks.
  for (const Case &c : cases) fresh << publish(c.cruid, c.token);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].cruid);
    // The stored post keeps the list's coding; the detail read below turns it round.
    EXPECT_EQ(supplykit::storedPost(host->store(), fresh[i]).value("Sex").toInt(), cases[i].listSex);
    const QJsonObject post = detail(fresh[i].toStdString(), "100231", zhang).value("Data").toObject();
    EXPECT_EQ(post.value("sex").toInt(), cases[i].detailSex);
    EXPECT_TRUE(post.value("ZanList").toArray().isEmpty());
    EXPECT_TRUE(post.value("DespiseList").toArray().isEmpty());
    EXPECT_TRUE(post.value("DiscussList").toArray().isEmpty());
  }
  // The seed posts keep their activity, by their own posters only.
  for (const char *id : {"6002", "6003", "6004", "6000"}) {
    // 100300 is a member and has published by now, yet she must not turn up among the likers or
    // comment writers of the seeded posts.
    const QJsonObject post = detail(id, "100231", zhang).value("Data").toObject();
    EXPECT_FALSE(idsOf(post.value("ZanList").toArray(), "CRUID").contains("100300")) << id;
    EXPECT_FALSE(idsOf(post.value("DiscussList").toArray(), "DiscussCRUID").contains("100300")) << id;
  }
  // Publishing new posts has not added to the activity of a seeded one.
  EXPECT_EQ(detail("6002", "100231", zhang).value("Data").toObject().value("DiscussList").toArray().size(), 3);
}

TEST_F(SupplyDetailRoutes, FlagsAreTheAskingMembersAndStateOutlivesARestart) {
  // This reference belongs to the present host and is dead after the reset further down, so the
  // last removal fetches the store again.
  StandinStore &store = host->store();
  // The answer is true when the state changed, so the repeat on the next line gives false.
  ASSERT_TRUE(supplypoststate::setLiked(store, "6000", {"100231", "张伟"}, true));
  EXPECT_FALSE(supplypoststate::setLiked(store, "6000", {"100231", "张伟"}, true)) << "already liked";
  ASSERT_TRUE(supplypoststate::setDisliked(store, "6000", {"1002417", "李娜"}, true));
  // Here the member comes before the post, while setLiked() and setDisliked() take the post first.
  // Both are plain texts, so a swap would still compile.
  ASSERT_TRUE(supplykit::setCollected(store, "1002417", "6000", true));
  // The empty braces are the answered member: this comment answers nobody, while the next one
  // names Li.
  const qint64 comment = supplypoststate::addComment(*host, "6000", {"1002417", "李娜"}, {}, "还有吗？");
  ASSERT_GT(comment, 0);
  // A later comment must get a higher id than an earlier one.
  ASSERT_GT(supplypoststate::addComment(*host, "6000", {"100264", "刘洋"}, {"1002417", "李娜"}, "有"), comment);
  EXPECT_FALSE(supplypoststate::removeComment(store, "6000", QString::number(comment), "100231"))
      << "only the writer removes a comment";

  // The first host is gone before the second starts, so everything read from here on comes from
  // the state folder.
  host.reset();
  startHost();
  zhang = signIn("13800138001", "zhangwei123");
  li = signIn("13912345672", "lina888888");

  // One stored state read by two members: Zhang sees his like and no favourite, Li her dislike and
  // her favourite, and both flags come from the token's member.
  const QJsonObject forZhang = detail("6000", "100231", zhang).value("Data").toObject();
  EXPECT_EQ(forZhang.value("IsLike").toInt(), 1);
  EXPECT_EQ(forZhang.value("IsDespise").toInt(), 0);
  EXPECT_EQ(forZhang.value("IsCollect").toInt(), 0);
  const QJsonObject forLi = detail("6000", "1002417", li).value("Data").toObject();
  EXPECT_EQ(forLi.value("IsLike").toInt(), 0);
  EXPECT_EQ(forLi.value("IsDespise").toInt(), 1);
  EXPECT_EQ(forLi.value("IsCollect").toInt(), 1);
  // The lists do not depend on who asks: Li's own "IsLike" is 0, yet she sees Zhang among the
  // likers.
  EXPECT_EQ(idsOf(forLi.value("ZanList").toArray(), "CRUName"), QStringList{"张伟"});
  const QJsonArray comments = forLi.value("DiscussList").toArray();
  ASSERT_EQ(comments.size(), 2);
  EXPECT_EQ(comments[1].toObject().value("byDiscussCRUName").toString(), "李娜");
  // The comment's "createdAt" is not passed on to the page.
  EXPECT_FALSE(comments[0].toObject().contains("createdAt"));

  // The id from before the restart still names the same comment, and its writer may remove it
  // where 100231 could not.
  EXPECT_TRUE(supplypoststate::removeComment(host->store(), "6000", QString::number(comment), "1002417"));
  // What remains is the reply, which is not removed along with the comment it answers.
  EXPECT_EQ(detail("6000", "1002417", li).value("Data").toObject().value("DiscussList").toArray().size(), 1);
}

TEST_F(SupplyDetailRoutes, RefusesUnknownPostsAndOtherMembers) {
  // The third text begins with the id of a real post, so a host that read just the leading digits
  // would wrongly answer with 6002.
  for (const char *sdID : {"9999", "", "6002 OR 1=1", "abc"}) {
    SCOPED_TRACE(sdID);
    const QJsonObject r = detail(sdID, "100231", zhang);
    EXPECT_EQ(r.value("Result").toInt(), 0);
    EXPECT_FALSE(r.value("Message").toString().isEmpty());
    // "Data" may be absent or hold something else, but it must not be an object that a page could
    // take for a post.
    EXPECT_FALSE(r.contains("Data") && r.value("Data").isObject());
  }
  // The post exists and the token is valid; the mismatch between the two members alone brings the
  // -44.
  EXPECT_EQ(detail("6002", "1002417", zhang).value("Result").toInt(), -44) << "cruid is not the token's member";
  EXPECT_EQ(detail("6002", "100231", "").value("Result").toInt(), -44);
}

TEST_F(SupplyDetailRoutes, APostShowsItsPostersAvatarAsItIsNow) {
  // Posted with the seed avatar; the poster changes it afterwards (a new path).
  auto setAvatar = [&](const char *cruid, const QJsonValue &path) {
    // Changes "yl2" in the member's record and leaves the posts alone, so a new avatar in an
    // answer must come from the record.
    ASSERT_TRUE(MeRoutes::updateRecord(host->store(), cruid, [&](QJsonObject &r) { r.insert("yl2", path); }));
  };
  setAvatar("100231", "Upload/Head/100231.jpg");
  setAvatar("1002417", "Upload/Head/1002417.jpg");
  const QString zhangPost = publish("100231", zhang), liPost = publish("1002417", li);
  // The stored post holds the avatar of the moment it was published. This is the old value that
  // the answers below must no longer show.
  ASSERT_EQ(supplykit::storedPost(host->store(), zhangPost).value("HeadImg").toString(), "Upload/Head/100231.jpg");
  setAvatar("100231", "Upload/Avatar/100231.jpg");
  // Li now has no avatar at all, and her post must show null, not fall back to the path it was
  // published with.
  setAvatar("1002417", QJsonValue::Null);
  // Puts the post among Zhang's favourites, the third place where the avatar is checked.
  ASSERT_TRUE(supplykit::setCollected(host->store(), "100231", zhangPost, true));

  struct Case {
    QString id;
    QJsonValue head;
  };
  // Covers a changed avatar, a removed one, a seeded post whose poster has a record, and one whose
  // poster has none.
  const Case cases[] = {{zhangPost, "Upload/Avatar/100231.jpg"},
                        {liPost, QJsonValue::Null},
                        {"6002", "Upload/Avatar/100231.jpg"},
                        // No record of this poster here: the post's own path stays.
                        {"6004", "Upload/Head/10025839.jpg"}};
  QHash<QString, QJsonObject> listed;
  // Keyed by id, so the checks do not depend on the order of the home list.
  for (const QJsonValue &v : homeList("100231", zhang)) listed.insert(v.toObject().value("ID").toVariant().toString(), v.toObject());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.id.toStdString());
    // Compared as JSON values, because as texts null, an empty string and a missing field would
    // all look the same.
    EXPECT_EQ(detail(c.id.toStdString(), "100231", zhang).value("Data").toObject().value("HeadImg"), c.head);
    // Without this, a post missing from the home list would be compared through an empty object.
    ASSERT_TRUE(listed.contains(c.id));
    EXPECT_EQ(listed.value(c.id).value("HeadImg"), c.head);
  }
  httplib::Params favourites{{"cruid", "100231"}, {"type", "4"}, {"tType", "3"}, {"pageIndex", "1"}};
  const QJsonArray kept = query(favourites, zhang).value("Data").toArray();
  // Only the one collected post may be listed, so the entry read next is certain to be it.
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept.at(0).toObject().value("HeadImg").toString(), "Upload/Avatar/100231.jpg");
}

}  // namespace
