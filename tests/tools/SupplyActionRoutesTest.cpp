// The stand-in's post actions: each code on the per-post state and the
// favourites, one member's like and dislike excluding each other, comments
// and replies answered with their new id, only the writer deleting a comment,
// and another member's "CRUID" refused.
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

namespace {

// Runs a host with two seeded posts and two members, Zhang and Li, and sends it the actions of a
// post's page. SetUp() writes the posts' file, starts the host and signs both members in, in that
// order. A test then changes a post through act() and reads the outcome back through detail(),
// with idsOf() cutting the lists down to one field. GoogleTest builds a new fixture for each test,
// so folders, host and tokens are fresh and no test sees another's likes or comments.
class SupplyActionRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the host starts, so the host runs on a fixed start time from its first
    // moment.
    Clock::install(std::make_shared<VirtualClock>(1700000000.0));
    // Post 6000 has no seeded activity: nobody likes, dislikes or comments.
    QJsonArray posts;
    // Post 6000 belongs to 100264, who is neither of the two members signed in here, so both of
    // them act on somebody else's post.
    for (const auto &[id, cruid] : {std::pair{6000, "100264"}, std::pair{6001, "1002417"}})
      posts.append(QJsonObject{{"ID", id}, {"CRUID", cruid}, {"yl3", "刘洋"}, {"Title", "茶叶"}, {"Content", "明前龙井"},
                               {"yl1", 1}, {"yl2", "13912345672"}, {"Sex", 0}, {"dataPublishPoint", "116.404,39.915"},
                               {"Img", ""}, {"ageMinutes", 5}});
    QFile f(QDir(fixtures.path()).filePath("supply.json"));
    // A fatal failure in SetUp() makes GoogleTest skip the test body but still run TearDown().
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QJsonDocument(posts).toJson());
    // Closing flushes the file, so the host started below finds it complete.
    f.close();
    QJsonArray members;
    for (const auto &[phone, password, cruID, name] :
         {std::tuple{"13800138001", "zhangwei123", "100231", "张伟"},
          std::tuple{"13912345672", "lina888888", "1002417", "李娜"}})
      members.append(QJsonObject{{"phone", phone}, {"password", password},
                                 {"record", QJsonObject{{"cruID", cruID}, {"yl3", name}, {"isOver", 1}}}});
    host = StandinSeed::start(fixtures, state.path(), members);
    ASSERT_TRUE(host);
    // The tokens come from the running host, so signing in has to follow the start.
    zhang = signIn("13800138001", "zhangwei123");
    li = signIn("13912345672", "lina888888");
    ASSERT_FALSE(zhang.empty());
    ASSERT_FALSE(li.empty());
  }
  void TearDown() override {
    // The host goes before the clock, so it never runs with the virtual clock already taken away.
    host.reset();
    Clock::install(nullptr);
  }

  std::string signIn(const char *phone, const char *password) {
    return standinlogin::sessionToken(host->httpPort(), phone, password);
  }

  // An action as the page sends it: the eleven texts, plus any extras.
  QJsonObject act(const std::string &token, const std::string &cruid, const std::string &code, const std::string &sdID,
                  const httplib::Params &extra = {}) {
    // "Name" is a false one in every request, which lets a test see whether the host takes the
    // name from the form or from the member's record.
    httplib::Params form{{"CRUID", cruid}, {"sdID", sdID}, {"DiscussContent", ""}, {"DiscussType", ""},
                         {"Name", "冒名"}, {"bDespiseCRUID", ""}, {"b_DiscussCRUID", ""}, {"b_DiscussName", ""},
                         {"psdsrID", ""}, {"_requestType", code},
                         {"sState", (code == "1" || code == "3" || code == "5" || code == "7") ? "1" : "0"}};
    // Replaces a default or adds a field. The erase is needed because Params is a multimap and
    // would otherwise carry the old value too.
    for (const auto &[k, v] : extra) {
      form.erase(k);
      form.emplace(k, v);
    }
    httplib::Client http("127.0.0.1", host->httpPort());
    auto res = http.Post(Standin::apiPrefix() + "api/ViewData/SupplyDemand_ActionData",
                         httplib::Headers{{"token", token}}, form);
    // The ASSERT macros need a function returning void, so the failure is recorded here and the
    // null result is caught on the next line. The empty object then reads as "Result" 0, just like
    // a refusal, and this line is what tells the two apart.
    EXPECT_TRUE(res);
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }
  // Reads a post as the given member sees it and returns just its "Data"; a refused read comes
  // back as an empty object.
  QJsonObject detail(const std::string &token, const std::string &cruid, const std::string &sdID = "6000") {
    httplib::Params form{{"cruid", cruid}, {"sdID", sdID}, {"type", "3"}};
    for (const char *empty : {"cTime", "cTimeType", "distance", "fbType", "fw", "keyword", "pageIndex", "platform",
                              "po", "tType"})
      form.emplace(empty, "");
    httplib::Client http("127.0.0.1", host->httpPort());
    auto res = http.Post(Standin::apiPrefix() + "api/ViewData/Get_SupplyDemand", httplib::Headers{{"token", token}}, form);
    EXPECT_TRUE(res);
    if (!res) return {};
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Data").toObject();
  }
  // Reads one field of each entry, in order. Going through QVariant turns numbers and strings
  // alike into text, where toString() on a JSON number would give an empty string. An entry
  // without the field adds an empty text, so the length still matches the list.
  static QStringList idsOf(const QJsonArray &list, const char *key) {
    QStringList out;
    for (const QJsonValue &v : list) out << v.toObject().value(QLatin1String(key)).toVariant().toString();
    return out;
  }

  // Declared before the host, so the folders are removed after it is gone.
  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> host;
  std::string zhang, li;
};

