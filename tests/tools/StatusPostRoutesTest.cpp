// The status-post list of the stand-in: which posts each kind of list holds
// for whom, by visibility and friendship, in time or heat order, a page at
// a time, for the session's member only; and the seed posts' pictures.
#include <QImage>

#include "SignedInRoutes.h"

namespace {

class StatusPostRoutesTest : public SignedInRoutes {
 public:
  QJsonObject postAs(const std::string &path, const httplib::Params &form, const std::string &token) {
    return post(path, form, token);
  }

 protected:
  QList<int> list(const std::string &token, const char *cruid, httplib::Params extra) {
    extra.emplace("cruid", cruid);
    if (!extra.count("PageIndex")) extra.emplace("PageIndex", "1");
    if (!extra.count("order")) extra.emplace("order", "1");
    const QJsonObject r = post("api/ViewData/GetSincerityRings_All", extra, token);
    EXPECT_EQ(r.value("Result").toInt(), 1) << QJsonDocument(r).toJson().toStdString();
    QList<int> ids;
    for (const QJsonValue &v : r.value("Data").toArray()) {
      const QJsonObject p = v.toObject();
      EXPECT_FALSE(p.contains("bf_CRUIDs"));
      EXPECT_FALSE(p.contains("bzk_CRUIDs"));
      ids << p.value("ID").toInt();
    }
    return ids;
  }
};

TEST_F(StatusPostRoutesTest, FriendsFeedHoldsWhatEachMemberMaySee) {
  // Zhang's own friends-only post and his friend Li's public ones; Li's
  // post for herself alone stays out.
  EXPECT_EQ(list(zhangToken, kZhang, {{"type", "2"}, {"ids", "100231,1002417"}}),
            (QList<int>{50001, 50004, 50009, 50011}));
  // Li names a member who is not her friend: his friends-only post stays out,
  // and so do his public ones (a friends' feed holds friends only).
  EXPECT_EQ(list(liToken, kLi, {{"type", "2"}, {"ids", "1002417,100264,100231"}}),
            (QList<int>{50001, 50004, 50006, 50009, 50011}));
}

TEST_F(StatusPostRoutesTest, OneMembersPostsFollowTheirVisibility) {
  EXPECT_EQ(list(zhangToken, kZhang, {{"type", "6"}, {"ids", kZhang}}), (QList<int>{50004, 50009}));
  // Li is Zhang's friend: she sees his friends-only post.
  EXPECT_EQ(list(liToken, kLi, {{"type", "4"}, {"ids", "1002417,100231"}, {"Friends", kZhang}}),
            (QList<int>{50004, 50009}));
  // Liu's friends-only post is not for Li, a stranger to him.
  EXPECT_EQ(list(liToken, kLi, {{"type", "5"}, {"ids", "100264"}, {"Friends", "100264"}}), QList<int>{50008});
  // The member detail page asks "5" with the member in "ids" alone, for a
  // stranger and for oneself.
  EXPECT_EQ(list(liToken, kLi, {{"type", "5"}, {"ids", "100264"}}), QList<int>{50008});
  EXPECT_EQ(list(zhangToken, kZhang, {{"type", "5"}, {"ids", kZhang}}), (QList<int>{50004, 50009}));
  // Li's own post for herself alone is hers only.
  EXPECT_EQ(list(zhangToken, kZhang, {{"type", "4"}, {"ids", "100231,1002417"}, {"Friends", kLi}}),
            (QList<int>{50001, 50011}));
}

TEST_F(StatusPostRoutesTest, CircleFeedOrdersSearchesAndPages) {
  const QList<int> byTime{50001, 50002, 50004, 50005, 50007, 50008, 50010, 50011, 50012};
  EXPECT_EQ(list(zhangToken, kZhang, {{"type", "1"}}), byTime);
  // Most likes first, time order among equals.
  EXPECT_EQ(list(zhangToken, kZhang, {{"type", "1"}, {"order", "2"}}),
            (QList<int>{50005, 50010, 50004, 50008, 50002, 50007, 50012, 50001, 50011}));
  EXPECT_TRUE(list(zhangToken, kZhang, {{"type", "1"}, {"PageIndex", "2"}}).isEmpty());
  EXPECT_EQ(list(zhangToken, kZhang, {{"type", "9"}, {"search", "装修"}}), QList<int>{50011});
  // Nobody followed yet.
  EXPECT_TRUE(list(zhangToken, kZhang, {{"type", "3"}}).isEmpty());
}

TEST_F(StatusPostRoutesTest, OnlyTheSessionsMemberAsks) {
  for (const auto &[token, cruid] : {std::pair{liToken, std::string(kZhang)}, std::pair{std::string(), std::string(kZhang)}}) {
    const QJsonObject r = post("api/ViewData/GetSincerityRings_All",
                               {{"cruid", cruid}, {"type", "2"}, {"ids", "100231"}, {"PageIndex", "1"}}, token);
    EXPECT_EQ(r.value("Result").toInt(), -44);
    EXPECT_TRUE(r.value("Data").isNull());
  }
  const QJsonObject bad = post("api/ViewData/GetSincerityRings_All", {{"cruid", kZhang}, {"type", "x"}}, zhangToken);
  EXPECT_EQ(bad.value("Result").toInt(), 0);
}

TEST_F(StatusPostRoutesTest, SeedPicturesComeInTwoSizes) {
  httplib::Client c = client();
  httplib::Result small = c.Get(Standin::apiPrefix() + "Upload/Moments/50002_0.jpg");
  httplib::Result large = c.Get(Standin::apiPrefix() + "Upload/Moments/50002_0_da.jpg");
  ASSERT_TRUE(small && large);
  EXPECT_EQ(small->status, 200);
  EXPECT_EQ(large->status, 200);
  QImage a, b;
  ASSERT_TRUE(a.loadFromData(QByteArray::fromStdString(small->body)));
  ASSERT_TRUE(b.loadFromData(QByteArray::fromStdString(large->body)));
  EXPECT_GT(b.width(), a.width());
  httplib::Result unknown = c.Get(Standin::apiPrefix() + "Upload/Moments/50002_7.jpg");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 404);
}

