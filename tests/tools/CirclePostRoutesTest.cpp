// The stand-in's routes of one circle post for the member of the session
// token: the post with the asker's like and its first floors, further floor
// pages, one like a member, comments and replies placed where they answer,
// deleting by the writer or the post's author, pinning by managers only,
// the feed's counts following, and all of it surviving a restart.
#include "CircleKit.h"
#include "SignedInRoutes.h"
#include "StandinSeed.h"

namespace {

// Tests the life of single circle posts: opening, liking, commenting, deleting comments and
// pinning. SetUp makes both test members part of every circle, so that refusals of writes come
// from the rule under test and not from missing membership. Writes go through comment or small
// lambdas in the tests; results are read back through detail, which shows one post, and feedEntry,
// which shows the counts in the circle's list. Since opening a post raises its view count, the
// number of detail calls matters wherever Count is checked. Counts of likes and comments are
// compared with a value read beforehand, not with fixed numbers.
class CirclePostRoutesTest : public SignedInRoutes {
 protected:
  // Writes need membership: 张伟 and 李娜 are in both circles.
  void SetUp() override {
    // The base must be set up first, as the lines below already use its host.
    SignedInRoutes::SetUp();
    circlekit::ensureSeeded(host->store());
    host->store().update("circles", [](QJsonObject &doc) {
      QJsonArray list = doc.value("circles").toArray();
      for (qsizetype i = 0; i < list.size(); ++i) {
        // Qt hands out copies of nested JSON, so the members have to be written back into the
        // circle, the circle into the list and the list into the document; leaving out one step
        // would lose the change.
        QJsonObject c = list.at(i).toObject();
        QJsonArray members = c.value("members").toArray();
        // Role 0 means not in the circle. Adding only then keeps a creator's or manager's entry as
        // it is and avoids a second entry with role 1.
        for (const char *id : {kZhang, kLi})
          if (circlekit::roleOf(c, id) == 0) members.append(QJsonObject{{"cruid", id}, {"yl", 1}});
        c.insert("members", members);
        list.replace(i, c);
      }
      doc.insert("circles", list);
      return true;
    });
  }
  // Each successful call is also a view: it adds one to the post's Count, and the reply already
  // includes it.
  QJsonObject detail(const char *id, const std::string &token, const char *cruid) {
    return post("API/GetSincerityRingByID", {{"id", id}, {"cruid", cruid}}, token);
  }

  // The post's entry in its circle's feed (302 holds 张伟's posts).
  QJsonObject feedEntry(const std::string &token, const char *circle, int postId) {
    // Looks at three pages at most. A post not found there comes back as an empty object whose
    // counts read as 0, so a wrong circle shows up only as a failed comparison.
    for (const char *page : {"1", "2", "3"}) {
      const QJsonObject reply = post("API/GetMyCircleTitles", {{"id", circle}, {"pageIndex", page}}, token);
      for (const QJsonValue &v : reply.value("Data").toArray())
        if (v.toObject().value("ID").toInt() == postId) return v.toObject();
    }
    return {};
  }

  // Type "1" opens a new floor and "2" answers the comment whose ID is in yl1. The fields for the
  // answered member go out empty, so the host has to work them out from the answered comment. The
  // new comment's ID comes back in Tag.
  QJsonObject comment(const std::string &token, const char *me, const char *post, const char *type,
                      const char *yl1, const char *text = "好帖") {
    // The parameter named post hides the method of that name, hence the this.
    return this->post("API/AddSincerityRing_discuss",
                      {{"srId", post},
                       {"byDiscussCRUID", ""},
                       {"byDiscussCRUName", ""},
                       {"DiscussCRUID", me},
                       {"DiscussCRUName", "我"},
                       {"DiscussType", type},
                       {"yl1", yl1},
                       {"discussContent", text},
                       {"sState", "1"}},
                      token);
  }

