// The stand-in's supply and demand list: kind, age, distance and keyword
// filters over a small seed of posts, newest first in pages of 20, "Tag" from
// the farthest post, the session's own member only, and bad fields refused.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>

#include "Clock.h"
#include "Standin.h"
#include "StandinToken.h"
#include "StandinSeed.h"

namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

// The default query's "po" repeats this point as text, longitude first.
constexpr double kTiananmenLat = 39.9087, kTiananmenLng = 116.3975;
// 0.001 degrees of latitude is about 111 metres.
constexpr double kMetresPerMilliDegree = 111.195;

// Metres become degrees in two steps: 500 / 111.195 is 4.4966 thousandths, so 0.0044966 degrees
// are added to the latitude. Each post has the same two keywords and the same picture unless the
// caller overwrites them.
QJsonObject supplyPost(int id, int kind, double northMetres, int ageMinutes, const QString &title) {
  return QJsonObject{{"ID", id},
                     {"CRUID", "1002417"},
                     {"yl3", "李娜"},
                     {"Title", title},
                     {"Content", QStringLiteral("内容%1").arg(id)},
                     {"yl1", kind},
                     {"yl2", "13912345672"},
                     {"keyword", "茶叶,礼盒"},
                     {"lat", kTiananmenLat + northMetres / kMetresPerMilliDegree / 1000.0},
                     {"lng", kTiananmenLng},
                     {"HeadImg", QJsonValue::Null},
                     {"Img", "uploads/0123456789abcdef0123456789abcdef.jpg#64#48,"},
                     {"ageMinutes", ageMinutes}};
}

// The supplies rise in id, age and distance together, so an age or distance limit cuts off a known
// number of them. Tests start from query(), which lets all 45 posts through, and change single
// fields.
class SupplyRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Kept as a member because the restart test moves it forward.
    clock = std::make_shared<VirtualClock>(1700000000.0);
    Clock::install(clock);
    // 45 posts: 30 supplies 100 m apart going north, newest first by id;
    // 15 demands 2 km out; one without a position; one in Shanghai.
    QJsonArray posts;
    // Ages run 5, 105 and so on to 2905 minutes, distances 0 to 2900 m.
    for (int i = 0; i < 30; ++i) posts.append(supplyPost(1000 + i, 1, 100.0 * i, 5 + i * 100, QStringLiteral("供应%1").arg(i)));
    // Almost 14 days old, so they come after every supply in the list.
    for (int i = 0; i < 13; ++i) posts.append(supplyPost(2000 + i, 2, 2000, 20000 + i, QStringLiteral("求购%1").arg(i)));
    // Its title alone holds 红酒, and it alone will lack keywords: a search for 礼盒 finds 44 of the
    // 45.
    QJsonObject noPlace = supplyPost(3000, 2, 0, 30000, QStringLiteral("没有位置的红酒"));
    noPlace.insert("lat", QJsonValue::Null);
    noPlace.insert("lng", QJsonValue::Null);
    noPlace.insert("keyword", QJsonValue::Null);
    posts.append(noPlace);
    // Some 1,000 km away: inside the default 5,000,000 m, outside 3 km.
    QJsonObject shanghai = supplyPost(3001, 2, 0, 30001, QStringLiteral("上海求购"));
    shanghai.insert("lat", 31.2304);
    shanghai.insert("lng", 121.4737);
    posts.append(shanghai);
    QFile f(QDir(fixtures.path()).filePath("supply.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(posts).toJson());
    f.close();

    QJsonArray members;
    for (const auto &[phone, password, cruID] : {std::tuple{"13800138001", "zhangwei123", "100231"},
                                                 std::tuple{"13912345672", "lina888888", "1002417"}})
      members.append(QJsonObject{{"phone", phone}, {"password", password}, {"record", QJsonObject{{"cruID", cruID}, {"isOver", 1}}}});
    host = StandinSeed::start(fixtures, state.path(), members);
    ASSERT_TRUE(host);
    token = signIn("13800138001", "zhangwei123");
    ASSERT_FALSE(token.empty());
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }

  std::string signIn(const char *phone, const char *password) {
    return standinlogin::sessionToken(host->httpPort(), phone, password);
  }

  // The home's query with the given changes.
  static Form query(std::initializer_list<std::pair<std::string, std::string>> changes = {}) {
    // The widest setting: both kinds, an age limit that even the oldest seed post of 30001 minutes
    // passes, and 5,000,000 m in both distance fields.
    Form f{{"tType", "3"},      {"type", "5"},      {"cTimeType", "5"}, {"fw", "5000000"}, {"po", "116.397500,39.908700"},
           {"distance", "5000000"}, {"keyword", ""}, {"platform", "ios"}, {"cruid", "100231"}, {"pageIndex", "1"},
           {"cTime", "5"},     {"fbType", ""},     {"sdID", ""}};
    // Replaces values in place, so each key stays single; a change naming a key the form lacks has
    // no effect.
    for (const auto &[k, v] : changes)
      for (auto &[key, value] : f)
        if (key == k) value = v;
    return f;
  }

  QJsonObject post(const Form &form, const std::string &withToken, const std::string &path = "/api/ViewData/Get_SupplyDemand") {
    httplib::Client http("127.0.0.1", host->httpPort());
    httplib::Headers headers;
    if (!withToken.empty()) headers.emplace("token", withToken);
    auto res = http.Post(Standin::apiPrefix() + path, headers, httplib::Params(form.begin(), form.end()));
    EXPECT_TRUE(res);
    if (!res) return {};
    // Refusals arrive with status 200 too; the verdict is in "Result".
    EXPECT_EQ(res->status, 200);
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }

  static QList<int> ids(const QJsonObject &reply) {
    QList<int> out;
    for (const QJsonValue &v : reply.value("Data").toArray()) out << v.toObject().value("ID").toInt();
    return out;
  }

  std::shared_ptr<VirtualClock> clock;
  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> host;
  std::string token;
};

