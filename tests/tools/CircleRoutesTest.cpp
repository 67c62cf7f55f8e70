// The stand-in's circle routes for the member of the session token: the
// created and joined lists, pending join requests, pinned posts, deleting a
// post (its author or the circle's managers only) and what survives a
// restart. The seed circles come from fixtures/circles.json.
#include "SignedInRoutes.h"
#include "StandinSeed.h"

namespace {

class CircleRoutesTest : public SignedInRoutes {
 protected:
  // Returns the ids on the feed's first page in the order the host lists them, so a comparison
  // checks the order as well as the posts. The ids may be numbers or text in the reply.
  QStringList feedIds(const std::string &token, const char *circle = "302") {
    QStringList ids;
    const QJsonObject page = post("API/GetMyCircleTitles", {{"id", circle}, {"pageIndex", "1"}}, token);
    for (const QJsonValue &v : page.value("Data").toArray()) ids << v.toObject().value("ID").toVariant().toString();
    return ids;
  }
};

TEST_F(CircleRoutesTest, ListsAnswerOnlyTheTokensOwnMember) {
  struct Case {
    const char *name;
    std::string path;
    std::string cruid;
    std::string token;
    int result;
  };
  const std::string paths[] = {"API/GetMyCircle", "API/GetMyAddsCircle", "API/GetJoinMyCircle"};
  for (const std::string &path : paths) {
    // The table is built anew for every path, so the three lists are held to the same identity
    // rules.
    const Case cases[] = {
        {"own member", path, kZhang, zhangToken, 1},
        {"another member", path, kLi, zhangToken, -44},
        {"no cruid", path, "", zhangToken, -44},
        {"no token", path, kZhang, "", -44},
        {"a forged token", path, kZhang, "forged", -44},
    };
    for (const Case &c : cases) {
      httplib::Params form;
      // An empty cruid leaves the field out of the form, so the "no cruid" case tests a missing
      // field and not a blank one.
      if (!c.cruid.empty()) form.emplace("cruid", c.cruid);
      const QJsonObject got = post(c.path, form, c.token);
      EXPECT_EQ(got.value("Result").toInt(), c.result) << c.path << ": " << c.name;
      // A refusal must not carry a list next to its error code, or another member's circles could
      // leak out with it.
      if (c.result != 1) EXPECT_FALSE(got.value("Data").isArray()) << c.path << ": " << c.name;
    }
  }
}

TEST_F(CircleRoutesTest, CreatedJoinedAndPendingListsFollowTheRoles) {
  const QJsonArray created = post("API/GetMyCircle", {{"cruid", kZhang}}, zhangToken).value("Data").toArray();
  ASSERT_EQ(created.size(), 1);
  const QJsonObject circle = created.first().toObject();
  EXPECT_EQ(circle.value("ID").toInt(), 302);
  EXPECT_EQ(circle.value("qName").toString(), "北京创业交流");
  EXPECT_EQ(circle.value("y").toInt(), 1);
  // yl5 follows the number of posts: three in the seed circle, and two once the deletion test has
  // removed one.
  EXPECT_EQ(circle.value("yl5").toInt(), 3);
  EXPECT_EQ(circle.value("bq").toString(), "创业,交流,北京");
  EXPECT_EQ(circle.value("HeaderImg").toString(), "Upload/Circle/302.jpg");
  // The list gives a summary of each circle; its members and posts are held back.
  EXPECT_FALSE(circle.contains("members"));
  EXPECT_FALSE(circle.contains("posts"));
  EXPECT_TRUE(post("API/GetMyAddsCircle", {{"cruid", kZhang}}, zhangToken).value("Data").toArray().isEmpty());
  EXPECT_TRUE(post("API/GetMyCircle", {{"cruid", kLi}}, liToken).value("Data").toArray().isEmpty());

  // 李娜 waits to join 张伟's circle: his to review, not hers.
  const QJsonArray pending = post("API/GetJoinMyCircle", {{"cruid", kZhang}}, zhangToken).value("Data").toArray();
  ASSERT_EQ(pending.size(), 1);
  const QJsonObject request = pending.first().toObject();
  EXPECT_EQ(request.value("QZ_id").toInt(), 302);
  EXPECT_EQ(request.value("QZ_Name").toString(), "北京创业交流");
  EXPECT_EQ(request.value("cruid").toString(), kLi);
  // toString gives an empty string for a JSON number, so the state has to be sent as text.
  EXPECT_EQ(request.value("State").toString(), "1");
  EXPECT_EQ(request.value("QunID").toString(), "1445330000002");
  EXPECT_TRUE(post("API/GetJoinMyCircle", {{"cruid", kLi}}, liToken).value("Data").toArray().isEmpty());
}

TEST_F(CircleRoutesTest, PinnedPostsOfACircle) {
  // This member's request to join circle 302 is still pending, yet she is given its pinned posts.
  const QJsonObject pinned = post("API/GetMyCircleTopDataByID", {{"cruid", kLi}, {"mcid", "302"}}, liToken);
  ASSERT_EQ(pinned.value("Result").toInt(), 1);
  const QJsonArray data = pinned.value("Data").toArray();
  ASSERT_EQ(data.size(), 1);
  EXPECT_EQ(data.first().toObject().value("Title").toString(), "本群规则");
  EXPECT_EQ(data.first().toObject().value("yl4").toInt(), 1);
  EXPECT_EQ(post("API/GetMyCircleTopDataByID", {{"cruid", kLi}, {"mcid", "999"}}, liToken).value("Result").toInt(), 0);
  // The circle exists and the token is valid; only the cruid of another member turns the answer
  // into -44.
  EXPECT_EQ(post("API/GetMyCircleTopDataByID", {{"cruid", kZhang}, {"mcid", "302"}}, liToken).value("Result").toInt(),
            -44);
}

TEST_F(CircleRoutesTest, OnlyTheAuthorOrAManagerDeletesAPostAndItStaysDeleted) {
  ASSERT_EQ(feedIds(zhangToken), (QStringList{"3203", "3202", "3201"}));
  struct Case {
    const char *name;
    std::string id;
    std::string token;
    int result;
  };
  // The order of the rows matters. The refusals come first and must leave post 3202 in place for
  // its author, and the last row repeats his request to show that a deleted post is treated like
  // an unknown one.
  const Case cases[] = {
      {"a member of neither kind", "3203", liToken, 0},
      {"a post of a circle he is not in", "3024", zhangToken, 0},
      {"no token", "3203", "", -44},
      {"no id", "", zhangToken, 0},
      {"an unknown post", "99999", zhangToken, 0},
      {"the author", "3202", zhangToken, 1},
      {"the same post again", "3202", zhangToken, 0},
  };
  for (const Case &c : cases) {
    httplib::Params form;
    if (!c.id.empty()) form.emplace("ID", c.id);
    EXPECT_EQ(post("API/DeleteSincerityRing", form, c.token).value("Result").toInt(), c.result) << c.name;
  }
  // Only 3202 is gone; 3203, the target of two refused rows, is still there.
  EXPECT_EQ(feedIds(zhangToken), (QStringList{"3203", "3201"}));
  EXPECT_EQ(feedIds(zhangToken, "301").size(), 10);
  EXPECT_EQ(post("API/GetMyCircle", {{"cruid", kZhang}}, zhangToken).value("Data").toArray().first().toObject().value("yl5").toInt(),
            2);

  // A restart keeps the deletion.
  const QString data = state.path();
  // The old host is ended before a new one opens the same folder, so the two never work on its
  // files at once and the new one can only know what was saved.
  host.reset();
  QJsonArray members;
  members.append(QJsonObject{{"phone", "13800138001"}, {"password", "zhangwei123"},
                             {"record", QJsonObject{{"cruID", kZhang}, {"isOver", 1}}}});
  host = StandinSeed::start(fixtures, data, members);
  ASSERT_TRUE(host);
  // The member signs in again, so the check does not depend on a token from the earlier host.
  const std::string token = signIn("13800138001", "zhangwei123");
  EXPECT_EQ(feedIds(token), (QStringList{"3203", "3201"}));
}

TEST_F(CircleRoutesTest, CirclePicturesForKnownCirclesOnly) {
  const auto picture = client().Get(Standin::apiPrefix() + "Upload/Circle/302.jpg");
  // The result is empty when the connection fails, so it is checked before the status is read
  // through it.
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  const auto unknown = client().Get(Standin::apiPrefix() + "Upload/Circle/999.jpg");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

}  // namespace