  static QStringList idsOf(const QJsonArray &comments) {
    QStringList out;
    for (const QJsonValue &v : comments) out << v.toObject().value("ID").toVariant().toString();
    return out;
  }
};

TEST_F(CirclePostRoutesTest, ThePostCountsViewsAndCarriesItsFirstFloors) {
  const QJsonObject first = detail("3023", zhangToken, kZhang);
  ASSERT_EQ(first.value("Result").toInt(), 1);
  const QJsonObject post = first.value("Data").toObject();
  EXPECT_EQ(post.value("Count").toInt(), 1);
  EXPECT_EQ(post.value("yl3").toString(), "诚信圈·北京");
  // An unpinned post must carry yl4 as an explicit null: isNull() is false for a key that is
  // absent, and false for 0 as well.
  EXPECT_TRUE(post.value("yl4").isNull());
  EXPECT_FALSE(post.value("IsCurrentZan").toBool());
  EXPECT_EQ(post.value("fbz_ID").toString(), "100264");
  // These are keys of the stored record and must not leak into the reply, which gives their
  // content in other fields.
  for (const char *kept : {"likes", "floors", "views", "pinned"}) EXPECT_FALSE(post.contains(kept)) << kept;
  const QJsonArray floors = post.value("discuss").toArray();
  ASSERT_EQ(floors.size(), 2);
  EXPECT_EQ(idsOf(floors.first().toObject().value("zipl").toArray()), (QStringList{"800003", "800004", "800005"}));
  // Another member's view adds to the same counter, 1 and then 2; views are not kept for each
  // asker.
  EXPECT_EQ(detail("3023", liToken, kLi).value("Data").toObject().value("Count").toInt(), 2);

  // A pinned post says so.
  EXPECT_EQ(detail("3201", zhangToken, kZhang).value("Data").toObject().value("yl4").toInt(), 1);

  // -300 means that the post does not exist, as distinct from the -44 of an id that is not the
  // session's.
  EXPECT_EQ(detail("999999", zhangToken, kZhang).value("Result").toInt(), -300);
  EXPECT_EQ(detail("3023", zhangToken, kLi).value("Result").toInt(), -44);
  EXPECT_EQ(detail("3023", "", kZhang).value("Result").toInt(), -44);
}

TEST_F(CirclePostRoutesTest, FloorPagesFollowTheFirstAtBothSpellings) {
  // With the seed's two floors this makes 13: ten on page 1, three on page 2 and none on page 3.
  for (int i = 0; i < 11; ++i)
    ASSERT_EQ(comment(zhangToken, kZhang, "3023", "1", "", "楼").value("Result").toInt(), 1);
  for (const std::string path : {"API/GetSincerityRingByID_GetPages", "/API/GetSincerityRingByID_GetPages"}) {
    auto page = [&](const char *index) {
      return post(path, {{"id", "3023"}, {"cruid", kZhang}, {"pageIndex", index}}, zhangToken);
    };
    EXPECT_EQ(page("1").value("Data").toObject().value("discuss").toArray().size(), 10) << path;
    const QJsonArray second = page("2").value("Data").toObject().value("discuss").toArray();
    EXPECT_EQ(second.size(), 3) << path;
    // A page past the end is a success with an empty list, while an index of 0 or one that is no
    // number is refused with 0.
    EXPECT_EQ(page("3").value("Result").toInt(), 1) << path;
    EXPECT_TRUE(page("3").value("Data").toObject().value("discuss").toArray().isEmpty()) << path;
    EXPECT_EQ(page("0").value("Result").toInt(), 0) << path;
    EXPECT_EQ(page("x").value("Result").toInt(), 0) << path;
  }
  EXPECT_EQ(post("API/GetSincerityRingByID_GetPages", {{"id", "3023"}, {"cruid", kLi}, {"pageIndex", "1"}},
                 zhangToken)
                .value("Result")
                .toInt(),
            -44);
}

TEST_F(CirclePostRoutesTest, OneLikeAMemberAndTheFeedCountFollows) {
  // Read before any like, so the later checks hold whatever count the seed gives the post.
  const int zan = feedEntry(zhangToken, "302", 3202).value("zan").toInt();
  auto like = [&](const std::string &token, const char *me) {
    return post("/API/AddSincerityRingZan", {{"srID", "3202"}, {"sState", "1"}, {"CRUID", me}, {"CRUName", "我"}},
                token)
        .value("Result")
        .toInt();
  };
  auto unlike = [&](const std::string &token, const char *me) {
    return post("/API/DeleteSincerityRingZan", {{"id", "3202"}, {"cruid", me}}, token).value("Result").toInt();
  };
  EXPECT_EQ(like(zhangToken, kZhang), 1);
  EXPECT_EQ(like(zhangToken, kZhang), 0);  // once a member
  EXPECT_EQ(like(liToken, kLi), 1);
  EXPECT_EQ(like(zhangToken, kLi), -44);
  // Four calls but two likes: the repeated one and the one under another's id left the count
  // alone.
  EXPECT_EQ(feedEntry(zhangToken, "302", 3202).value("zan").toInt(), zan + 2);
  EXPECT_TRUE(detail("3202", zhangToken, kZhang).value("Data").toObject().value("IsCurrentZan").toBool());

  EXPECT_EQ(unlike(zhangToken, kZhang), 1);
  EXPECT_EQ(unlike(zhangToken, kZhang), 0);
  EXPECT_EQ(unlike(liToken, kZhang), -44);
  // Only 张伟's like was taken back. His second try and the try made for him from 李娜's session
  // changed nothing, so hers remains.
  EXPECT_EQ(feedEntry(zhangToken, "302", 3202).value("zan").toInt(), zan + 1);
  EXPECT_FALSE(detail("3202", zhangToken, kZhang).value("Data").toObject().value("IsCurrentZan").toBool());
  // IsCurrentZan belongs to the asker: it is false for him and true for her on the same post.
  EXPECT_TRUE(detail("3202", liToken, kLi).value("Data").toObject().value("IsCurrentZan").toBool());
  EXPECT_EQ(post("/API/AddSincerityRingZan", {{"srID", "999999"}, {"sState", "1"}, {"CRUID", kZhang}}, zhangToken)
                .value("Result")
                .toInt(),
            -300);
}

TEST_F(CirclePostRoutesTest, CommentsAndRepliesLandWhereTheyAnswer) {
  const int pl = feedEntry(zhangToken, "301", 3023).value("pl").toInt();
  const QJsonObject floor = comment(zhangToken, kZhang, "3023", "1", "", "新楼");
  ASSERT_EQ(floor.value("Result").toInt(), 1);
  const QString floorId = floor.value("Tag").toString();
  ASSERT_FALSE(floorId.isEmpty());
  // The three replies below cover three targets: a seeded floor, a reply under that floor, and the
  // floor just made.
  const QString toFloor = comment(liToken, kLi, "3023", "2", "800001").value("Tag").toString();
  const QString toReply = comment(liToken, kLi, "3023", "2", "800003").value("Tag").toString();
  const QString toNew = comment(liToken, kLi, "3023", "2", floorId.toUtf8().constData()).value("Tag").toString();

  const QJsonArray floors = detail("3023", zhangToken, kZhang).value("Data").toObject().value("discuss").toArray();
  // Two seeded floors and the new one. Replies are nested in zipl and do not count as floors.
  ASSERT_EQ(floors.size(), 3);
  const QJsonObject last = floors.last().toObject();
  EXPECT_EQ(last.value("ID").toVariant().toString(), floorId);
  EXPECT_EQ(last.value("DiscussCRUID").toString(), kZhang);
  EXPECT_EQ(last.value("byDiscussCRUID").toString(), "100264");  // the post's author
  EXPECT_EQ(idsOf(last.value("zipl").toArray()), QStringList{toNew});
  const QJsonArray replies = floors.first().toObject().value("zipl").toArray();
  // An answer to a reply goes right behind it, so toReply follows 800003. An answer to the floor
  // itself goes to the end, so toFloor stands last although it was written first.
  EXPECT_EQ(idsOf(replies), (QStringList{"800003", toReply, "800004", "800005", toFloor}));
  // The answered member comes from the answered comment.
  EXPECT_EQ(replies.at(1).toObject().value("byDiscussCRUID").toString(), "100264");
  EXPECT_EQ(replies.at(4).toObject().value("byDiscussCRUName").toString(), "陈静");
  // One floor and three replies make four; the feed's pl counts both kinds.
  EXPECT_EQ(feedEntry(zhangToken, "301", 3023).value("pl").toInt(), pl + 4);

  // Wrong identity gives -44, and a form that cannot be used gives 0. Each row spoils one thing,
  // so the result can be traced to it.
  const struct {
    const char *name;
    std::string token;
    const char *me, *type, *yl1, *text;
    int result;
  } refused[] = {
      {"another member", zhangToken, kLi, "1", "", "x", -44},
      {"no token", "", kZhang, "1", "", "x", -44},
      {"a reply to nothing", zhangToken, kZhang, "2", "123456", "x", 0},
      {"a reply without a target", zhangToken, kZhang, "2", "", "x", 0},
      {"no text", zhangToken, kZhang, "1", "", "", 0},
      {"an unknown type", zhangToken, kZhang, "3", "", "x", 0},
  };
  for (const auto &c : refused)
    EXPECT_EQ(comment(c.token, c.me, "3023", c.type, c.yl1, c.text).value("Result").toInt(), c.result) << c.name;
  EXPECT_EQ(comment(zhangToken, kZhang, "999999", "1", "").value("Result").toInt(), -300);
  // The same value as before the refused rows, so none of them stored a comment or moved the
  // count.
  EXPECT_EQ(feedEntry(zhangToken, "301", 3023).value("pl").toInt(), pl + 4);
}

// A long comment is beyond the HTTP library's own 8 KB form limit; at the
// comment limit it is kept and read back whole.
TEST_F(CirclePostRoutesTest, ALongCommentArrivesAndReadsBackWhole) {
  QString text;
  // The code points run from 0x4E00 to at most 0x4E00 + 19999, or 0x9C1F, so each is one QChar and
  // three bytes in UTF-8. The step of 37 shares no factor with 20000, so no character comes back
  // within 20000 places, and a cut or shifted text cannot compare equal.
  for (int i = 0; i < circlekit::kMaxComment; ++i) text.append(QChar(0x4E00 + (i * 37) % 20000));
  const QByteArray utf8 = text.toUtf8();
  const QJsonObject added = comment(zhangToken, kZhang, "3023", "1", "", utf8.constData());
  ASSERT_EQ(added.value("Result").toInt(), 1);
  const QJsonArray floors = detail("3023", liToken, kLi).value("Data").toObject().value("discuss").toArray();
  // last() needs a non-empty array, so an empty one has to end the test here.
  ASSERT_FALSE(floors.isEmpty());
  EXPECT_EQ(floors.last().toObject().value("ID").toVariant().toString(), added.value("Tag").toString());
  EXPECT_EQ(floors.last().toObject().value("discussContent").toString(), text);
}

TEST_F(CirclePostRoutesTest, CommentsGoAtTheirWritersOrTheAuthorsHandsOnly) {
  // 3202 is 张伟's post; 李娜 writes a floor with a reply of 张伟's under it.
  const QString liFloor = comment(liToken, kLi, "3202", "1", "").value("Tag").toString();
  const QString zhangReply = comment(zhangToken, kZhang, "3202", "2", liFloor.toUtf8().constData()).value("Tag").toString();
  const QString liReply = comment(liToken, kLi, "3202", "2", liFloor.toUtf8().constData()).value("Tag").toString();
  // Taken after the three comments above, so it includes the floor and both replies; the later
  // checks count down from it.
  const int pl = feedEntry(zhangToken, "302", 3202).value("pl").toInt();
  auto remove = [&](const std::string &token, const QString &id, const char *path = "/API/DeleteSincerityRing_discuss") {
    return post(path, {{"id", id.toStdString()}}, token).value("Result").toInt();
  };
  // 0 and not -44: her session is valid, but she neither wrote this reply nor the post it stands
  // under.
  EXPECT_EQ(remove(liToken, zhangReply), 0);  // not hers
  EXPECT_EQ(remove("", zhangReply), -44);
  EXPECT_EQ(remove(liToken, liReply, "API/DeleteSincerityRing_discuss"), 1);  // her own
  EXPECT_EQ(remove(liToken, liReply), 0);                                     // gone already
  EXPECT_EQ(feedEntry(zhangToken, "302", 3202).value("pl").toInt(), pl - 1);
  // The author takes her floor, with the reply under it.
  EXPECT_EQ(remove(zhangToken, liFloor), 1);
  // Her reply made it pl - 1; the floor and 张伟's reply beneath it are two more, which gives pl -
  // 3.
  EXPECT_EQ(feedEntry(zhangToken, "302", 3202).value("pl").toInt(), pl - 3);
  EXPECT_TRUE(detail("3202", zhangToken, kZhang).value("Data").toObject().value("discuss").toArray().isEmpty());
}

// A comment on a circle post deleted meanwhile is told in the circles' own
// words, not in the status posts' with whom the path is shared.
TEST_F(CirclePostRoutesTest, ACommentOnADeletedPostIsToldThePostIsGone) {
  ASSERT_EQ(post("API/DeleteSincerityRing", {{"ID", "3202"}}, zhangToken).value("Result").toInt(), 1);
  for (const char *type : {"1", "2"}) {
    // 800001 was a floor of post 3023 in the tests above, so it is no valid target on 3202. The
    // answer must still be -300, which means that the missing post is noticed before the target is
    // looked at.
    const QJsonObject answer = comment(liToken, kLi, "3202", type, type[0] == '1' ? "" : "800001");
    EXPECT_EQ(answer.value("Result").toInt(), -300) << type;
    EXPECT_EQ(answer.value("Message").toString(), "帖子已被删除") << type;
  }
  // A circle's form that also names the post the status posts' way stays a
  // circle comment: it used to fall through to "该动态已被删除或不再对你可见".
  const QJsonObject both = post("API/AddSincerityRing_discuss",
                                {{"srId", "3202"}, {"srID", "3202"}, {"DiscussCRUID", kLi}, {"DiscussType", "1"},
                                 {"yl1", ""}, {"discussContent", "还在吗"}, {"sState", "1"}},
                                liToken);
  EXPECT_EQ(both.value("Result").toInt(), -300);
  EXPECT_EQ(both.value("Message").toString(), "帖子已被删除");
}

TEST_F(CirclePostRoutesTest, OnlyManagersPinAndThePinToggles) {
  auto pin = [&](const std::string &token, const char *circle, const char *postId) {
    return post("/API/SettingsMyCircleTop", {{"mcid", circle}, {"srID", postId}}, token).value("Result").toInt();
  };
  // SetUp made her a plain member of 302, which is enough to comment but not to pin.
  EXPECT_EQ(pin(liToken, "302", "3203"), 0);  // not a manager
  EXPECT_EQ(pin(zhangToken, "301", "3203"), 0);  // not that circle's post
  EXPECT_EQ(pin("", "302", "3203"), -44);
  EXPECT_EQ(pin(zhangToken, "302", "3203"), 1);
  EXPECT_EQ(detail("3203", zhangToken, kZhang).value("Data").toObject().value("yl4").toInt(), 1);
  const QJsonArray pinned =
      post("API/GetMyCircleTopDataByID", {{"cruid", kZhang}, {"mcid", "302"}}, zhangToken).value("Data").toArray();
  // One post pinned by the seed and 3203; pinning a second does not push out the first.
  EXPECT_EQ(pinned.size(), 2);
  // The same call takes the pin off again and also answers 1, so only the post itself tells which
  // way it went.
  EXPECT_EQ(pin(zhangToken, "302", "3203"), 1);
  EXPECT_TRUE(detail("3203", zhangToken, kZhang).value("Data").toObject().value("yl4").isNull());
}

TEST_F(CirclePostRoutesTest, LikesViewsFloorsAndPinsSurviveARestart) {
  // The answers of these writes are not looked at here; the checks after the restart fail if one
  // of them did not take.
  post("/API/AddSincerityRingZan", {{"srID", "3202"}, {"sState", "1"}, {"CRUID", kZhang}, {"CRUName", "张伟"}},
       zhangToken);
  const QString floorId = comment(zhangToken, kZhang, "3202", "1", "").value("Tag").toString();
  post("/API/SettingsMyCircleTop", {{"mcid", "302"}, {"srID", "3202"}}, zhangToken);
  // One view before the restart. The detail call after it is the second, which is why Count is
  // expected to be 2.
  detail("3202", zhangToken, kZhang);

  const QString data = state.path();
  host.reset();
  QJsonArray members;
  // The account is given again so that 张伟 can sign in; the like, floor, pin and view are not part
  // of it and have to come from the data directory.
  members.append(QJsonObject{{"phone", "13800138001"}, {"password", "zhangwei123"},
                             {"record", QJsonObject{{"cruID", kZhang}, {"isOver", 1}}}});
  host = StandinSeed::start(fixtures, data, members);
  ASSERT_TRUE(host);
  const std::string token = signIn("13800138001", "zhangwei123");
  const QJsonObject post = detail("3202", token, kZhang).value("Data").toObject();
  EXPECT_TRUE(post.value("IsCurrentZan").toBool());
  EXPECT_EQ(post.value("Count").toInt(), 2);
  EXPECT_EQ(post.value("yl4").toInt(), 1);
  // The whole list is compared, so the floor must come back once, under its old ID.
  EXPECT_EQ(idsOf(post.value("discuss").toArray()), QStringList{floorId});
  // New comments keep counting from where they stood.
  EXPECT_NE(comment(token, kZhang, "3202", "1", "").value("Tag").toString(), floorId);
}

}  // namespace
