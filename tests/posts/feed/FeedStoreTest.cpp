// What a long feed holds: full layouts and item models only for the rows
// last shown, while what the member changed on a row (unfolded text, a
// comment) and every row's height survive the row being let go.
#include "FeedFixture.h"
#include "StatusPostFeedStore.h"
#include "WXViewController.h"

namespace {

using feedtest::envelope;

const QString kStoreListPath = QStringLiteral("/api/ViewData/GetSincerityRings_All");

std::string storeFeedPage(int posts) {
  QJsonArray data;
  for (int id = posts; id >= 1; --id) {
    // Every third post long enough to fold.
    const QString text = id % 3 ? QStringLiteral("动态%1").arg(id) : QStringLiteral("很长的动态文字。").repeated(40);
    data.append(QJsonObject{{"ID", id},        {"Content", text},  {"Imgs", id % 2 ? "a.jpg,b.jpg," : ""},
                            {"fbz_ID", "1002417"}, {"fbz_Name", "李娜"}, {"Time", "2026-12-13 09:10"},
                            {"qxState", 1},     {"yl0", "[]"},     {"yl9", "[]"},
                            {"yl13", "[]"},     {"Despise", 0},    {"HeadImg", QJsonValue::Null}});
  }
  return envelope(1, data);
}

class FeedStoreTest : public FeedFixture {};

TEST_F(FeedStoreTest, ALongFeedKeepsLayoutsOnlyNearTheScreenAndLosesNoChange) {
  constexpr int kPosts = 150;
  host.on(kStoreListPath, {.body = storeFeedPage(kPosts)});
  WXViewController *vc = open(WXViewController::initWithWXControllerType(WXViewController::kCircleFriendsFeed, ""));
  ASSERT_TRUE(waitFor(kStoreListPath, 1));
  ASSERT_EQ(vc->postCount(), kPosts);
  ui::TableView *table = vc->mainTable();
  ASSERT_TRUE(table);

  // Row 0 (post 150, a long one) unfolded by its button; a comment on row 1.
  ASSERT_FALSE(vc->tableDataSource().at(0).islessLimit);
  YMTextData unfolded = vc->tableDataSource().at(0);
  unfolded.foldOrNot = false;
  vc->changeFoldState(unfolded, 0);
  vc->YMReplyInputWithReply(QStringLiteral("写得好"), 1);
  settle();
  QList<double> heights;
  for (int row = 0; row < kPosts; ++row) heights << vc->heightForRowAtIndexPath(table, ui::IndexPath{0, row});

  // Through the whole feed and back to the top.
  for (int y = 0; y < table->contentHeight(); y += 200) {
    table->setContentOffset(QPoint(0, y));
    settle();
  }
  table->setContentOffset(QPoint(0, 0));
  settle();

  EXPECT_LE(vc->tableDataSource().keptLayouts(), StatusPostLayouts::kKeptLayouts);
  EXPECT_LE(vc->contentDataSource().heldModels(), StatusPostLayouts::kKeptLayouts + 2);
  for (int row = 0; row < kPosts; ++row)
    EXPECT_DOUBLE_EQ(vc->heightForRowAtIndexPath(table, ui::IndexPath{0, row}), heights.at(row)) << row;
  EXPECT_FALSE(vc->tableDataSource().at(0).foldOrNot);
  ASSERT_EQ(vc->tableDataSource().at(1).messageBody()->posterReplies.size(), 1);
  EXPECT_EQ(vc->tableDataSource().at(1).messageBody()->posterReplies.at(0).replyInfo, "写得好");
  // A record reads back as the host sent it.
  const QVariantMap last = vc->records().at(kPosts - 1).toMap();
  EXPECT_EQ(last.value("ID").toInt(), 1);
  EXPECT_EQ(last.value("Content").toString(), "动态1");
  EXPECT_EQ(last.value("Imgs").toString(), "a.jpg,b.jpg,");
  EXPECT_EQ(vc->records().rowOfId(QStringLiteral("148")), 2);
}

// The records list on its own: a changed record replaces the held text, a
// removed row takes its id with it, and a null stays null.
TEST(StatusPostRecordsTest, RecordsReadBackAsSetAndIdsFollowTheRows) {
  StatusPostRecords records;
  records = QVariantList{QVariantMap{{"ID", 1}, {"Content", "一"}}, QVariantMap{{"ID", "007"}, {"Content", QVariant::fromValue(nullptr)}}};
  records.append({QVariantMap{{"ID", 3}, {"yl0", "[]"}}});
  records[0] = QVariantMap{{"ID", 1}, {"Content", "改过"}};
  EXPECT_EQ(records.at(0).toMap().value("Content").toString(), "改过");
  EXPECT_EQ(records.idAt(1), "007");
  EXPECT_EQ(records.rowOfId("7"), -1);
  EXPECT_TRUE(records.at(1).toMap().contains("Content"));
  EXPECT_TRUE(records.value(5).isNull());
  records.removeAt(0);
  EXPECT_EQ(records.size(), 2);
  EXPECT_EQ(records.rowOfId("3"), 1);
  EXPECT_EQ(records.toList().at(1).toMap().value("yl0").toString(), "[]");
}

}  // namespace
