// What the feed reads from a post record and sends for a list: the list
// parameters and title of every kind, the item model of a record, the
// counter line, row heights and the detail kind of a row tap.
#include <gtest/gtest.h>

#include "FeedFixture.h"
#include "JsonText.h"
#include "StatusPostItem.h"
#include "Value.h"
#include "WXViewController.h"

namespace {

using feedtest::kMe;

// The first fields after the name set up the screen; title, type, order, ids and friends are what
// it must then show and send.
struct PragmaCase {
  const char *name;
  int kind;
  QString cruid;
  QString buddynames;
  QString keyWord;
  QString title, type, order;
  QVariant ids, friends;  // invalid: not sent
};

class FeedPragmaTest : public FeedFixture, public ::testing::WithParamInterface<PragmaCase> {};

// The screen is never opened, so nothing is loaded and the test deletes it itself. The checks are
// all EXPECT, which lets a failing case still reach the delete.
TEST_P(FeedPragmaTest, BuildsTheParametersAndTitleOfEachKind) {
  const PragmaCase &c = GetParam();
  WXViewController *vc = WXViewController::initWithWXControllerType(c.kind, c.cruid);
  vc->setBuddynames(c.buddynames);
  // An empty keyword is not set at all, so those cases run on the screen's own default.
  if (!c.keyWord.isEmpty()) vc->setKeyWord(c.keyWord);
  const QVariantMap p = vc->getPragma();
  EXPECT_EQ(vc->title(), c.title);
  EXPECT_EQ(p.value("type").toString(), c.type);
  EXPECT_EQ(p.value("order").toString(), c.order);
  EXPECT_EQ(p.value("PageIndex").toString(), "1");
  EXPECT_EQ(p.value("cruid").toString(), kMe);
  // Presence is checked apart from the value, because a missing key and an empty value both read
  // as an empty text.
  EXPECT_EQ(p.contains("ids"), c.ids.isValid());
  if (c.ids.isValid()) EXPECT_EQ(p.value("ids").toString(), c.ids.toString());
  EXPECT_EQ(p.contains("Friends"), c.friends.isValid());
  if (c.friends.isValid()) EXPECT_EQ(p.value("Friends").toString(), c.friends.toString());
  // para() must hold the same parameters that getPragma() just returned.
  EXPECT_EQ(vc->para(), p);
  delete vc;
}

// Ids joined by commas, the member's own among them. 1002417 is an entry, so his page is asked for
// as a friend's: type 4 with the whole list as "ids". 100241 is no entry and gets type 5 with its
// own id there.
const QString kBuddies = QStringLiteral("100231,1002417,10025839");

// Kinds 1 and 5 decide by whose page it is: the member's own id gives type 6 and sends no
// "Friends", while a stranger's gives type 5 and sends his id both as "ids" and as "Friends".
INSTANTIATE_TEST_SUITE_P(
    Kinds, FeedPragmaTest,
    ::testing::Values(
        PragmaCase{"friends", 0, "", kBuddies, "", "好友动态", "2", "1", kBuddies, {}},
        PragmaCase{"own", 1, "100231", kBuddies, "", "我的动态", "6", "1", "100231", {}},
        PragmaCase{"friend", 1, "1002417", kBuddies, "", "Ta的动态", "4", "1", kBuddies, "1002417"},
        // "100241" is a prefix of a friend's id, not a friend.
        PragmaCase{"other", 1, "100241", kBuddies, "", "Ta的动态", "5", "1", "100241", "100241"},
        PragmaCase{"followedOwn", 5, "100231", kBuddies, "", "我的动态", "6", "1", "100231", {}},
        PragmaCase{"followedOther", 5, "100275", kBuddies, "", "Ta的动态", "5", "1", "100275", "100275"},
        PragmaCase{"circleTime", 2, "", "", "时间排序", "圈友动态", "1", "1", {}, {}},
        PragmaCase{"circleHeat", 2, "", "", "热度排序", "圈友动态", "1", "2", {}, {}},
        PragmaCase{"followed", 3, "", "", "我的关注", "我的关注", "3", "1", {}, {}},
        // Only the circle feed orders by heat.
        PragmaCase{"followedHeat", 3, "", "", "热度排序", "我的关注", "3", "1", {}, {}},
        PragmaCase{"search", 4, "100231", "", "", "圈友动态检索", "9", "1", {}, {}}),
    [](const ::testing::TestParamInfo<PragmaCase> &i) { return std::string(i.param.name); });

// A complete record; entries in `extra` replace the default under the same key, so a case names
// only what it changes.
QVariantMap record(const QVariantMap &extra = {}) {
  QVariantMap r{{"ID", 50001},          {"Content", "内容"},      {"Imgs", "a.jpg,b.jpg,"},
                {"HeadImg", "Upload/Head/7.jpg"}, {"fbz_ID", "1002417"}, {"fbz_Name", "李娜"},
                {"Time", "2026-12-13 09:10"}, {"yl0", "[]"},       {"yl9", "[]"},
                {"yl13", "[]"},         {"Despise", 0}};
  for (auto it = extra.begin(); it != extra.end(); ++it) r.insert(it.key(), it.value());
  return r;
}

// The text is cut at its commas and empty pieces are dropped, so a closing or doubled comma adds
// no picture. Null and missing values give an empty list.
TEST(StatusPostItemTest, PicturesKeepEveryNonEmptyEntry) {
  struct {
    QVariant imgs;
    QStringList want;
  } cases[] = {
      {"a.jpg,b.jpg,", {"a.jpg", "b.jpg"}},
      // Without the closing comma the last picture stays.
      {"a.jpg,b.jpg", {"a.jpg", "b.jpg"}},
      {"a.jpg,,b.jpg,", {"a.jpg", "b.jpg"}},
      {"", {}},
      {Value::null(), {}},
      {QVariant(), {}},
  };
  for (const auto &c : cases) EXPECT_EQ(StatusPostItem::pictures(c.imgs), c.want) << Value::str(c.imgs).toStdString();
}

TEST(StatusPostItemTest, RecordBecomesTheFeedModel) {
  const QString likers = R"([{"CRUID":"1","CRUName":"A"},{"CRUID":"2","CRUName":"B"},{"CRUID":"100231","CRUName":"C"}])";
  WFMessageBodyPtr m = StatusPostItem::messageBody(
      record({{"yl0", likers}, {"yl13", R"([{"CRUID":"100231"}])"}, {"Content", Value::null()}}), kMe, "http://h/");
  // The likers come out in reverse: A, B, C in the record become C, B, A on the row.
  EXPECT_EQ(m->posterFavour, (QStringList{"C", "B", "A"}));
  // The member's id stands in both lists: "yl0" makes the post liked by him, "yl13" disliked by
  // him.
  EXPECT_TRUE(m->isFavour);
  EXPECT_TRUE(m->isSteped);
  EXPECT_EQ(m->posterContent, "");
  EXPECT_EQ(m->posterPostImage, (QStringList{"a.jpg", "b.jpg"}));
  // The host text and the record's path are simply joined, so the host has to bring its closing
  // slash.
  EXPECT_EQ(m->posterImgstr, "http://h/Upload/Head/7.jpg");
  EXPECT_EQ(m->posterID, "1002417");
  EXPECT_EQ(m->posterName, "李娜");
  EXPECT_EQ(m->posterIntro, "2026-12-13 09:10");
  EXPECT_TRUE(m->posterReplies.isEmpty());
  EXPECT_EQ(m->showState, 0);

  // A null head picture gives the host alone.
  EXPECT_EQ(StatusPostItem::messageBody(record({{"HeadImg", Value::null()}}), kMe, "http://h/")->posterImgstr,
            "http://h/");
}

TEST(StatusPostItemTest, IdsCompareAsTextsAndBadListsAreEmpty) {
  // "007" is not "7": ids are never compared as numbers.
  WFMessageBodyPtr m = StatusPostItem::messageBody(
      record({{"yl0", R"([{"CRUID":"007","CRUName":"Z"}])"}, {"yl13", R"([{"CRUID":"007"}])"}}), "7", "");
  EXPECT_FALSE(m->isFavour);
  EXPECT_FALSE(m->isSteped);
  // The liker is still listed by name; only the match with the member fails.
  EXPECT_EQ(m->posterFavour, QStringList{"Z"});
  // Broken JSON, an object, null, a missing value and a bare number are no lists: each counts as
  // nobody, and the record still becomes a model.
  for (const QVariant &bad : {QVariant("[{"), QVariant("{\"CRUID\":\"7\"}"), Value::null(), QVariant(), QVariant("7")}) {
    WFMessageBodyPtr b = StatusPostItem::messageBody(record({{"yl0", bad}, {"yl13", bad}}), "7", "");
    EXPECT_TRUE(b->posterFavour.isEmpty());
    EXPECT_FALSE(b->isFavour);
    EXPECT_FALSE(b->isSteped);
  }
}

// Likes and comments are the lengths of "yl0" and "yl9". Dislikes depend on the screen: kinds 0
// and 2 hide 4 and show 5, the member's own page shows even 1, and another member's page hides
// even 9. A count sent as the text "5" works like the number.
TEST_F(FeedFixture, CounterLineShowsDislikesByKind) {
  const QString three = R"([{"CRUID":"1"},{"CRUID":"2"},{"CRUID":"3"}])";
  struct {
    int kind;
    QString cruid;
    QVariant despise;
    QString want;
  } cases[] = {
      {0, "", 4, "赞:3 | 评论:1"},
      {0, "", 5, "赞:3 | 评论:1 | 踩:5"},
      {2, "", "5", "赞:3 | 评论:1 | 踩:5"},
      {0, "", Value::null(), "赞:3 | 评论:1"},
      {1, "100231", 1, "赞:3 | 评论:1 | 踩:1"},
      {1, "100231", 0, "赞:3 | 评论:1"},
      {1, "1002417", 9, "赞:3 | 评论:1"},
  };
  for (const auto &c : cases) {
    // Kind and id are given when the screen is made, so every case needs a new one.
    WXViewController *vc = WXViewController::initWithWXControllerType(c.kind, c.cruid);
    EXPECT_EQ(vc->getZandPLNumberStr(record({{"yl0", three}, {"yl9", R"([{"ID":1}])"}, {"Despise", c.despise}})),
              c.want)
        << c.kind << " " << Value::str(c.despise).toStdString();
    delete vc;
  }
}

// The height is worked out from the layout record alone, so no screen or window is needed.
TEST(FeedRowHeightTest, AddsTheBlocksOfARow) {
  YMTextData empty;
  empty.islessLimit = true;
  EXPECT_EQ(WXViewController::rowHeight(empty), 150);
  YMTextData full;
  full.islessLimit = false;  // the fold button's room
  full.shuoshuoHeight = 92;
  full.unFoldShuoHeight = 138;
  full.showImageHeight = 160;
  full.favourHeight = 23;
  full.replyHeight = 10;
  // Folded is the default, so the text counts with its 92 and the row comes to 443.
  EXPECT_EQ(WXViewController::rowHeight(full), 10 + 70 + 160 + 20 + 30 + 92 + 30 + 23 + 8);
  full.foldOrNot = false;
  // Unfolding swaps only the text's part, 92 for 138: the row grows by 46 to 489 and keeps the
  // room of the fold button.
  EXPECT_EQ(WXViewController::rowHeight(full), 10 + 70 + 160 + 20 + 30 + 138 + 30 + 23 + 8);
}

}  // namespace