// The post of that id as the circle feed lists it to the member.
QJsonObject statusListed(StatusPostRoutesTest &t, const std::string &token, const char *cruid, int id) {
  const QJsonObject r = t.postAs("api/ViewData/GetSincerityRings_All",
                                 {{"cruid", cruid}, {"type", "1"}, {"PageIndex", "1"}, {"order", "1"}}, token);
  for (const QJsonValue &v : r.value("Data").toArray())
    if (v.toObject().value("ID").toInt() == id) return v.toObject();
  return {};
}

QStringList statusLikerIds(const QJsonObject &post) {
  QStringList out;
  for (const QJsonValue &v : QJsonDocument::fromJson(post.value("yl0").toString().toUtf8()).array())
    out << v.toObject().value("CRUID").toVariant().toString();
  return out;
}

TEST_F(StatusPostRoutesTest, LikesAreTheSessionMembersOwnAndCountOnce) {
  // 50001 (Li's, public) has no likes yet.
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(post("/API/AddSincerityRingZan", {{"srID", "50001"}, {"sState", "1"}, {"CRUID", kZhang}, {"CRUName", "假名"}},
                   zhangToken).value("Result").toInt(), 1);
  QJsonObject p = statusListed(*this, liToken, kLi, 50001);
  EXPECT_EQ(statusLikerIds(p), QStringList{kZhang});
  // The host's name for him, not the one sent.
  EXPECT_NE(p.value("yl0").toString().indexOf("张伟"), -1);
  // Nobody likes in another member's name.
  EXPECT_EQ(post("API/AddSincerityRingZan", {{"srID", "50001"}, {"CRUID", kLi}}, zhangToken).value("Result").toInt(), -44);
  EXPECT_EQ(post("API/AddSincerityRingZan", {{"srID", "99999"}, {"CRUID", kZhang}}, zhangToken).value("Result").toInt(), -300);
  // A friends-only post of a stranger cannot be reached either.
  EXPECT_EQ(post("API/AddSincerityRingZan", {{"srID", "50003"}, {"CRUID", kLi}}, liToken).value("Result").toInt(), -300);
  EXPECT_EQ(post("/API/DeleteSincerityRingZan", {{"id", "50001"}, {"cruid", kLi}}, zhangToken).value("Result").toInt(), -44);
  EXPECT_EQ(statusLikerIds(statusListed(*this, liToken, kLi, 50001)), QStringList{kZhang});
  EXPECT_EQ(post("/API/DeleteSincerityRingZan", {{"id", "50001"}, {"cruid", kZhang}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_TRUE(statusLikerIds(statusListed(*this, liToken, kLi, 50001)).isEmpty());
}

TEST_F(StatusPostRoutesTest, DislikesTakeTheLikeAndStopAtFiveADay) {
  EXPECT_EQ(post("API/AddSincerityRingZan", {{"srID", "50002"}, {"CRUID", kLi}}, liToken).value("Result").toInt(), 1);
  auto despise = [&](const char *id, const char *type) {
    return post("api/ViewData/DespiseAction", {{"srID", id}, {"cruid", kLi}, {"type", type}}, liToken).value("Result").toInt();
  };
  EXPECT_EQ(despise("50002", "1"), 1);
  QJsonObject p = statusListed(*this, liToken, kLi, 50002);
  EXPECT_EQ(p.value("Despise").toInt(), 6);
  EXPECT_FALSE(statusLikerIds(p).contains(kLi));
  EXPECT_NE(p.value("yl13").toString().indexOf(kLi), -1);
  EXPECT_EQ(despise("50002", "2"), 1);
  EXPECT_EQ(statusListed(*this, liToken, kLi, 50002).value("Despise").toInt(), 5);
  EXPECT_EQ(despise("99999", "1"), -404);
  // Five dislikes a day; a withdrawal does not give one back.
  for (const char *id : {"50002", "50005", "50007", "50008"}) EXPECT_EQ(despise(id, "1"), 1) << id;
  EXPECT_EQ(despise("50010", "1"), -25);
  EXPECT_EQ(statusListed(*this, liToken, kLi, 50010).value("yl13").toString().indexOf(kLi), -1);
  EXPECT_EQ(post("api/ViewData/DespiseAction", {{"srID", "50010"}, {"cruid", kLi}, {"type", "1"}}, zhangToken)
                .value("Result").toInt(), -44);
}

TEST_F(StatusPostRoutesTest, OnlyTheAuthorDeletesAStatusPost) {
  // 50004 is Zhang's.
  EXPECT_EQ(post("API/DeleteSincerityRing", {{"ID", "50004"}}, liToken).value("Result").toInt(), 0);
  EXPECT_FALSE(statusListed(*this, liToken, kLi, 50004).isEmpty());
  EXPECT_EQ(post("API/DeleteSincerityRing", {{"ID", "50004"}}, std::string()).value("Result").toInt(), -44);
  EXPECT_EQ(post("API/DeleteSincerityRing", {{"ID", "50004"}}, zhangToken).value("Result").toInt(), 1);
  EXPECT_TRUE(statusListed(*this, liToken, kLi, 50004).isEmpty());
  EXPECT_EQ(post("API/DeleteSincerityRing", {{"ID", "50004"}}, zhangToken).value("Result").toInt(), 0);
}

QJsonObject statusSingle(StatusPostRoutesTest &t, const std::string &token, const char *cruid, const char *id) {
  return t.postAs("api/ViewData/GetSincerityRings_All", {{"cruid", cruid}, {"type", "8"}, {"srID", id}}, token);
}

QJsonArray statusComments(StatusPostRoutesTest &t, const std::string &token, const char *cruid, const char *id) {
  const QJsonObject p = statusSingle(t, token, cruid, id).value("Data").toObject();
  return QJsonDocument::fromJson(p.value("yl9").toString().toUtf8()).array();
}

httplib::Params statusCommentForm(const char *post, const char *writer, const QString &text, const char *answers = "") {
  return {{"srID", post},         {"DiscussCRUID", writer},        {"DiscussCRUName", "假名"},
          {"byDiscussCRUID", ""}, {"byDiscussCRUName", "别人"},    {"DiscussType", *answers ? "2" : "1"},
          {"yl1", answers},       {"discussContent", text.toStdString()}, {"sState", "1"}};
}

TEST_F(StatusPostRoutesTest, OnePostAloneForWhoMaySeeIt) {
  for (const char *type : {"7", "8"}) {
    const QJsonObject r = post("api/ViewData/GetSincerityRings_All",
                               {{"cruid", kZhang}, {"type", type}, {"srID", "50001"}, {"ids", ",1002417,100231"}}, zhangToken);
    EXPECT_EQ(r.value("Result").toInt(), 1) << type;
    EXPECT_EQ(r.value("Data").toObject().value("ID").toInt(), 50001);
    EXPECT_FALSE(r.value("Data").toObject().contains("bf_CRUIDs"));
  }
  // Li's post for herself alone, and a post that is not there.
  for (const char *id : {"50006", "99999", ""})
    EXPECT_EQ(statusSingle(*this, zhangToken, kZhang, id).value("Result").toInt(), -404) << id;
  EXPECT_EQ(statusSingle(*this, liToken, kLi, "50006").value("Result").toInt(), 1);
  EXPECT_EQ(statusSingle(*this, liToken, kZhang, "50001").value("Result").toInt(), -44);
}

TEST_F(StatusPostRoutesTest, CommentsAndRepliesAreTheSessionMembersOwn) {
  const QJsonObject first = post("API/AddSincerityRing_discuss", statusCommentForm("50001", kZhang, "写得好"), zhangToken);
  ASSERT_EQ(first.value("Result").toInt(), 1);
  const QString firstId = first.value("Data").toVariant().toString();
  // Li answers it; the answered person is the host's record of the comment.
  const std::string answers = firstId.toStdString();
  ASSERT_EQ(post("API/AddSincerityRing_discuss", statusCommentForm("50001", kLi, "谢谢", answers.c_str()), liToken)
                .value("Result").toInt(), 1);
  const QJsonArray comments = statusComments(*this, liToken, kLi, "50001");
  ASSERT_EQ(comments.size(), 2);
  const QJsonObject c = comments.at(0).toObject(), r = comments.at(1).toObject();
  EXPECT_EQ(c.value("DiscussCRUID").toVariant().toString(), kZhang);
  EXPECT_NE(c.value("DiscussCRUName").toString(), "假名");
  EXPECT_TRUE(c.value("yl1").isNull());
  EXPECT_EQ(r.value("yl1").toVariant().toString(), firstId);
  EXPECT_EQ(r.value("byDiscussCRUID").toVariant().toString(), kZhang);
  EXPECT_EQ(r.value("byDiscussCRUName").toString(), c.value("DiscussCRUName").toString());
  EXPECT_NE(r.value("ID").toVariant().toString(), firstId);

  struct Case {
    httplib::Params form;
    std::string token;
    int result;
    const char *message;  // what the page shows the member; nullptr: not checked here
  };
  const char *gone = "该动态已被删除或不再对你可见";
  const QList<Case> refused{
      {statusCommentForm("50001", kLi, "冒名"), zhangToken, -44, nullptr},  // another member's name
      {statusCommentForm("50006", kZhang, "看不到"), zhangToken, -404, gone},  // a post he may not see
      {statusCommentForm("99999", kZhang, "没有"), zhangToken, -300, gone},    // no such post, status or circle
      {statusCommentForm("50001", kZhang, "   "), zhangToken, 0, "评论内容不能为空"},
      {statusCommentForm("50001", kZhang, QString(121, QChar(u'字'))), zhangToken, 0, "评论不能超过120字"},
      {statusCommentForm("50001", kZhang, "回复", "424242"), zhangToken, -404, "回复的评论已删除"},
  };
  for (const Case &k : refused) {
    const QJsonObject answer = post("API/AddSincerityRing_discuss", k.form, k.token);
    EXPECT_EQ(answer.value("Result").toInt(), k.result);
    if (k.message) EXPECT_EQ(answer.value("Message").toString(), QString::fromUtf8(k.message));
  }
  EXPECT_EQ(post("API/AddSincerityRing_discuss", statusCommentForm("50001", kZhang, QString(120, QChar(u'字'))), zhangToken)
                .value("Result").toInt(), 1);
  EXPECT_EQ(statusComments(*this, zhangToken, kZhang, "50001").size(), 3);
}

TEST_F(StatusPostRoutesTest, CommentsGoByTheirWriterOrThePostsAuthor) {
  const auto add = [&](const char *writer, const std::string &token) {
    return post("API/AddSincerityRing_discuss", statusCommentForm("50001", writer, "评论"), token).value("Data").toVariant().toString().toStdString();
  };
  const std::string zhangs = add(kZhang, zhangToken), zhangs2 = add(kZhang, zhangToken), lis = add(kLi, liToken);
  // Zhang may not delete Li's comment on Li's post; no token, nothing.
  EXPECT_EQ(post("API/DeleteSincerityRing_discuss", {{"id", lis}}, zhangToken).value("Result").toInt(), 0);
  EXPECT_EQ(post("API/DeleteSincerityRing_discuss", {{"id", zhangs}}, "").value("Result").toInt(), -44);
  EXPECT_EQ(post("API/DeleteSincerityRing_discuss", {{"id", zhangs}}, zhangToken).value("Result").toInt(), 1);
  // The author deletes any comment on her post.
  EXPECT_EQ(post("API/DeleteSincerityRing_discuss", {{"id", zhangs2}}, liToken).value("Result").toInt(), 1);
  // Gone: the path is shared with circle posts, which answer 0 for a comment in neither store.
  EXPECT_EQ(post("API/DeleteSincerityRing_discuss", {{"id", zhangs2}}, liToken).value("Result").toInt(), 0);
  const QJsonArray left = statusComments(*this, liToken, kLi, "50001");
  ASSERT_EQ(left.size(), 1);
  EXPECT_EQ(left.at(0).toObject().value("ID").toVariant().toString().toStdString(), lis);
}

}  // namespace
