// Every supply and demand page follows the window: the home as map and as
// list (with a filter open, after a search, with the report sheet up), the
// post detail (at rest and with its comment bar up), the publish form and
// its rules, the post's place, the member's own, pushed and favourite
// posts; each opened the way the app opens it, at each size and resized
// between them.
#include "CircleShuoShuoFooterView.h"
#include "GeoLocator.h"
#include "LocationManager.h"
#include "MyCollectViewController.h"
#include "MyPublishedViewController.h"
#include "PageOpener.h"
#include "PageSweepFixture.h"
#include "PublishSupplyAndDemandViewController.h"
#include "PushToMeViewController.h"
#include "ReportTableView.h"
#include "RuleViewController.h"
#include "SectionView.h"
#include "SupplyDetailViewController.h"
#include "SupplyOrDemandAddressViewController.h"
#include "SupplysAndDemandsViewController.h"

namespace {

class SupplyPagesFitTest : public PageSweepFixture {
 protected:
  void SetUp() override {
    // A fix in Beijing, where the seed posts are.
    LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
    GeoLocator::simulatePosition({39.9087, 116.3975});
    PageSweepFixture::SetUp();
    signIn();
  }
  void TearDown() override {
    PageSweepFixture::TearDown();
    LocationManager::useDeviceSource();
    GeoLocator::useDeviceSource();
  }

  // The supply home, pushed from the special zones as the app does, with
  // its first page of posts in.
  SupplysAndDemandsViewController *openHome() {
    if (!pages::push(hub(), pages::SupplyZone{}, false)) return nullptr;
    auto *home = qobject_cast<SupplysAndDemandsViewController *>(pushedOnHub());
    if (!home) return nullptr;
    settleRequests();
    TestSupport::waitUntil([&] { return !home->supplyOrDemandArr().isEmpty(); }, 10000);
    settleRequests();
    return home;
  }
  // The home switched to its list by the fourth filter's second option.
  SupplysAndDemandsViewController *openList() {
    SupplysAndDemandsViewController *home = openHome();
    if (!home) return nullptr;
    chooseOption(home, 3, 1);
    return home;
  }
  // Presses filter `section` in the bar and then its option `row`, as a member does.
  void chooseOption(SupplysAndDemandsViewController *home, int section, int row) {
    openFilter(home, section);
    home->didSelectRowAtIndexPath(home->checkWayTable(), ui::IndexPath{0, row});
    settleRequests();
  }
  void openFilter(SupplysAndDemandsViewController *home, int section) {
    auto *button = home->sectionView()->findChildren<QPushButton *>().value(section);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
  }
  // The first post the home shows.
  static QVariantMap firstPost(SupplysAndDemandsViewController *home) {
    return home ? home->supplyOrDemandArr().value(0).toMap() : QVariantMap();
  }
  // A page the home opens from its menu row (publish, own, pushed, favourites).
  Open fromMenu(int row) {
    return [this, row]() -> ui::ViewController * {
      SupplysAndDemandsViewController *home = openHome();
      if (!home) return nullptr;
      home->rightNavigationTableSelectedRow(row);
      settleRequests();
      TestSupport::waitUntil([&] { return hubNav()->topViewController() != home; }, 10000);
      ui::ViewController *page = pushedOnHub();
      settleRequests();
      return page == home ? nullptr : page;
    };
  }
  // A page the home opens for its first post.
  Open forFirstPost(const std::function<void(SupplysAndDemandsViewController *, const QVariantMap &)> &act) {
    return [this, act]() -> ui::ViewController * {
      SupplysAndDemandsViewController *home = openHome();
      if (!home || firstPost(home).isEmpty()) return nullptr;
      act(home, firstPost(home));
      ui::ViewController *page = pushedOnHub();
      settleRequests();
      return page == home ? nullptr : page;
    };
  }
  // The detail of the first post on the home that has comments (and so the
  // likes, comments and their rows), opened from the post window's "更多>>".
  SupplyDetailViewController *openDetailWithComments() {
    SupplysAndDemandsViewController *home = openHome();
    if (!home) return nullptr;
    for (const QVariant &post : home->supplyOrDemandArr().mid(0, 12)) {
      home->showDetailWithData(post.toMap());
      auto *detail = qobject_cast<SupplyDetailViewController *>(pushedOnHub());
      settleRequests();
      if (detail && !detail->PLMutableArr().isEmpty()) return detail;
      hubNav()->popViewController(false);
      settle();
    }
    return nullptr;
  }
};

TEST_F(SupplyPagesFitTest, TheHomeAsMapAndListWithItsFiltersSearchAndReportSheet) {
  sweep("supply-map", [this] { return openHome(); });
  sweep("supply-list", [this] { return openList(); });
  sweep("supply-list-filter-open", [this]() -> ui::ViewController * {
    SupplysAndDemandsViewController *home = openList();
    if (home) openFilter(home, 2);
    return home;
  });
  sweep("supply-list-filtered", [this]() -> ui::ViewController * {
    SupplysAndDemandsViewController *home = openList();
    if (home) chooseOption(home, 1, 0);
    return home;
  });
  sweep("supply-list-search", [this]() -> ui::ViewController * {
    SupplysAndDemandsViewController *home = openList();
    if (!home) return nullptr;
    home->searchView()->searchValue()->setText(QStringLiteral("茶"));
    home->doneButtonPressedWithValue(QStringLiteral("茶"));
    settleRequests();
    return home;
  });
  sweep("supply-map-report", [this]() -> ui::ViewController * {
    SupplysAndDemandsViewController *home = openHome();
    if (!home) return nullptr;
    home->JBButtonPressed(firstPost(home));
    clock->advance(1);
    settle();
    return home;
  });
}

TEST_F(SupplyPagesFitTest, TheDetailAtRestAndWithItsCommentBarUp) {
  sweep("supply-detail", [this] { return openDetailWithComments(); });
  sweep("supply-detail-comment", [this]() -> ui::ViewController * {
    SupplyDetailViewController *detail = openDetailWithComments();
    if (!detail) return nullptr;
    // "评论" in the action row, as a member starts a comment.
    detail->actionButtonPressedWithTag(2);
    settle();
    return detail;
  });
  sweep("supply-address", forFirstPost([](SupplysAndDemandsViewController *home, const QVariantMap &post) {
    home->AddressButtonPressed1(post);
  }));
}

TEST_F(SupplyPagesFitTest, ThePublishFormAndItsRules) {
  sweep("supply-publish", fromMenu(0));
  sweep("supply-rules", [this]() -> ui::ViewController * {
    auto *form = qobject_cast<PublishSupplyAndDemandViewController *>(fromMenu(0)());
    if (!form) return nullptr;
    form->showrule();
    return pushedOnHub();
  });
}

TEST_F(SupplyPagesFitTest, TheMembersOwnPushedAndFavouritePosts) {
  sweep("supply-mine", fromMenu(1));
  sweep("supply-mine-demand", fromMenu(2));
  // The stand-in pushes 张伟 nothing: the list stays out.
  sweep("supply-pushed", fromMenu(3), {}, {.barsOnly = true});
  sweep("supply-favourites", fromMenu(4));
}

}  // namespace
