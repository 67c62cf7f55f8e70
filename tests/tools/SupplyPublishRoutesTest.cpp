// The stand-in's publishing of supply and demand posts: the token's member
// publishes into the list, with a new id, their avatar and the time; words of
// the sensitive list are refused with -23, bad fields with 0 and a message,
// and another member's "CRUID" with -44. Posts outlive a restart.
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <cstring>
#include <functional>
#include <memory>

#include "Clock.h"
#include "Standin.h"
#include "StandinToken.h"
#include "StandinSeed.h"
#include "StandinStore.h"
#include "StandinUpload.h"
#include "SupplyKit.h"

namespace {

// Most cases take validForm(), swap one field and publish it, then read the host's store itself
// rather than the list route, so a refused post that was kept anyway would show.
class SupplyPublishRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    Clock::install(std::make_shared<VirtualClock>(1700000000.0));
    QFile posts(QDir(fixtures.path()).filePath("supply.json"));
    ASSERT_TRUE(posts.open(QIODevice::WriteOnly));
    // One post, 7000, fixes the start: counts begin at 1 and the next id is 7001.
    posts.write(R"([{"ID": 7000, "CRUID": "100231", "yl3": "张伟", "Title": "茶叶", "Content": "明前龙井", "yl1": 1,
                    "Img": "", "ageMinutes": 5}])");
    posts.close();
    QFile words(QDir(fixtures.path()).filePath("sensitive-words.txt"));
    ASSERT_TRUE(words.open(QIODevice::WriteOnly));
    // "fapiao" is listed in small letters; a case below sends it in capitals and must still be
    // caught.
    words.write("# test list\n代开发票\nfapiao\n");
    words.close();
    // Signing in needs a running host. The token is fetched only here; after its restart the first
    // test reads the store and sends no request.
    startHost();
    zhang = signIn("13800138001", "zhangwei123");
    ASSERT_FALSE(zhang.empty());
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }

  // Used again for the restart, with the same state folder. The member record's "yl2" is the
  // avatar that a new post receives as "HeadImg", whereas a post's own "yl2" is a phone number.
  void startHost() {
    QJsonArray members;
    members.append(QJsonObject{{"phone", "13800138001"}, {"password", "zhangwei123"},
                               {"record", QJsonObject{{"cruID", "100231"}, {"isOver", 1}, {"sName", "张伟"},
                                                      {"yl2", "Upload/Head/100231.jpg"}}}});
    members.append(QJsonObject{{"phone", "13912345672"}, {"password", "lina888888"},
                               {"record", QJsonObject{{"cruID", "1002417"}, {"isOver", 1}}}});
    host = StandinSeed::start(fixtures, state.path(), members);
    ASSERT_TRUE(host);
  }

  std::string signIn(const char *phone, const char *password) {
    return standinlogin::sessionToken(host->httpPort(), phone, password);
  }

  // A form every check passes, naming a picture 张伟 uploads for it.
  httplib::Params validForm() {
    // Every call uploads a new picture, so the host must be up and zhang signed in. A test that
    // needs the same picture twice must keep the form.
    return {{"CRUID", "100231"}, {"yl2", "13912345678"}, {"Title", "供应红茶"}, {"sy_dq", "杭州市"},
            {"yl1", "2"}, {"yl3", "张伟"}, {"yl5", "5"}, {"Content", "正山小种，欢迎联系。"},
            {"dataPublishPoint", "120.500000,30.250000"}, {"lng", "120.500000"}, {"lat", "30.250000"},
            {"keyword", "红茶,礼盒"}, {"dataSource", "IOS"}, {"Img", uploaded() + "#64#48,"},
            {"yl7", "0"}, {"dataPublishAddress", "西湖区文三路"}};
  }

  // A picture uploaded to the image host as the app does; its entry without
  // the size ("uploads/<id>.jpg").
  std::string uploaded() {
    // Cuts at the first "#": "uploads/x.jpg#64#48" becomes "uploads/x.jpg", so that each case can
    // add the size it wants.
    return QString::fromStdString(standinupload::entry(host->httpPort(), zhang, {64, 48})).section('#', 0, 0).toStdString();
  }

  QJsonObject publish(const httplib::Params &form, const std::string &token) {
    httplib::Client http("127.0.0.1", host->httpPort());
    auto res = http.Post(Standin::apiPrefix() + "api/ViewData/SupplyDemand_Add", httplib::Headers{{"token", token}}, form);
    EXPECT_TRUE(res);
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }

  QJsonArray storedPosts() {
    // Newest first: a post just published is at index 0.
    return host->store().document(supplykit::kSupplyDocument).value("posts").toArray();
  }

  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> host;
  std::string zhang;
};