// The rows run one after another on the same post, so each expectation builds on the state the row
// before left behind.
TEST_F(SupplyActionRoutes, CodesChangeTheStateAndOneMembersLikeAndDislikeExcludeEachOther) {
  struct Step {
    const char *code;
    int isLike, isDespise, isCollect;
    QStringList likers, dislikers;
  };
  // 李娜 dislikes first, so her entry shows who else is counted.
  ASSERT_EQ(act(li, "1002417", "1", "6000").value("Result").toInt(), 1);
  // Codes 5 and 6 set and clear a like, 1 and 2 a dislike, 7 and 8 a favourite. In the second row
  // Zhang's "1" takes him out of the likers and puts him among the dislikers, without a "6" in
  // between. Li's dislike stays in every row.
  const Step steps[] = {
      {"5", 1, 0, 0, {"100231"}, {"1002417"}},
      {"1", 0, 1, 0, {}, {"100231", "1002417"}},
      {"5", 1, 0, 0, {"100231"}, {"1002417"}},
      {"5", 1, 0, 0, {"100231"}, {"1002417"}},  // a repeat changes nothing
      {"6", 0, 0, 0, {}, {"1002417"}},
      {"1", 0, 1, 0, {}, {"100231", "1002417"}},
      {"2", 0, 0, 0, {}, {"1002417"}},
      {"7", 0, 0, 1, {}, {"1002417"}},
      {"8", 0, 0, 0, {}, {"1002417"}},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.code);
    const QJsonObject r = act(zhang, "100231", s.code, "6000");
    // The repeated "5" is answered with 1 as well: asking for a state that already holds is no
    // error.
    EXPECT_EQ(r.value("Result").toInt(), 1);
    const QJsonObject post = detail(zhang, "100231");
    EXPECT_EQ(post.value("IsLike").toInt(), s.isLike);
    EXPECT_EQ(post.value("IsDespise").toInt(), s.isDespise);
    EXPECT_EQ(post.value("IsCollect").toInt(), s.isCollect);
    EXPECT_EQ(idsOf(post.value("ZanList").toArray(), "CRUID"), s.likers);
    EXPECT_EQ(idsOf(post.value("DespiseList").toArray(), "CRUID"), s.dislikers);
  }
  // The name is the member's own, never the form's.
  act(zhang, "100231", "5", "6000");
  // The request carried another name, so 张伟 can only have come from the host's own data.
  EXPECT_EQ(idsOf(detail(li, "1002417").value("ZanList").toArray(), "CRUName"), QStringList{"张伟"});
  EXPECT_EQ(detail(li, "1002417").value("IsLike").toInt(), 0) << "flags are the asking member's";

  // Unknown posts and codes get 0, not the -44 used when the token does not fit the member.
  EXPECT_EQ(act(zhang, "100231", "5", "9999").value("Result").toInt(), 0) << "unknown post";
  EXPECT_EQ(act(zhang, "100231", "9", "6000").value("Result").toInt(), 0) << "unknown code";
  EXPECT_EQ(act(zhang, "100231", "", "6000").value("Result").toInt(), 0);
}

