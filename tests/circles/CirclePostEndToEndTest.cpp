// A seed member against the in-process stand-in opens a post from her
// circle's feed, comments, replies to her comment and likes it; back on the
// feed her own doings light no red point, while another member's like does.
// UI_SCREENSHOT_DIR keeps the screens.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextEdit>
#include <httplib.h>

#include "CircleEndToEndFixture.h"
#include "CircleIntoTableViewCell.h"
#include "CircleIntoViewController.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "Screenshots.h"
#include "Value.h"

namespace {

class CirclePostEndToEndTest : public CircleEndToEndSuite {
 protected:
  // The row of the post in the feed's section, or -1.
  static int feedRowOf(CircleIntoViewController *circle, int postId) {
    const QVariantList posts = circle->dataSource();
    for (int i = 0; i < posts.size(); ++i)
      if (Value::longLongValue(posts.at(i).toMap().value("ID")) == postId) return i;
    return -1;
  }

  static QVariantMap feedPost(CircleIntoViewController *circle, int postId) {
    const int row = feedRowOf(circle, postId);
    return row < 0 ? QVariantMap() : circle->dataSource().at(row).toMap();
  }
};

TEST_F(CirclePostEndToEndTest, AMemberCommentsRepliesAndLikesWithoutLightingHerOwnRedPoint) {
  signIn(imseed::kWang);
  auto *circle = CircleIntoViewController::initWIthCircle({{"ID", 301}, {"qName", QStringLiteral("诚信圈·北京")}});
  hubNav->pushViewController(circle, false);
  ASSERT_TRUE(until([&] { return circle->dataSource().size() == 10 && !ui::StatusHud::isVisible(); }));
  const int row = feedRowOf(circle, 3023);
  ASSERT_GE(row, 0);
  const qint64 pl = Value::longLongValue(feedPost(circle, 3023).value("pl"));
  const qint64 zan = Value::longLongValue(feedPost(circle, 3023).value("zan"));

  tapRow(circle->tableView(), {2, row});
  auto *page = qobject_cast<CircleShuoShuoDetailAndPLViewController *>(hubNav->topViewController());
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(until([&] { return page->PLMutableArray().size() == 2 && !ui::StatusHud::isVisible(); }));
  EXPECT_TRUE(page->isManager());
  EXPECT_EQ(page->shuoShuoTable()->numberOfRowsInSection(3), 4);  // folded
  Screenshots::keep(window->grab().toImage(), "circle-post-detail-e2e.png");

  // A comment on the post: the new last floor, with the host's id.
  CircleShuoShuoFooterView *bar = page->circleShuoShuoFooterView();
  bar->PLTF()->setFocus();
  bar->PLTF()->insertPlainText(QStringLiteral("谢谢分享"));
  QTest::mouseClick(bar->sendBtn(), Qt::LeftButton);
  ASSERT_TRUE(until([&] { return page->PLMutableArray().size() == 3; }));
  const QVariantMap mine = page->PLMutableArray().last().toMap();
  EXPECT_EQ(Value::text(mine.value("discussContent")), "谢谢分享");
  EXPECT_FALSE(Value::text(mine.value("ID")).isEmpty());

  // A reply to it: under that floor, and on the host too.
  page->shuoShuoTable()->scrollToRowAtIndexPath({5, 0}, ui::TableView::ScrollPosition::None);
  page->didSelectRowAtIndexPath(page->shuoShuoTable(), {5, 0});
  EXPECT_EQ(bar->placeHolder(), "回复王芳");
  bar->PLTF()->setFocus();
  bar->PLTF()->insertPlainText(QStringLiteral("补充一下"));
  QTest::mouseClick(bar->sendBtn(), Qt::LeftButton);
  ASSERT_TRUE(until([&] { return page->PLMutableArray().last().toMap().value("zipl").toList().size() == 1; }));

  // Her like.
  page->giveYesOrCancelYesBtnPressed();
  ASSERT_TRUE(until([&] { return page->isYesOrNo(); }));

  // The host holds both comments under the post, and her like.
  const std::string wangToken = imseed::apiToken(standin->httpPort(), imseed::kWang).toStdString();
  httplib::Client http("127.0.0.1", standin->httpPort());
  auto hostPost = [&] {
    const auto res = http.Post(Standin::apiPrefix() + "API/GetSincerityRingByID", {{"token", wangToken}},
                               httplib::Params{{"id", "3023"}, {"cruid", imseed::kWang.cruID}});
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Data").toObject()
               : QJsonObject();
  };
  const QJsonObject held = hostPost();
  const QJsonArray floors = held.value("discuss").toArray();
  ASSERT_EQ(floors.size(), 3);
  EXPECT_EQ(floors.last().toObject().value("zipl").toArray().size(), 1);
  EXPECT_TRUE(held.value("IsCurrentZan").toBool());

  // Back on the feed: her own comments and like light nothing.
  hubNav->popViewController(false);
  ASSERT_TRUE(until([&] {
    return Value::longLongValue(feedPost(circle, 3023).value("pl")) == pl + 2 && !ui::StatusHud::isVisible();
  }));
  EXPECT_EQ(Value::longLongValue(feedPost(circle, 3023).value("zan")), zan + 1);
  circle->tableView()->scrollToRowAtIndexPath({2, feedRowOf(circle, 3023)}, ui::TableView::ScrollPosition::None);
  auto *cell = qobject_cast<CircleIntoTableViewCell *>(
      circle->tableView()->cellForRowAtIndexPath({2, feedRowOf(circle, 3023)}));
  ASSERT_NE(cell, nullptr);
  EXPECT_TRUE(cell->redPoint()->isHidden());

  // Another member's like counts apart, and lights it.
  const std::string liuToken = imseed::apiToken(standin->httpPort(), imseed::kLiu).toStdString();
  const auto liked = http.Post(Standin::apiPrefix() + "API/AddSincerityRingZan", {{"token", liuToken}},
                               httplib::Params{{"srID", "3023"}, {"sState", "1"}, {"CRUID", imseed::kLiu.cruID},
                                               {"CRUName", "刘洋"}});
  ASSERT_TRUE(liked);
  circle->viewWillAppear(false);
  ASSERT_TRUE(until([&] { return Value::longLongValue(feedPost(circle, 3023).value("zan")) == zan + 2; }));
  circle->tableView()->scrollToRowAtIndexPath({2, feedRowOf(circle, 3023)}, ui::TableView::ScrollPosition::None);
  cell = qobject_cast<CircleIntoTableViewCell *>(
      circle->tableView()->cellForRowAtIndexPath({2, feedRowOf(circle, 3023)}));
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->redPoint()->isHidden());
}

}  // namespace