TEST_F(SupplyPublishRoutes, StoresTheMembersPostWithANewIdAndKeepsIt) {
  const QJsonObject r = publish(validForm(), zhang);
  ASSERT_EQ(r.value("Result").toInt(), 1) << r.value("Message").toString().toStdString();
  ASSERT_EQ(storedPosts().size(), 2);
  const QJsonObject post = storedPosts().at(0).toObject();
  // Read through a variant, so an id stored as a number and one stored as a string both compare.
  EXPECT_EQ(post.value("ID").toVariant().toString(), "7001");
  EXPECT_EQ(post.value("CRUID").toString(), "100231");
  EXPECT_EQ(post.value("yl1").toInt(), 2);
  EXPECT_EQ(post.value("yl3").toString(), "张伟");
  // The form names no avatar; this one comes from the member's record.
  EXPECT_EQ(post.value("HeadImg").toString(), "Upload/Head/100231.jpg");
  EXPECT_EQ(post.value("createdAt").toDouble(), 1700000000.0);
  EXPECT_DOUBLE_EQ(post.value("lng").toDouble(), 120.5);
  EXPECT_DOUBLE_EQ(post.value("lat").toDouble(), 30.25);
  EXPECT_EQ(post.value("keyword").toString(), "红茶,礼盒");
  EXPECT_FALSE(supplykit::answeredPost(post, {}).value("create_Time").toString().isEmpty());

  host.reset();
  startHost();
  // The seed file still holds just 7000, so two posts mean that the stored list was kept rather
  // than seeded afresh.
  EXPECT_EQ(storedPosts().size(), 2);
  EXPECT_EQ(storedPosts().at(0).toObject().value("Title").toString(), "供应红茶");
}

// Picture entries are only what the image host hands out: "uploads/", 32
// letters or digits, ".jpg" and "#width#height" or nothing; no dots of a
// path, no second size, nothing after the end, in any entry of the list.
TEST_F(SupplyPublishRoutes, PictureEntriesAreOnlyThoseTheImageHostHandsOut) {
  struct Case {
    const char *name;
    // The field, of two fresh uploads' entries.
    std::function<std::string(const std::string &u, const std::string &v)> img;
    int result;
  };
  using S = const std::string &;
  // The picture names exist only at run time, so each case builds its field from them. Taking off
  // four characters drops ".jpg". The last case gives its second picture as 32 by 24 although it
  // was uploaded as 64 by 48, and is still taken.
  const Case cases[] = {
      {"a folder up", [](S, S) { return "uploads/.."; }, 0},
      {"this folder", [](S, S) { return "uploads/."; }, 0},
      {"a folder up with a size", [](S, S) { return "uploads/..#1#1"; }, 0},
      {"a short name", [](S, S) { return "uploads/a"; }, 0},
      {"a name with a final line break", [](S, S) { return "uploads/a\n"; }, 0},
      {"an upload with a final line break", [](S u, S) { return u + "#64#48\n"; }, 0},
      {"an upload with a final carriage return", [](S u, S) { return u + "#64#48\r\n,"; }, 0},
      {"an upload with a final blank", [](S u, S) { return u + "#64#48 "; }, 0},
      {"an upload with two sizes", [](S u, S) { return u + "#64#48#1#1"; }, 0},
      {"another file type", [](S u, S) { return u.substr(0, u.size() - 4) + ".png#64#48"; }, 0},
      {"a sound entry, then a bad one", [](S u, S) { return u + "#64#48,uploads/.."; }, 0},
      {"an upload with its size", [](S u, S) { return u + "#64#48,"; }, 1},
      {"an upload without a size", [](S u, S) { return u; }, 1},
      {"two uploads", [](S u, S v) { return u + "#64#48," + v + "#32#24,"; }, 1},
  };
  // Grows by one with each accepted case, so a refusal must leave the number of stored posts
  // level.
  qsizetype stored = storedPosts().size();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Params form = validForm();
    // Two uploads besides the one validForm() made, so no case names a picture that an earlier
    // post used.
    const std::string img = c.img(uploaded(), uploaded());
    // Params is a multimap: without the erase the form would carry two "Img" values.
    form.erase("Img");
    form.emplace("Img", img);
    const QJsonObject r = publish(form, zhang);
    EXPECT_EQ(r.value("Result").toInt(), c.result);
    if (c.result == 0) EXPECT_EQ(r.value("Message").toString(), "图片无效");
    if (c.result == 1) ++stored;
    // Fatal, because a wrong count here would make the later cases fail as well.
    ASSERT_EQ(storedPosts().size(), stored);
    // Stored letter for letter, a closing comma included.
    if (c.result == 1) EXPECT_EQ(storedPosts().at(0).toObject().value("Img").toString().toStdString(), img);
  }
}