TEST_F(SupplyActionRoutes, ACommentAnswersItsNewIdAndAReplyNamesTheAnsweredWriter) {
  const QJsonObject first = act(li, "1002417", "3", "6000", {{"DiscussContent", "还有货吗"}, {"DiscussType", "1"}});
  ASSERT_EQ(first.value("Result").toInt(), 1);
  // Read through QVariant so that the id becomes text whether it was sent as a number or a string.
  const QString firstId = first.value("Tag").toVariant().toString();
  ASSERT_FALSE(firstId.isEmpty());
  // The reply's answered member comes from the stored comment, not the form.
  const QJsonObject reply = act(zhang, "100231", "3", "6000",
                                {{"DiscussContent", "有的"}, {"DiscussType", "2"}, {"psdsrID", firstId.toStdString()},
                                 {"b_DiscussCRUID", "100264"}, {"b_DiscussName", "刘洋"},
                                 {"DiscussCRUID", "100231"}, {"DiscussCRUName", "张伟"}});
  ASSERT_EQ(reply.value("Result").toInt(), 1);
  const QString replyId = reply.value("Tag").toVariant().toString();
  EXPECT_NE(replyId, firstId);
  const QJsonArray comments = detail(zhang, "100231").value("DiscussList").toArray();
  // Must hold before the two entries are indexed below.
  ASSERT_EQ(comments.size(), 2);
  EXPECT_EQ(idsOf(comments, "ID"), (QStringList{firstId, replyId}));
  const QJsonObject c0 = comments[0].toObject(), c1 = comments[1].toObject();
  EXPECT_EQ(c0.value("DiscussCRUName").toString(), "李娜");
  EXPECT_EQ(c0.value("discussContent").toString(), "还有货吗");
  EXPECT_EQ(c1.value("DiscussCRUID").toString(), "100231");
  // The form named 100264 as the answered member, but "psdsrID" points at Li's comment, so her id
  // and name are expected.
  EXPECT_EQ(c1.value("byDiscussCRUID").toString(), "1002417");
  EXPECT_EQ(c1.value("byDiscussCRUName").toString(), "李娜");

  struct Refused {
    const char *name;
    httplib::Params extra;
  };
  // Blank text counts as empty, a missing "DiscussType" goes out as the empty default, 987654 is
  // no comment's id, and 3000 letters exceed the 2000 allowed.
  const Refused refused[] = {
      {"empty text", {{"DiscussContent", "  "}, {"DiscussType", "1"}}},
      {"no type", {{"DiscussContent", "好"}}},
      {"reply to nothing", {{"DiscussContent", "好"}, {"DiscussType", "2"}, {"psdsrID", "987654"}}},
      {"too long", {{"DiscussContent", std::string(3000, 'a')}, {"DiscussType", "1"}}},
  };
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(act(zhang, "100231", "3", "6000", r.extra).value("Result").toInt(), 0);
  }
  // Still the comment and its reply, so none of the refused texts was kept.
  EXPECT_EQ(detail(zhang, "100231").value("DiscussList").toArray().size(), 2);
}

