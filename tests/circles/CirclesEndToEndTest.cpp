// A seed member against the in-process stand-in: signs in, opens 我的圈子,
// taps her circle, reads two pages of its feed and swipes away a post of her
// own; the host no longer lists it. UI_SCREENSHOT_DIR keeps the screens.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "CircleIntoTableViewCell.h"
#include "CircleIntoViewController.h"
#include "ImSeedSession.h"
#include "LoginService.h"
#include "ManageCircleViewController.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PullRefresh.h"
#include "Screenshots.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinSuite.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "Window.h"

namespace {

class CirclesEndToEndTest : public StandinSuite {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    hubNav = new ui::NavigationController(new ui::ViewController);
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, hubNav, new ui::ViewController});
    tabs->setSelectedIndex(2);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SessionTestState::end();
  }

  void signIn(const imseed::Member &m) {
    const auto params = LoginService::prepare(m.phone, m.password);
    ASSERT_TRUE(params.has_value());
    ApiRequestHandle handle;
    std::optional<LoginService::Reply> reply;
    LoginService::send(&handle, *params, [&](const LoginService::Reply &r) { reply = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.has_value(); }));
    ASSERT_EQ(reply->kind, LoginService::Reply::Kind::SignedIn);
    SessionStore::setUserInfoRecord(reply->record);
  }

  // Runs the event loop (bounded, real time) until done holds.
  bool until(const std::function<bool()> &done) {
    return TestSupport::waitUntil([&] {
      clock->advance(0.1);
      return done();
    });
  }

  void tapRow(ui::TableView *table, const ui::IndexPath &path) {
    table->scrollToRowAtIndexPath(path, ui::TableView::ScrollPosition::None);
    const QRect row = table->rectForRowAtIndexPath(path);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center() - table->contentOffset());
  }

  QStringList hostFeed(const std::string &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    QStringList ids;
    for (const char *page : {"1", "2", "3"}) {
      const auto res = http.Post(Standin::apiPrefix() + "API/GetMyCircleTitles", {{"token", token}},
                                 httplib::Params{{"id", "301"}, {"pageIndex", page}});
      if (!res) return {};
      for (const QJsonValue &v : QJsonDocument::fromJson(QByteArray::fromStdString(res->body))
                                     .object()
                                     .value("Data")
                                     .toArray())
        ids << v.toObject().value("ID").toVariant().toString();
    }
    return ids;
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *hubNav = nullptr;
};

TEST_F(CirclesEndToEndTest, AMemberOpensHerCircleReadsTwoPagesAndDeletesHerOwnPost) {
  signIn(imseed::kWang);
  auto *mine = new ManageCircleViewController;
  hubNav->pushViewController(mine, false);
  mine->loadViewIfNeeded();
  ASSERT_TRUE(until([&] { return mine->createData().isValid() && mine->joinData().isValid(); }));
  ASSERT_EQ(mine->createData().toList().size(), 1);
  EXPECT_TRUE(mine->joinData().toList().isEmpty());
  ASSERT_TRUE(until([&] { return mine->navigationItem()->rightBarButtonItem() != nullptr; }));
  Screenshots::keep(window->grab().toImage(), "circles-mine.png");

  tapRow(mine->createTableView(), {0, 0});
  auto *circle = qobject_cast<CircleIntoViewController *>(hubNav->topViewController());
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->circleID(), "301");
  ASSERT_TRUE(until([&] { return circle->dataSource().size() == 10 && !ui::StatusHud::isVisible(); }));
  EXPECT_EQ(circle->upDataSource().size(), 2);
  EXPECT_TRUE(circle->memberIsManager());

  PullRefresh::of(circle->tableView())->beginPullUp();
  ASSERT_TRUE(until([&] { return circle->dataSource().size() == 20; }));
  EXPECT_EQ(circle->pageIndex(), 2);
  Screenshots::keep(window->grab().toImage(), "circles-feed.png");

  // Her own first post, swiped and confirmed.
  const QVariantMap first = circle->dataSource().first().toMap();
  ASSERT_EQ(Value::text(first.value("fbz_ID")), imseed::kWang.cruID);
  const QString postId = Value::text(first.value("ID"));
  ui::TableView *table = circle->tableView();
  table->scrollToRowAtIndexPath({2, 0}, ui::TableView::ScrollPosition::None);
  table->showDeleteConfirmationForRowAtIndexPath({2, 0});
  ui::TableViewCell *cell = table->cellForRowAtIndexPath({2, 0});
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(cell->isShowingDeleteConfirmation());
  QTest::mouseClick(cell->deleteConfirmationButton(), Qt::LeftButton);
  ASSERT_TRUE(until([] { return !ui::AlertController::visibleAlertControllers().isEmpty(); }));
  ui::AlertController::visibleAlertControllers().first()->tapButton("好的");
  ASSERT_TRUE(until([&] { return circle->dataSource().size() == 19; }));
  EXPECT_NE(Value::text(circle->dataSource().first().toMap().value("ID")), postId);

  const std::string token = imseed::apiToken(standin->httpPort(), imseed::kWang).toStdString();
  const QStringList listed = hostFeed(token);
  EXPECT_EQ(listed.size(), 23);
  EXPECT_FALSE(listed.contains(postId));
}

}  // namespace
