// A seed member against the in-process stand-in: signs in, opens 我的圈子,
// taps her circle, reads two pages of its feed and swipes away a post of her
// own; the host no longer lists it. UI_SCREENSHOT_DIR keeps the screens.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "CircleEndToEndFixture.h"
#include "CircleIntoTableViewCell.h"
#include "CircleIntoViewController.h"
#include "ManageCircleViewController.h"
#include "NavigationItem.h"
#include "PullRefresh.h"
#include "Screenshots.h"
#include "Value.h"

namespace {

// Checks the deletion from both sides: the page's own list, and what the host answers to a plain
// HTTP client that shares no state with the page.
class CirclesEndToEndTest : public CircleEndToEndSuite {
 protected:
  // Gathers post ids from three pages, in the order the host gives them. The feed comes in tens
  // here, so three pages hold up to 30 posts. One failed request discards the ids already read and
  // returns an empty list.
  QStringList hostFeed(const std::string &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    QStringList ids;
    for (const char *page : {"1", "2", "3"}) {
      const auto res = http.Post(Standin::apiPrefix() + "API/GetMyCircleTitles", {{"token", token}},
                                 httplib::Params{{"id", "301"}, {"pageIndex", page}});
      if (!res) return {};
      // Going through QVariant gives the same text whether the host writes the ID as a number or
      // as a string.
      for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray::fromStdString(res->body))
                                     .object()
                                     .value("Data")
                                     .toArray())
        ids << v.toObject().value("ID").toVariant().toString();
    }
    return ids;
  }
};

TEST_F(CirclesEndToEndTest, AMemberOpensHerCircleReadsTwoPagesAndDeletesHerOwnPost) {
  signIn(imseed::kWang);
  auto *mine = new ManageCircleViewController;
  hubNav->pushViewController(mine, false);
  mine->loadViewIfNeeded();
  // Waits for validity, not for size: her joined list arrives empty, and an empty list is still a
  // valid answer.
  ASSERT_TRUE(until([&] { return mine->createData().isValid() && mine->joinData().isValid(); }));
  ASSERT_EQ(mine->createData().toList().size(), 1);
  EXPECT_TRUE(mine->joinData().toList().isEmpty());
  ASSERT_TRUE(until([&] { return mine->navigationItem()->rightBarButtonItem() != nullptr; }));
  Screenshots::keep(window->grab().toImage(), "circles-mine.png");

  tapRow(mine->createTableView(), {0, 0});
  auto *circle = qobject_cast<CircleIntoViewController *>(hubNav->topViewController());
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->circleID(), "301");
  // Ten rows are one full page; waiting for the HUD to go as well keeps the pull below from
  // starting during the first load.
  ASSERT_TRUE(until([&] { return circle->dataSource().size() == 10 && !ui::StatusHud::isVisible(); }));
  EXPECT_EQ(circle->upDataSource().size(), 2);
  EXPECT_TRUE(circle->memberIsManager());

  // The second page is appended to the first, so 10 rows become 20.
  PullRefresh::of(circle->tableView())->beginPullUp();
  ASSERT_TRUE(until([&] { return circle->dataSource().size() == 20; }));
  EXPECT_EQ(circle->pageIndex(), 2);
  Screenshots::keep(window->grab().toImage(), "circles-feed.png");

  // Her own first post, swiped and confirmed.
  const QVariantMap first = circle->dataSource().first().toMap();
  // Stops before the swipe unless the post is hers.
  ASSERT_EQ(Value::text(first.value("fbz_ID")), imseed::kWang.cruID);
  const QString postId = Value::text(first.value("ID"));
  ui::TableView *table = circle->tableView();
  // The feed's first post is row 0 of section 2. It is scrolled into view first, because the swipe
  // and the lookup below need its cell.
  table->scrollToRowAtIndexPath({2, 0}, ui::TableView::ScrollPosition::None);
  table->showDeleteConfirmationForRowAtIndexPath({2, 0});
  ui::TableViewCell *cell = table->cellForRowAtIndexPath({2, 0});
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->isShowingDeleteConfirmation());
  QTest::mouseClick(cell->deleteConfirmationButton(), Qt::LeftButton);
  ASSERT_TRUE(until([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }));
  ui::AlertController::visibleAlertControllers().first()->tapButton("好的");
  // 20 loaded rows less one: the row goes without the feed falling back to its first page.
  ASSERT_TRUE(until([&] { return circle->dataSource().size() == 19; }));
  EXPECT_NE(Value::text(circle->dataSource().first().toMap().value("ID")), postId);

  const std::string token = imseed::apiToken(standin->httpPort(), imseed::kWang).toStdString();
  const QStringList listed = hostFeed(token);
  // 10 + 10 + 3 posts, one fewer than the 24 before. A failed request gives 0 and fails here, so
  // the absence checked next can't pass unnoticed on an empty list.
  EXPECT_EQ(listed.size(), 23);
  EXPECT_FALSE(listed.contains(postId));
}

}  // namespace
