// The stand-in's shared circle pages: notices paged and deleted only by the
// creator or managers (kept over a restart), the album's posts with
// pictures (all or the member's own, "cruid" the session's), and the member
// statistics counted from the members' records.
#include "CircleKit.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"

namespace {

// Sends signed-in requests to the notice, album and statistics routes of an in-process host and
// compares the JSON answers. The host's store is the shared state: addLiWithPictures edits the
// circles document there directly, so a test that needs a second member or picture posts must call
// it before the requests that rely on them. In these checks "Result" is 1 for a served request, 0
// for a thing that is not found and -44 for a caller who may not do it.
class CircleSharedPagesRoutesTest : public SignedInRoutes {
 protected:
  // Keeps the order of the answer, so callers check sorting as well as content. An answer without
  // a "Data" array gives the same empty list as a page past the end.
  QList<int> noticeIds(const char *circle, const std::string &token, const char *page = "1") {
    QList<int> out;
    for (const QJsonValue &v : post("API/GetMyCircleNotices", {{"pageIndex", page}, {"id", circle}}, token)
                                   .value("Data")
                                   .toArray())
      out << v.toObject().value("ID").toInt();
    return out;
  }
  // 李娜 joins 302 as a plain member, with a picture post of her own beside 张伟's.
  void addLiWithPictures() {
    // Seeding has to come first: the edit below only changes a circle 302 that is already in the
    // document, and without one it would add nothing and report nothing.
    circlekit::ensureSeeded(host->store());
    host->store().update(circlekit::kDocument, [&](QJsonObject &doc) {
      QJsonArray list = doc.value("circles").toArray();
      for (qsizetype c = 0; c < list.size(); ++c) {
        QJsonObject circle = list.at(c).toObject();
        if (circle.value("ID").toInt() != 302) continue;
        QJsonArray members = circle.value("members").toArray();
        members.append(QJsonObject{{"cruid", kLi}, {"yl", 1}});
        // The Qt JSON getters return copies, so each level must be put back: members and posts
        // into the circle, the circle into the list, the list into the document.
        circle.insert("members", members);
        QJsonArray posts = circle.value("posts").toArray();
        posts.prepend(QJsonObject{{"ID", 9901}, {"fbz_ID", kLi}, {"Imgs", "Upload/a.jpg#10#10"}, {"createTime", "t1"}});
        // Prepended after 9901, this post ends up ahead of it, which is the order the album test
        // expects.
        posts.prepend(QJsonObject{{"ID", 9902}, {"fbz_ID", kZhang}, {"Imgs", "Upload/b.jpg#10#10,Upload/c.jpg#10#10"},
                                  {"createTime", "t2"}});
        circle.insert("posts", posts);
        list.replace(c, circle);
      }
      doc.insert("circles", list);
      return true;
    });
  }
};

TEST_F(CircleSharedPagesRoutesTest, NoticesArePagedForAnySignedInMember) {
  // addLiWithPictures has not run here, so 李娜 reads these notices without having been added to the
  // circle.
  EXPECT_EQ(noticeIds("302", liToken), (QList<int>{7002, 7001}));
  EXPECT_TRUE(noticeIds("302", liToken, "2").isEmpty());
  const QJsonObject pinned = post("/API/GetMyCircleNotices", {{"pageIndex", "1"}, {"id", "302"}}, liToken)
                                 .value("Data")
                                 .toArray()
                                 .at(1)
                                 .toObject();
  // Index 1 is notice 7001 by the order checked above; its "tType" of 2 does not lift it over the
  // later 7002.
  EXPECT_EQ(pinned.value("tType").toInt(), 2);
  EXPECT_EQ(pinned.value("Title").toString(), "圈子规则");
  EXPECT_EQ(post("API/GetMyCircleNotices", {{"pageIndex", "1"}, {"id", "302"}}, "").value("Result").toInt(), -44);
}

TEST_F(CircleSharedPagesRoutesTest, OnlyManagersDeleteNotices) {
  addLiWithPictures();
  EXPECT_EQ(post("/API/MyCircleNoticeDelete", {{"id", "7002"}}, liToken).value("Result").toInt(), -44)
      << "a plain member";
  EXPECT_EQ(post("/API/MyCircleNoticeDelete", {{"id", "7002"}}, "").value("Result").toInt(), -44);
  EXPECT_EQ(post("/API/MyCircleNoticeDelete", {{"id", "424242"}}, zhangToken).value("Result").toInt(), 0);
  // This answer of 1 also shows that the refused attempts above left 7002 in place; the repeat
  // then gets 0, like the id 424242.
  EXPECT_EQ(post("API/MyCircleNoticeDelete", {{"id", "7002"}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_EQ(post("API/MyCircleNoticeDelete", {{"id", "7002"}}, zhangToken).value("Result").toInt(), 0);
  EXPECT_EQ(noticeIds("302", zhangToken), QList<int>{7001});
  // The answer is -44 and not 0: the right to delete is judged by the circle the notice belongs
  // to, and managing 302 does not carry over.
  EXPECT_EQ(post("API/MyCircleNoticeDelete", {{"id", "7101"}}, zhangToken).value("Result").toInt(), -44)
      << "another circle's notice";
}

TEST_F(CircleSharedPagesRoutesTest, TheAlbumHoldsPostsWithPictures) {
  addLiWithPictures();
  // Returns the verdict together with the IDs, so that one comparison covers both and an empty
  // album cannot pass for a refusal.
  auto ids = [&](const char *type, const char *cruid, const std::string &token) {
    QList<int> out;
    const QJsonObject got =
        post("/API/GetMyCircleImages", {{"cruid", cruid}, {"type", type}, {"pageIndex", "1"}, {"qzid", "302"}}, token);
    for (const QJsonValue &v : got.value("Data").toArray()) out << v.toObject().value("ID").toInt();
    return std::make_pair(got.value("Result").toInt(), out);
  };
  // Type "2" gives the whole album and type "1" the caller's own posts. 9902 has two pictures but
  // is listed once, since the album counts posts.
  EXPECT_EQ(ids("2", kLi, liToken), std::make_pair(1, QList<int>{9902, 9901}));
  EXPECT_EQ(ids("1", kLi, liToken), std::make_pair(1, QList<int>{9901}));
  EXPECT_EQ(ids("1", kZhang, zhangToken), std::make_pair(1, QList<int>{9902}));
  // 李娜 may see the whole album, yet the request fails because "cruid" and the token name different
  // members.
  EXPECT_EQ(ids("2", kZhang, liToken).first, -44) << "another member's cruid";
}

TEST_F(CircleSharedPagesRoutesTest, StatisticsCountTheMembersRecords) {
  addLiWithPictures();
  const QJsonObject got = post("/API/GetMyCirclePeopleDetails", {{"mcid", "302"}}, liToken);
  ASSERT_EQ(got.value("Result").toInt(), 1);
  const QJsonObject data = got.value("Data").toObject();
  // The joined ids follow the order of the members array, where 李娜 was appended behind 张伟.
  EXPECT_EQ(data.value("peopleData").toString(), QStringLiteral("%1,%2").arg(kZhang, kLi));
  EXPECT_EQ(data.value("Count").toInt(), 2);
  EXPECT_EQ(data.value("people").toArray().size(), 2);
  EXPECT_EQ(data.value("people").toArray().first().toObject().value("cruid").toString(), kZhang);
  // A missing key gives an undefined value, for which isDouble is false, so this demands that each
  // count is present, even when it is zero.
  for (const char *key : {"Nan", "Nv", "o_h", "jlh", "blh", "qlh", "liulh", "wlh"})
    EXPECT_TRUE(data.value(key).isDouble()) << key;
  EXPECT_EQ(post("/API/GetMyCirclePeopleDetails", {{"mcid", "302"}}, "").value("Result").toInt(), -44);
  EXPECT_EQ(post("/API/GetMyCirclePeopleDetails", {{"mcid", "999"}}, liToken).value("Result").toInt(), 0);
}

}  // namespace