TEST_F(SupplyPublishRoutes, RefusesSensitiveWordsBadFieldsAndOtherMembers) {
  struct Case {
    const char *name;
    const char *key;
    const char *value;
    int result;
  };
  // Each row breaks one field of a sound form. The long title has 16 characters; the phone has 11
  // digits but starts with 2; in the bad position "dataPublishPoint" stays good, so "lat" is
  // judged by itself.
  const Case cases[] = {
      {"word in title", "Title", "代开发票", -23},
      {"word in content", "Content", "可以FAPIAO", -23},
      {"word in keywords", "keyword", "茶叶,代开发票", -23},
      {"no kind", "yl1", "3", 0},
      {"long title", "Title", "一二三四五六七八九十一二三四五六", 0},
      {"empty content", "Content", "", 0},
      {"bad position", "lat", "north", 0},
      {"foreign picture", "Img", "../../etc/passwd", 0},
      {"bad phone", "yl2", "23912345678", 0},
      {"another member", "CRUID", "1002417", -44},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Params form = validForm();
    form.erase(c.key);
    form.emplace(c.key, c.value);
    const QJsonObject r = publish(form, zhang);
    EXPECT_EQ(r.value("Result").toInt(), c.result);
    if (c.result == 0) EXPECT_FALSE(r.value("Message").toString().isEmpty());
    // Still the seed post alone after every row, whichever code refused it.
    EXPECT_EQ(storedPosts().size(), 1);
  }
  EXPECT_EQ(publish(validForm(), "no-such-token").value("Result").toInt(), -44);
  EXPECT_EQ(storedPosts().size(), 1);
}

}  // namespace

namespace {

// A post the store cannot write is not published, and says so; its picture
// waits, unnamed, for the next try, which goes through once the store can
// write again.
TEST_F(SupplyPublishRoutes, APostTheStoreCannotWriteIsNotPublished) {
  // Made once and sent twice: both tries name the same picture, so the second shows that the
  // refused one did not use it up.
  const httplib::Params form = validForm();
  const qsizetype before = storedPosts().size();
  // Folders where the supply document and its journal are written.
  for (const char *name : {"supply.json", "supply.journal"}) {
    // A folder in the file's place makes the write fail even for a user whom permission bits do
    // not stop. The old file goes first, since mkpath fails where a plain file has the name.
    const QString path = QDir(state.path()).filePath(name);
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
  }
  const QJsonObject refused = publish(form, zhang);
  EXPECT_EQ(refused.value("Result").toInt(), 0);
  EXPECT_EQ(refused.value("Message").toString(), "发布失败，请稍后再试");
  // The running host's own list must not be ahead of what could be written.
  EXPECT_EQ(storedPosts().size(), before);
  for (const char *name : {"supply.json", "supply.journal"})
    ASSERT_TRUE(QDir(QDir(state.path()).filePath(name)).removeRecursively());
  // The same host, without a restart, has to recover once the names are free.
  const QJsonObject taken = publish(form, zhang);
  EXPECT_EQ(taken.value("Result").toInt(), 1) << taken.value("Message").toString().toStdString();
  EXPECT_EQ(storedPosts().size(), before + 1);
}

}  // namespace