TEST_F(SupplyRoutes, FiltersByKindAgeDistanceAndKeyword) {
  struct Case {
    const char *name;
    Form form;
    int count;
  };
  // A day is 1440 minutes: 5 + 14 * 100 = 1405 still fits, giving 15. Within 3 km lie 30 supplies
  // and 13 demands; the post without a position drops out there, though the widest query keeps it.
  // 求购 is in 13 demand titles and the Shanghai one.
  const Case cases[] = {
      {"everything", query(), 45},
      {"supplies only", query({{"tType", "1"}}), 30},
      {"demands only", query({{"tType", "2"}}), 15},
      // 5, 105, 205 ... minutes old: 10 minutes keeps one, 1 hour one, a day 15.
      {"10 minutes", query({{"cTimeType", "1"}}), 1},
      {"one hour", query({{"cTimeType", "3"}}), 1},
      {"one day", query({{"cTimeType", "4"}}), 15},
      // 0, 100, ... 500 m north: six posts within 500 m, eleven within 1 km.
      {"500 m", query({{"fw", "500"}, {"distance", "500"}}), 6},
      {"1 km", query({{"fw", "1000"}, {"distance", "1000"}}), 11},
      {"3 km keeps the demands 2 km out", query({{"fw", "3000"}, {"distance", "3000"}}), 43},
      {"keyword in the title", query({{"keyword", "求购"}}), 14},
      {"keyword in the content", query({{"keyword", "内容1001"}}), 1},
      {"keyword in the keywords", query({{"keyword", "礼盒"}}), 44},
      {"keyword anywhere, any case", query({{"keyword", "红酒"}}), 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int total = 0;
    // Summing the pages keeps the count from stopping at 20. 45 posts fill three pages; the fourth
    // shows that nothing follows.
    for (int page = 1; page <= 4; ++page) {
      Form f = c.form;
      for (auto &[k, v] : f)
        if (k == "pageIndex") v = std::to_string(page);
      const QJsonObject reply = post(f, token);
      ASSERT_EQ(reply.value("Result").toInt(), 1);
      total += reply.value("Data").toArray().size();
    }
    EXPECT_EQ(total, c.count);
  }
}

TEST_F(SupplyRoutes, PagesOfTwentyNewestFirstWithTheFarthestDistanceAsTag) {
  const QJsonObject first = post(query(), token);
  ASSERT_EQ(first.value("Result").toInt(), 1);
  const QList<int> page1 = ids(first);
  ASSERT_EQ(page1.size(), 20);
  EXPECT_EQ(page1.first(), 1000);  // 5 minutes old
  EXPECT_EQ(page1.at(1), 1001);
  const QJsonObject second = post(query({{"pageIndex", "2"}}), token);
  EXPECT_EQ(ids(second).size(), 20);
  EXPECT_FALSE(ids(second).contains(1000));
  EXPECT_EQ(ids(post(query({{"pageIndex", "3"}}), token)).size(), 5);
  const QJsonObject beyond = post(query({{"pageIndex", "4"}}), token);
  EXPECT_EQ(beyond.value("Result").toInt(), 1);
  EXPECT_TRUE(beyond.value("Data").toArray().isEmpty());
  // An empty page has no farthest post. toInt reads a missing "Tag" as 0 too.
  EXPECT_EQ(beyond.value("Tag").toInt(), 0);

  // Within 500 m the farthest post is 500 m north: "Tag" is four times that.
  const QJsonObject near = post(query({{"fw", "500"}, {"distance", "500"}}), token);
  // Five metres of leeway on the distance, times four, leave room for a host that measures the
  // earth a little differently from 111.195.
  EXPECT_NEAR(near.value("Tag").toDouble(), 4 * 500.0, 4 * 5.0);
  // Every post carries a display time, never its stored instant.
  const QJsonObject p = first.value("Data").toArray().first().toObject();
  EXPECT_FALSE(p.value("create_Time").toString().isEmpty());
  EXPECT_FALSE(p.contains("createdAt"));
  // The relative age belongs to the seed file and must not reach a reply.
  EXPECT_FALSE(p.contains("ageMinutes"));
}

TEST_F(SupplyRoutes, AnswersBothPathFormsAndTheCategories) {
  EXPECT_EQ(post(query(), token, "api/ViewData/Get_SupplyDemand").value("Result").toInt(), 1);
  // Type "6" is taken as well as "5"; "9" and a blank are refused in the bad-field test.
  EXPECT_EQ(post(query({{"type", "6"}}), token, "/api/ViewData/Get_SupplyDemand").value("Result").toInt(), 1);
  for (const char *path : {"API/GetSupplyDemandDataType", "/API/GetSupplyDemandDataType"}) {
    const QJsonObject reply = post({}, token, path);
    ASSERT_EQ(reply.value("Result").toInt(), 1) << path;
    const QJsonArray data = reply.value("Data").toArray();
    // first() needs an array with an element, so this check has to be fatal.
    ASSERT_FALSE(data.isEmpty());
    EXPECT_FALSE(data.first().toObject().value("id").toString().isEmpty());
    EXPECT_FALSE(data.first().toObject().value("name").toString().isEmpty());
    // The form is empty and names no member, yet the session is still required.
    EXPECT_EQ(post({}, "", path).value("Result").toInt(), -44);
  }
}

TEST_F(SupplyRoutes, RefusesAnotherMembersIdAndMissingSessions) {
  EXPECT_EQ(post(query({{"cruid", "1002417"}}), token).value("Result").toInt(), -44);
  EXPECT_EQ(post(query(), "").value("Result").toInt(), -44);
  EXPECT_EQ(post(query(), "not-a-token").value("Result").toInt(), -44);
  const std::string liToken = signIn("13912345672", "lina888888");
  // The very form refused above is taken with the token of the member it names, so the pairing
  // decides, not the id.
  EXPECT_EQ(post(query({{"cruid", "1002417"}}), liToken).value("Result").toInt(), 1);
}

TEST_F(SupplyRoutes, BadFieldsAnswerZeroWithAMessage) {
  // Each form spoils one field of a good query, so that field must be the ground of the refusal.
  // "po" reads longitude, then latitude: 200.0 is past 180 and 95.0 past 90. The long keyword has
  // 51 letters.
  const Form bad[] = {
      query({{"type", "9"}}),           query({{"type", ""}}),           query({{"tType", "4"}}),
      query({{"tType", "1' OR 1=1"}}),  query({{"cTimeType", "0"}}),     query({{"fw", "-5"}}),
      query({{"fw", "abc"}}),           query({{"pageIndex", "0"}}),     query({{"pageIndex", "(null)"}}),
      query({{"po", "39.9,116.3,1"}}),  query({{"po", "200.0,39.9"}}),   query({{"po", "116.3,95.0"}}),
      query({{"po", ""}}),              query({{"keyword", std::string(51, 'a')}}),
  };
  for (const Form &f : bad) {
    const QJsonObject reply = post(f, token);
    EXPECT_EQ(reply.value("Result").toInt(), 0) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_FALSE(reply.value("Message").toString().isEmpty());
  }
  // A position of 0 and 0 (no fix yet) is a position.
  EXPECT_EQ(post(query({{"po", "0.000000,0.000000"}}), token).value("Result").toInt(), 1);
}

// The seed posts name one picture that nobody uploaded, so the host has to draw it, at the 64 by
// 48 their "Img" gives. The "_da" name appears in no post itself but is served at the same size.
TEST_F(SupplyRoutes, PicturesAreDrawnOnFirstDemandAndPostsSurviveARestart) {
  const QString dir = QDir(state.path()).filePath("uploads");
  httplib::Client http("127.0.0.1", host->httpPort());
  for (const char *name : {"0123456789abcdef0123456789abcdef.jpg", "0123456789abcdef0123456789abcdef_da.jpg"}) {
    auto picture = http.Get(Standin::imagePrefix() + "uploads/" + name);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200) << name;
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_TRUE(QImage::fromData(QByteArray::fromStdString(picture->body), "JPG").size() == QSize(64, 48)) << name;
    // Once served, the picture stays in the state folder.
    EXPECT_TRUE(QFile::exists(QDir(dir).filePath(QString::fromLatin1(name))));
    // In Qt's flags 0x0070 are the group's rights and 0x0007 everyone else's: both must be empty,
    // leaving the file to its owner.
    EXPECT_EQ(QFile::permissions(QDir(dir).filePath(QString::fromLatin1(name))) & 0x0077, 0);
  }
  // A name no post gives is not made up.
  auto unknown = http.Get(Standin::imagePrefix() + "uploads/ffffffffffffffffffffffffffffffff.jpg");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
  // Asking for it must leave no file behind either.
  EXPECT_FALSE(QFile::exists(QDir(dir).filePath("ffffffffffffffffffffffffffffffff.jpg")));

  // A second start keeps the stored posts and their times.
  const QString before = post(query(), token).value("Data").toArray().first().toObject().value("create_Time").toString();
  host.reset();
  // An hour passes between the two runs: a time worked out again from ageMinutes would have moved
  // with the clock.
  clock->advance(3600);
  // Built straight on the state folder, with neither seed nor members handed in. Nobody signs in
  // again, so the posts and the old token must both come from what the first host stored.
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start());
  const QJsonObject after = post(query(), token);
  ASSERT_EQ(after.value("Result").toInt(), 1);
  EXPECT_EQ(after.value("Data").toArray().first().toObject().value("create_Time").toString(), before);
}

}  // namespace
