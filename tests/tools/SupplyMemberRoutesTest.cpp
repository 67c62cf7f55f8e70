// The stand-in's member lists of supply and demand: the member's own posts
// by kind in pages of 20, deleting only one's own post, the favourites by
// kind, the posts of others near the member's last position, and every
// route answering only the member of the session token.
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
#include "Standin.h"
#include "StandinToken.h"
#include "StandinSeed.h"
#include "SupplyKit.h"

namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

// Centre of the generated posts. The pushed test reports the same point as text, so a post's
// northKm is also its distance from the member; change both together.
constexpr double kMemberListsLat = 39.9087, kMemberListsLng = 116.3975;
const char *const kListsZhang = "100231";
const char *const kListsLi = "1002417";

// Builds one seed entry. Kilometres north become latitude at 111.195 km a degree: northKm 20 adds
// 0.1799 and gives about 40.0886, while the longitude stays put. ageMinutes counts back from the
// clock, so a larger value is an older post.
QJsonObject memberListPost(int id, const char *poster, int kind, int ageMinutes, double northKm = 0) {
  return QJsonObject{{"ID", id},
                     {"CRUID", poster},
                     {"yl3", "发布人"},
                     {"Title", QStringLiteral("帖子%1").arg(id)},
                     {"Content", QStringLiteral("内容%1").arg(id)},
                     {"yl1", kind},
                     {"yl2", "13912345672"},
                     {"keyword", "茶叶"},
                     {"lat", kMemberListsLat + northKm / 111.195},
                     {"lng", kMemberListsLng},
                     {"HeadImg", QJsonValue::Null},
                     {"Img", QJsonValue::Null},
                     {"ageMinutes", ageMinutes}};
}

// Each test gets its own folders, a clock set to one instant and a freshly seeded host. The route
// helpers send the token of 100231 whatever cruid they are given, so a test provokes a refusal by
// naming the other member.
class SupplyMemberRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::install(std::make_shared<VirtualClock>(1700000000.0));
    // 张伟 (100231): 25 supplies (ids 100..124, newest first) and 3 demands.
    // 李娜 (1002417): 4 posts near Tiananmen, one 20 km north, one without a
    // position.
    QJsonArray posts;
    for (int i = 0; i < 25; ++i) posts.append(memberListPost(100 + i, kListsZhang, 1, 10 + i));
    for (int i = 0; i < 3; ++i) posts.append(memberListPost(200 + i, kListsZhang, 2, 10 + i));
    // Even i are supplies (300, 302), odd ones demands (301, 303). Ages run 50, 49, 48, 47, so the
    // highest id is the newest; the posts lie 0, 0.5, 1 and 1.5 km north.
    for (int i = 0; i < 4; ++i) posts.append(memberListPost(300 + i, kListsLi, i % 2 ? 2 : 1, 50 - i, 0.5 * i));
    // One and two minutes old, this post and 311 are younger than the four near ones, so they
    // would head the pushed list if their position did not keep them out.
    posts.append(memberListPost(310, kListsLi, 1, 1, 20));
    QJsonObject nowhere = memberListPost(311, kListsLi, 1, 2);
    nowhere.insert("lat", QJsonValue::Null);
    nowhere.insert("lng", QJsonValue::Null);
    posts.append(nowhere);
    QFile f(QDir(fixtures.path()).filePath("supply.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(posts).toJson());
    f.close();
    start();
  }
  // The host goes first, so it does not run on after its clock is taken away.
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }

  // Serves SetUp and the restart test. The state folder stays the same, so a second call finds
  // what the first host stored; both sign-ins are repeated for the new host.
  void start() {
    QJsonArray members;
    for (const auto &[phone, password, cruID] : {std::tuple{"13800138001", "zhangwei123", kListsZhang},
                                                 std::tuple{"13912345672", "lina888888", kListsLi}})
      members.append(QJsonObject{{"phone", phone}, {"password", password}, {"record", QJsonObject{{"cruID", cruID}, {"isOver", 1}}}});
    host = StandinSeed::start(fixtures, state.path(), members);
    ASSERT_TRUE(host);
    zhang = signIn("13800138001", "zhangwei123");
    li = signIn("13912345672", "lina888888");
    ASSERT_FALSE(zhang.empty());
    ASSERT_FALSE(li.empty());
  }

  std::string signIn(const char *phone, const char *password) {
    return standinlogin::sessionToken(host->httpPort(), phone, password);
  }

  // Returns the reply's JSON object. With no response the test is marked failed and an empty
  // object comes back, whose "Result" reads as 0 like a refusal. An empty token sends no header at
  // all.
  QJsonObject post(const std::string &path, const Form &form, const std::string &token) {
    httplib::Client http("127.0.0.1", host->httpPort());
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("token", token);
    auto res = http.Post(Standin::apiPrefix() + path, headers, httplib::Params(form.begin(), form.end()));
    EXPECT_TRUE(res);
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }

  QJsonObject myPosts(const std::string &type, int page, const std::string &cruid = kListsZhang) {
    // The routes spell the page differently: "pageindex" here, "pageIndex" for the favourites,
    // "PageIndex" for the pushed posts.
    return post("/API/GetMyGongandXu", {{"cruid", cruid}, {"pageindex", std::to_string(page)}, {"type", type}}, zhang);
  }
  QJsonObject favourites(const std::string &kind, int page, const std::string &cruid = kListsZhang) {
    // Type "4" selects the favourites on the shared list route; the kind travels in "tType", where
    // "3" takes in both.
    Form f{{"cruid", cruid}, {"pageIndex", std::to_string(page)}, {"type", "4"}, {"tType", kind}};
    for (const char *key : {"cTime", "cTimeType", "distance", "fbType", "fw", "keyword", "platform", "po", "sdID"})
      f.emplace_back(key, "");
    return post("api/ViewData/Get_SupplyDemand", f, zhang);
  }
  QJsonObject pushed(int page, const std::string &cruid = kListsZhang) {
    return post("/API/GetDataByTUIJian", {{"cruid", cruid}, {"PageIndex", std::to_string(page)}}, zhang);
  }
  QJsonObject remove(const std::string &id, const std::string &action = "1") {
    return post("/API/ActionGongXu", {{"cruid", kListsZhang}, {"gxid", id}, {"action", action}}, zhang);
  }

  // Keeps the order of the reply, so comparing lists checks the sorting too. A reply without
  // "Data" also gives an empty list.
  static QList<int> ids(const QJsonObject &reply) {
    QList<int> out;
    for (const QJsonValue &v : reply.value("Data").toArray()) out << v.toObject().value("ID").toInt();
    return out;
  }

  // Declared before host, hence destroyed after it: the folders outlast the host that uses them.
  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> host;
  std::string zhang, li;
};