// A comment as long as the host takes (2,000 Chinese characters) is beyond
// the HTTP library's own 8 KB form limit; it is kept and read back whole.
TEST_F(SupplyActionRoutes, ACommentOfTheLongestAllowedLengthArrivesWhole) {
  QString text;
  // The values run from 0x4E00 to at most 0x4E00 + 19999, which takes one QChar each. As 37 and
  // 20000 share no factor, all 2000 characters differ, and a lost or moved piece would show. Each
  // takes 3 bytes in UTF-8 and 9 characters once percent-encoded, so about 18,000 characters are
  // sent.
  for (int i = 0; i < 2000; ++i) text.append(QChar(0x4E00 + (i * 37) % 20000));
  const QJsonObject added =
      act(li, "1002417", "3", "6000", {{"DiscussContent", text.toStdString()}, {"DiscussType", "1"}});
  ASSERT_EQ(added.value("Result").toInt(), 1);
  const QJsonArray comments = detail(zhang, "100231").value("DiscussList").toArray();
  ASSERT_EQ(comments.size(), 1);
  EXPECT_EQ(comments.at(0).toObject().value("discussContent").toString(), text);
}

TEST_F(SupplyActionRoutes, OnlyTheWriterDeletesAComment) {
  // One comment from each member, so every delete can be tried by the writer and by the other.
  const QString mine =
      act(zhang, "100231", "3", "6000", {{"DiscussContent", "我的"}, {"DiscussType", "1"}}).value("Tag").toVariant().toString();
  const QString hers =
      act(li, "1002417", "3", "6000", {{"DiscussContent", "她的"}, {"DiscussType", "1"}}).value("Tag").toVariant().toString();
  ASSERT_FALSE(mine.isEmpty());
  ASSERT_FALSE(hers.isEmpty());
  struct Case {
    const char *name;
    bool asZhang;
    QString id;
    int result;
    QStringList left;
  };
  // The order matters: "already gone" repeats the delete that "own" has just carried out, and the
  // last row needs Li's comment to have survived all the others.
  const Case cases[] = {
      {"another's", true, hers, 0, {mine, hers}},
      {"own", true, mine, 1, {hers}},
      {"already gone", true, mine, 0, {hers}},
      {"unknown", false, "987654", 0, {hers}},
      {"hers by her", false, hers, 1, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // For code "4" the "sdID" field carries the comment's id, not the post's.
    const QJsonObject r = c.asZhang ? act(zhang, "100231", "4", c.id.toStdString())
                                    : act(li, "1002417", "4", c.id.toStdString());
    EXPECT_EQ(r.value("Result").toInt(), c.result);
    // The list is read after every attempt, so a refused delete that still removed something would
    // be caught at once.
    EXPECT_EQ(idsOf(detail(zhang, "100231").value("DiscussList").toArray(), "ID"), c.left);
  }
}

TEST_F(SupplyActionRoutes, AnotherMembersCruidOrNoTokenIsRefused) {
  // A real comment to aim at, so the refused delete below cannot be explained by an unknown id.
  const QString hers =
      act(li, "1002417", "3", "6000", {{"DiscussContent", "她的"}, {"DiscussType", "1"}}).value("Tag").toVariant().toString();
  ASSERT_FALSE(hers.isEmpty());
  struct Case {
    const char *name;
    std::string token, cruid, code, sdID;
  };
  // Every row names Li in "CRUID" while the token is Zhang's, empty or made up.
  const Case cases[] = {
      {"like in her name", zhang, "1002417", "5", "6000"},
      {"favourite in her name", zhang, "1002417", "7", "6000"},
      {"delete her comment in her name", zhang, "1002417", "4", hers.toStdString()},
      {"no token", "", "1002417", "5", "6000"},
      {"a made-up token", "abc", "1002417", "5", "6000"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(act(c.token, c.cruid, c.code, c.sdID).value("Result").toInt(), -44);
  }
  // Read as Li, because the refused requests were made in her name and "IsCollect" is the asking
  // member's flag.
  const QJsonObject post = detail(li, "1002417");
  EXPECT_TRUE(post.value("ZanList").toArray().isEmpty());
  EXPECT_EQ(post.value("IsCollect").toInt(), 0);
  // Her comment is still there, so the refused delete removed nothing.
  EXPECT_EQ(post.value("DiscussList").toArray().size(), 1);
}

}  // namespace
