// The supply and demand home against the in-process stand-in with its seed
// posts: a seed member signs in, gets the fix at Tiananmen, filters by
// distance, searches and pages to the end; 刘洋, whose profile is not
// complete, meets the gate. With UI_SCREENSHOT_DIR set, the list, the open
// filter and the menu are kept as pictures.
#include <QApplication>
#include <QGeoCoordinate>
#include <QTest>
#include <memory>

#include <QNetworkReply>

#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "OperationQueue.h"
#include "WebRequest.h"
#include "GeoLocator.h"
#include "HostConfig.h"
#include "LocationManager.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "PullRefresh.h"
#include "Screenshots.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "SupplyStandinFixture.h"
#include "StatusHud.h"
#include "SupplyDemandPost.h"
#include "SupplysAndDemandsViewController.h"
#include "AlertController.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "Window.h"

namespace {

class SupplyEndToEndTest : public SupplyStandinFixture {
 protected:
  SupplyEndToEndTest() : SupplyStandinFixture(true) {}

  SupplysAndDemandsViewController *openHome() {
    home = new SupplysAndDemandsViewController;
    hubNav->pushViewController(home, false);
    home->loadViewIfNeeded();
    return home;
  }

  void choose(int section, int row) {
    QTest::mouseClick(home->sectionView()->button(section), Qt::LeftButton);
    ui::TableView *options = home->checkWayTable();
    const QRect r = options->rectForRowAtIndexPath(ui::IndexPath{0, row});
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, r.center());
  }

  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }

  QImage grab() const { return window->grab().toImage(); }

  SupplysAndDemandsViewController *home = nullptr;
};

double metresFromTiananmen(const QVariantMap &post) {
  return QGeoCoordinate(39.9087, 116.3975)
      .distanceTo(QGeoCoordinate(Value::doubleValue(post.value("lat")), Value::doubleValue(post.value("lng"))));
}

TEST_F(SupplyEndToEndTest, ASeedMemberFiltersSearchesAndPagesToTheEnd) {
  signIn("13800138001", "zhangwei123");
  openHome();
  // The fix: the first page of the map.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return home->supplyOrDemandArr().size() == 20; }));
  settle();
  EXPECT_EQ(home->para().value("po"), "116.397500,39.908700");
  EXPECT_EQ(home->para().value("pageIndex"), "2");
  EXPECT_FALSE(home->mapAnnotations().isEmpty());

  // The list, then the posts within 3 km.
  choose(3, 1);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(home->showMapOrTable(), 1);
  EXPECT_EQ(home->supplyAndDemandTable()->numberOfRowsInSection(0), 20);
  Screenshots::keep(grab(), "supply-home-list.png");
  choose(2, 2);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(home->para().value("fw"), "3000");
  EXPECT_EQ(home->para().value("pageIndex"), "2");
  ASSERT_FALSE(home->supplyOrDemandArr().isEmpty());
  for (const QVariant &v : home->supplyOrDemandArr()) {
    const QVariantMap post = v.toMap();
    ASSERT_FALSE(SupplyDemandPost::isNullOrMissing(post, "lat"));
    EXPECT_LE(metresFromTiananmen(post), 3000.0) << Value::str(post.value("ID")).toStdString();
  }

  // A search within those: every post names the word.
  QLineEdit *field = home->searchView()->searchValue();
  field->setFocus();
  field->insert(QStringLiteral("出租"));
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(waitIdle());
  auto namesTheWord = [](const QVariant &v) {
    const QVariantMap p = v.toMap();
    return (SupplyDemandPost::text(p, "Title") + SupplyDemandPost::text(p, "Content") +
            SupplyDemandPost::text(p, "keyword"))
        .contains("出租");
  };
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    const QVariantList posts = home->supplyOrDemandArr();
    return !posts.isEmpty() && std::all_of(posts.begin(), posts.end(), namesTheWord);
  }));
  settle();
  EXPECT_EQ(home->para().value("keyword"), "出租");
  EXPECT_LT(home->supplyOrDemandArr().size(), 20);

  // Everything again, paged to the end: the pages hold every post once.
  field->setFocus();
  field->clear();
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(home->para().value("keyword"), "");
  choose(2, 3);
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(home->para().value("fw"), "5000000");
  ASSERT_EQ(home->supplyOrDemandArr().size(), 20);
  SupplyAndDemandTable *table = home->supplyAndDemandTable();
  bool sawEnd = false;
  for (int guard = 0; guard < 20 && !sawEnd; ++guard) {
    PullRefresh::of(table)->beginPullUp();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !PullRefresh::isPullingUp(table); }));
    sawEnd = hints().contains("到底了");
    settle();
  }
  EXPECT_TRUE(sawEnd);
  EXPECT_EQ(home->supplyOrDemandArr().size(), 200);
  QSet<QString> ids;
  for (const QVariant &v : home->supplyOrDemandArr()) ids.insert(Value::str(v.toMap().value("ID")));
  EXPECT_EQ(ids.size(), 200);
  EXPECT_EQ(home->para().value("pageIndex"), "11");

  // The open filter and the menu, for the record.
  QTest::mouseClick(home->sectionView()->button(2), Qt::LeftButton);
  settle();
  Screenshots::keep(grab(), "supply-home-filter.png");
  home->viewTapped();
  home->rightButtonItemPressed();
  settle();
  Screenshots::keep(grab(), "supply-home-menu.png");
}

TEST_F(SupplyEndToEndTest, AnIncompleteProfileMeetsTheGate) {
  signIn("18612345674", "liuyang2024");
  EXPECT_FALSE(LoginManager::sharedManager()->isOver());
  openHome();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return home->supplyOrDemandArr().size() == 20; }));
  settle();
  choose(3, 1);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return home->showMapOrTable() == 1 && !home->supplyOrDemandArr().isEmpty(); }));
  settle();
  // Browsing works; opening a post asks for the profile first.
  home->supplyOrDemandCellPressedWithRow(0);
  settle();
  EXPECT_EQ(hubNav->viewControllers().size(), 1);
  const auto alerts = ui::AlertController::visibleAlertControllers();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.first()->message(), "您没有完善资料，没有权限使用该功能，请前往完善资料");
}

}  // namespace