// The 25 supplies split into 100..119 and 120..124. Ids rise with age here, so ascending ids are
// newest first. A page past the end is an empty success, page 0 a refusal.
TEST_F(SupplyMemberRoutes, OwnPostsOfOneKindNewestFirstInPagesOfTwenty) {
  const QJsonObject first = myPosts("1", 1);
  ASSERT_EQ(first.value("Result").toInt(), 1);
  QList<int> expected;
  for (int i = 0; i < 20; ++i) expected << 100 + i;
  EXPECT_EQ(ids(first), expected);
  EXPECT_EQ(ids(myPosts("1", 2)), (QList<int>{120, 121, 122, 123, 124}));
  const QJsonObject beyond = myPosts("1", 3);
  EXPECT_EQ(beyond.value("Result").toInt(), 1);
  EXPECT_TRUE(beyond.value("Data").toArray().isEmpty());
  EXPECT_EQ(ids(myPosts("2", 1)), (QList<int>{200, 201, 202}));
  // Every post reads as the lists read it.
  const QJsonObject p = first.value("Data").toArray().first().toObject();
  EXPECT_FALSE(p.value("create_Time").toString().isEmpty());
  EXPECT_FALSE(p.contains("createdAt"));
  // Bad kind or page.
  for (const auto &[type, page] : {std::pair{"3", 1}, std::pair{"", 1}, std::pair{"1", 0}})
    EXPECT_EQ(myPosts(type, page).value("Result").toInt(), 0) << type << page;
}

TEST_F(SupplyMemberRoutes, OnlyThePosterDeletesAndTheDeleteSurvivesARestart) {
  // 李娜's post is not 张伟's to delete.
  const QJsonObject foreign = remove("300");
  EXPECT_EQ(foreign.value("Result").toInt(), 0);
  EXPECT_FALSE(foreign.value("Message").toString().isEmpty());
  // Looked up in the store, since a refusing reply alone would not show that the post was left in
  // place.
  EXPECT_FALSE(supplykit::storedPost(host->store(), "300").isEmpty());
  // Another action, an unknown id: refused with a message.
  for (const auto &[id, action] : {std::pair{"101", "2"}, std::pair{"101", ""}, std::pair{"999", "1"}, std::pair{"", "1"}}) {
    // The two tries on 101 must leave it there, or the real delete below would fail.
    const QJsonObject r = remove(id, action);
    EXPECT_EQ(r.value("Result").toInt(), 0) << id << action;
    EXPECT_FALSE(r.value("Message").toString().isEmpty());
  }
  const QJsonObject done = remove("101");
  EXPECT_EQ(done.value("Result").toInt(), 1);
  EXPECT_FALSE(ids(myPosts("1", 1)).contains(101));
  EXPECT_EQ(remove("101").value("Result").toInt(), 0);

  // start() builds the new host before its assignment would free the old one; without this reset
  // two hosts would share the state folder.
  host.reset();
  start();
  // The seed file still lists 101, so its absence shows that the stored posts win over the seed.
  // 24 supplies remain: 20 and 4.
  EXPECT_FALSE(ids(myPosts("1", 1)).contains(101));
  EXPECT_EQ(ids(myPosts("1", 1)).size(), 20);
  EXPECT_EQ(ids(myPosts("1", 2)).size(), 4);
}

