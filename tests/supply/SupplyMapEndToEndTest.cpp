// The home's map against the in-process stand-in with its seed posts: a seed
// member signs in, gets the fix at Tiananmen, sees one labelled pin per
// post with a position, taps one and reads its callout, then opens a post
// window from the list. With UI_SCREENSHOT_DIR set, both are kept.
#include <QApplication>
#include <QLabel>
#include <QNetworkReply>
#include <QTest>
#include <memory>

#include "AlertController.h"
#include "ApiRequestHandle.h"
#include "GeoLocator.h"
#include "GeoMapView.h"
#include "HostConfig.h"
#include "LocationManager.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "MYPointAnnotation.h"
#include "MapCalloutView.h"
#include "NavigationController.h"
#include "Screenshots.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "SupplyStandinFixture.h"
#include "StatusHud.h"
#include "SupplyAndNeedPaoPaoView.h"
#include "SupplyDemandPost.h"
#include "SupplyPinView.h"
#include "SupplysAndDemandsViewController.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

namespace {

class SupplyMapEndToEndTest : public SupplyStandinFixture {
 protected:
  SupplyMapEndToEndTest() : SupplyStandinFixture(true) {}

  // Until every picture download started so far has ended.
  void waitForPictures() {
    EXPECT_TRUE(TestSupport::waitUntil([] {
      for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
        if (!r->isFinished()) return false;
      return true;
    })) << "every picture download ended";
    settle();
  }

};

TEST_F(SupplyMapEndToEndTest, ASeedMemberSeesLabelledPinsAndOpensACallout) {
  signIn("13800138001", "zhangwei123");
  auto *home = new SupplysAndDemandsViewController;
  hubNav->pushViewController(home, false);
  home->loadViewIfNeeded();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return home->supplyOrDemandArr().size() == 20; }));
  settle();
  GeoMapView *map = home->mapView();
  ASSERT_NE(map, nullptr);

  // One pin per post with a position, each labelled by its first keyword.
  int positioned = 0;
  for (const QVariant &v : home->supplyOrDemandArr())
    positioned += !SupplyDemandPost::isNullOrMissing(v.toMap(), "lat") &&
                  !SupplyDemandPost::isNullOrMissing(v.toMap(), "lng");
  ASSERT_GT(positioned, 0);
  ASSERT_EQ(home->mapAnnotations().size(), positioned);
  ASSERT_EQ(map->markers().size(), positioned);
  for (const auto &a : home->mapAnnotations()) {
    auto *pin = qobject_cast<SupplyPinView *>(map->viewForMarker(a.get()));
    ASSERT_NE(pin, nullptr);
    EXPECT_EQ(pin->text(), SupplyPinView::labelText(a->info()));
  }

  // The pin of another member's post nearest the member, tapped where it
  // is drawn on top of any pin it overlaps.
  std::shared_ptr<MYPointAnnotation> nearest;
  QPoint at;
  double best = 1e9;
  for (const auto &a : home->mapAnnotations()) {
    if (Value::str(a->info().value("CRUID")) == SessionStore::memberId()) continue;
    map->centerOn(a->coordinate());
    const QPoint centre = map->viewForMarker(a.get())->geometry().center();
    if (map->markerAt(centre) != a) continue;
    const double d = std::hypot(a->coordinate().latitude - 39.9087, a->coordinate().longitude - 116.3975);
    if (d < best) best = d, nearest = a, at = centre;
  }
  ASSERT_NE(nearest, nullptr);
  map->centerOn(nearest->coordinate());
  settle();
  ASSERT_TRUE(map->viewForMarker(nearest.get())->isVisible());
  QTest::mouseClick(map, Qt::LeftButton, {}, at);
  settle();
  ASSERT_EQ(map->selectedMarker(), nearest);
  auto *callout = qobject_cast<MapCalloutView *>(home->popView2());
  ASSERT_NE(callout, nullptr);
  auto *view = qobject_cast<SupplyAndNeedPaoPaoView *>(callout->contentView());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(callout->isVisible());
  EXPECT_EQ(view->data().value("ID"), nearest->info().value("ID"));
  EXPECT_EQ(view->nameLabel()->text(), SupplyDemandPost::text(nearest->info(), "yl3"));
  EXPECT_TRUE(view->contentLabel()->text().endsWith(SupplyDemandPost::text(nearest->info(), "Content")));
  EXPECT_EQ(view->delegate(), static_cast<SupplyAndNeedPaoPaoViewDelegate *>(home));
  EXPECT_EQ(view->isOwnPost(), Value::str(nearest->info().value("CRUID")) == SessionStore::memberId());
  // The seed avatars and pictures come from the stand-in.
  waitForPictures();
  Screenshots::keep(window->grab().toImage(), "supply-map-callout-e2e.png");

  // The list's first row opens the post window with the same kind of callout.
  home->sectionViewSelectedSeg(3);
  home->didSelectRowAtIndexPath(home->checkWayTable(), ui::IndexPath{0, 1});
  ASSERT_TRUE(TestSupport::waitUntil([&] { return home->showMapOrTable() == 1; }));
  settle();
  int row = 0;
  while (row + 1 < home->supplyOrDemandArr().size() &&
         Value::str(home->supplyOrDemandArr().at(row).toMap().value("CRUID")) == SessionStore::memberId())
    ++row;
  home->supplyOrDemandCellPressedWithRow(row);
  settle();
  ShowPushWindow *w = home->showPushWindow();
  ASSERT_TRUE(w->isVisible());
  ASSERT_NE(w->popView1(), nullptr);
  EXPECT_EQ(w->popView1()->data(), home->supplyOrDemandArr().at(row).toMap());
  waitForPictures();
  Screenshots::keep(window->grab().toImage(), "supply-post-window-e2e.png");
}

}  // namespace
