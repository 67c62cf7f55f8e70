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

// A row near the screen reads its record's text once, however often its
// model, cell and actions ask for it; a changed or removed row is read anew.
TEST(StatusPostRecordsTest, ARecordIsReadFromItsTextOnceWhileNearTheScreen) {
  StatusPostRecords records;
  QVariantList list;
  for (int id = 1; id <= 3; ++id) list << QVariantMap{{"ID", id}, {"Content", QStringLiteral("第%1条").arg(id)}};
  records = list;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(records.at(1).toMap().value("Content").toString(), "第2条");
  EXPECT_EQ(records.textReads(), 1);
  records[1] = QVariantMap{{"ID", 2}, {"Content", "改过"}};
  EXPECT_EQ(records.at(1).toMap().value("Content").toString(), "改过");
  EXPECT_EQ(records.at(2).toMap().value("Content").toString(), "第3条");
  records.removeAt(0);
  // Rows below a removed one move up with what was read of them.
  EXPECT_EQ(records.at(0).toMap().value("Content").toString(), "改过");
  EXPECT_EQ(records.at(1).toMap().value("Content").toString(), "第3条");
  EXPECT_EQ(records.textReads(), 3);
  EXPECT_TRUE(records.value(2).isNull());
  // The maps kept stay bounded in a long feed.
  QVariantList many;
  for (int id = 1; id <= 200; ++id) many << QVariantMap{{"ID", id}};
  records = many;
  for (int row = 0; row < 200; ++row) records.at(row);
  EXPECT_EQ(records.keptMaps(), StatusPostRecords::kKeptMaps);
}

// A model is let go when it is as its record made it, without making it
// again to compare; a changed one is kept.
TEST(StatusPostBodiesTest, AModelIsComparedWithTheCopyKeptWhenItWasMade) {
  StatusPostRecords records;
  records = QVariantList{QVariantMap{{"ID", 1}, {"Content", "一"}}, QVariantMap{{"ID", 2}, {"Content", "二"}}};
  int made = 0;
  StatusPostBodies bodies(&records, [&made](const QVariantMap &record) {
    ++made;
    auto body = std::make_shared<WFMessageBody>();
    body->posterContent = record.value("Content").toString();
    return body;
  });
  bodies = QList<WFMessageBodyPtr>{nullptr, nullptr};
  bodies.at(0);
  bodies.at(1)->posterFavour << QStringLiteral("赵六");
  ASSERT_EQ(made, 2);
  bodies.releaseIfUnchanged(0);
  bodies.releaseIfUnchanged(1);
  EXPECT_EQ(made, 2) << "a model was made again to compare it";
  EXPECT_FALSE(bodies.isHeld(0));
  ASSERT_TRUE(bodies.isHeld(1));
  EXPECT_EQ(bodies.at(1)->posterFavour, QStringList{"赵六"});
  EXPECT_EQ(bodies.at(0)->posterContent, "一");
  EXPECT_EQ(made, 3);
}

// A new width leaves the rows' figures until each is asked; a row asked is
// measured at the new width with its fold, and the model made for it goes.
TEST(StatusPostLayoutsTest, ANewWidthMeasuresARowWhenItIsAsked) {
  StatusPostRecords records;
  QVariantList list;
  for (int id = 1; id <= 4; ++id) list << QVariantMap{{"ID", id}, {"Content", QStringLiteral("很长的动态文字。").repeated(10 * id)}};
  records = list;
  StatusPostBodies bodies(&records, [](const QVariantMap &record) {
    auto body = std::make_shared<WFMessageBody>();
    body->posterContent = record.value("Content").toString();
    return body;
  });
  bodies = QList<WFMessageBodyPtr>{nullptr, nullptr, nullptr, nullptr};
  int heights = 0;
  StatusPostLayouts layouts(&bodies, [&heights](const YMTextData &d) {
    ++heights;
    return (d.foldOrNot ? d.shuoshuoHeight : d.unFoldShuoHeight) + d.rowWidth;
  });
  const auto laidOutAt = [&](int row, double width, bool fold) {
    auto body = std::make_shared<WFMessageBody>();
    body->posterContent = records.at(row).toMap().value("Content").toString();
    YMTextData d;
    d.setMessageBody(body);
    d.rowWidth = width;
    return (fold ? d.calculateShuoshuoHeightWithWidth(width, false) : d.calculateShuoshuoHeightWithWidth(width, true)) + width;
  };
  layouts.setRowWidth(375);
  for (int row = 0; row < 4; ++row) {
    YMTextData d;
    d.setMessageBody(bodies.at(row));
    d.rowWidth = 375;
    d.shuoshuoHeight = d.calculateShuoshuoHeightWithWidth(375, false);
    d.unFoldShuoHeight = d.calculateShuoshuoHeightWithWidth(375, true);
    d.foldOrNot = row != 3;
    layouts.append(d);
    bodies.releaseIfUnchanged(row);
  }
  ASSERT_EQ(bodies.heldModels(), 0);
  layouts.setRowWidth(690);
  heights = 0;
  for (int row = 0; row < 4; ++row) EXPECT_FALSE(layouts.isMeasured(row)) << row;
  EXPECT_EQ(heights, 0) << "rows were measured before they were asked";
  EXPECT_DOUBLE_EQ(layouts.height(3), laidOutAt(3, 690, false));
  EXPECT_TRUE(layouts.isMeasured(3));
  EXPECT_FALSE(layouts.isMeasured(2));
  EXPECT_EQ(bodies.heldModels(), 0) << "the model made to measure a row was kept";
  for (int row = 0; row < 3; ++row) EXPECT_DOUBLE_EQ(layouts.height(row), laidOutAt(row, 690, true)) << row;
  EXPECT_EQ(layouts.keptLayouts(), 0);
}

}  // namespace