TEST_F(SupplyMemberRoutes, FavouritesByKindLatestCollectedFirst) {
  EXPECT_TRUE(favourites("1", 1).value("Data").toArray().isEmpty());
  // The marks go straight into the store in this order, and the list turns it round.
  for (const char *id : {"300", "301", "302", "310", "999"}) supplykit::setCollected(host->store(), kListsZhang, id, true);
  // 300, 302 and 310 are supplies; 301 a demand; 999 no post at all.
  EXPECT_EQ(ids(favourites("1", 1)), (QList<int>{310, 302, 300}));
  EXPECT_EQ(ids(favourites("2", 1)), (QList<int>{301}));
  EXPECT_EQ(ids(favourites("3", 1)), (QList<int>{310, 302, 301, 300}));
  EXPECT_TRUE(favourites("1", 2).value("Data").toArray().isEmpty());
  supplykit::setCollected(host->store(), kListsZhang, "302", false);
  EXPECT_EQ(ids(favourites("1", 1)), (QList<int>{310, 300}));
  // Another member's favourites are their own.
  EXPECT_TRUE(supplykit::collectedPostIds(host->store(), kListsLi).isEmpty());
  // Pages of 20.
  for (int i = 0; i < 25; ++i) supplykit::setCollected(host->store(), kListsZhang, QString::number(100 + i), true);
  EXPECT_EQ(ids(favourites("1", 1)).size(), 20);
  // 124 is the oldest of its poster's supplies at 34 minutes, yet it leads because it was
  // collected last: the order follows collecting, not age.
  EXPECT_EQ(ids(favourites("1", 1)).first(), 124);
  // 25 new marks plus 300 and 310, with 302 taken off before, make 27: 20 and 7.
  EXPECT_EQ(ids(favourites("1", 2)).size(), 7);
  for (const auto &[kind, page] : {std::pair{"4", 1}, std::pair{"", 1}, std::pair{"1", 0}})
    EXPECT_EQ(favourites(kind, page).value("Result").toInt(), 0) << kind << page;
}

TEST_F(SupplyMemberRoutes, PushedPostsAreOthersNewestNearTheLastReportedPosition) {
  // No position reported yet: nothing is near.
  const QJsonObject none = pushed(1);
  EXPECT_EQ(none.value("Result").toInt(), 1);
  EXPECT_TRUE(none.value("Data").toArray().isEmpty());
  // "Point" puts the longitude first.
  const QJsonObject point = post("API/RefrshUserPoint",
                                 {{"CRUID", kListsZhang}, {"lat", "39.9087"}, {"lng", "116.3975"},
                                  {"Point", "116.3975,39.9087"}, {"sType", "1"}},
                                 zhang);
  ASSERT_EQ(point.value("Result").toInt(), 1);
  // 李娜's four near posts, newest first; not the one 20 km out, not the one
  // without a position, none of 张伟's own.
  EXPECT_EQ(ids(pushed(1)), (QList<int>{303, 302, 301, 300}));
  EXPECT_TRUE(pushed(2).value("Data").toArray().isEmpty());
  EXPECT_EQ(pushed(0).value("Result").toInt(), 0);
}

TEST_F(SupplyMemberRoutes, EveryRouteAnswersOnlyTheMemberOfTheToken) {
  // 张伟's token naming 李娜, and no token at all.
  EXPECT_EQ(myPosts("1", 1, kListsLi).value("Result").toInt(), -44);
  EXPECT_EQ(favourites("1", 1, kListsLi).value("Result").toInt(), -44);
  EXPECT_EQ(pushed(1, kListsLi).value("Result").toInt(), -44);
  // Post 300 does belong to the named member, so the token's mismatch is the ground for the
  // refusal.
  EXPECT_EQ(post("/API/ActionGongXu", {{"cruid", kListsLi}, {"gxid", "300"}, {"action", "1"}}, zhang).value("Result").toInt(),
            -44);
  EXPECT_FALSE(supplykit::storedPost(host->store(), "300").isEmpty());
  // One form serves every path: it carries both page spellings and lacks "gxid", so the -44 of the
  // delete route shows that the session is judged before the fields.
  for (const char *path : {"/API/GetMyGongandXu", "API/GetMyGongandXu", "/API/ActionGongXu", "/API/GetDataByTUIJian"})
    EXPECT_EQ(post(path, {{"cruid", kListsZhang}, {"pageindex", "1"}, {"PageIndex", "1"}, {"type", "1"}}, "")
                  .value("Result")
                  .toInt(),
              -44)
        << path;
}

}  // namespace
