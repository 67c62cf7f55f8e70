// The special zones page: its three entries, the profile gate in front of the
// credit query, the pages it opens, and the empty "守望相助" page.
#include <gtest/gtest.h>
#include "WebReady.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <memory>

#include "AddMessage_1ViewController.h"
#include "AlertController.h"
#include "AlertView.h"
#include "Clock.h"
#include "DatingZoneListViewController.h"
#include "HelpOthersViewController.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "RoundImageButton.h"
#include "Screen.h"
#include "StatusHud.h"
#include "SupplysAndDemandsViewController.h"
#include "TabBarController.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "VelquorViewController.h"
#include "Window.h"
#include "ZoneMainViewController.h"

namespace {
// The web engine needs its switches before it starts.

class SpecialZonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    // Installed before any window or controller exists, so that their animations run on the
    // virtual clock and end when settle advances it.
    Clock::install(clock);
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    hub = new ui::ViewController;
    hubNav = new ui::NavigationController(hub);
    // The hub's stack must stand at index kHubTab, the tab the profile gate returns to.
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, hubNav, new ui::ViewController});
    tabs->setSelectedIndex(kHubTab);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    zones = new ZoneMainViewController;
    hubNav->pushViewController(zones, false);
    // Builds the page's buttons and labels, which the tests read straight away.
    zones->loadViewIfNeeded();
    // The number the completion page is expected to show when the gate opens it.
    Preferences::standard().setObject("tempPhone", "13800138001");
  }
  void TearDown() override {
    // The login manager is shared by the whole program, so a profile marked complete would carry
    // over into the next test.
    LoginManager::sharedManager()->setIsOver(false);
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    ui::StatusHud::hideStatus();
    HostConfig::reset();
    // Answers an open gate with the refusal, so that clearing up does not open the completion
    // page.
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->tapButton(QStringLiteral("不"));
    // The controllers go with the window, and the deletions this queues run on the next line,
    // while the virtual clock is still installed.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Preferences::standard().removeObject("tempPhone");
    ui::Screen::reset();
    Clock::install(nullptr);
  }
  void tap(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }
  // Lets push and pop animations and deferred releases finish.
  void settle() {
    // The clock goes first: ending an animation may release a page with deleteLater, and the next
    // line then carries that out.
    clock->advance(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static constexpr int kHubTab = 2;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  // These controllers belong to the window's hierarchy and are not owned here. A popped page may
  // be freed, so `zones` must not be used after the gate has removed it.
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *hubNav = nullptr;
  ui::ViewController *hub = nullptr;
  ZoneMainViewController *zones = nullptr;
};

TEST_F(SpecialZonesTest, ThreeEntriesWithTheirPicturesCaptionsAndTags) {
  EXPECT_EQ(zones->title(), QStringLiteral("特色专区"));
  // One row for each entry: the widgets found on the page and the values expected of them.
  struct Entry {
    RoundImageButton *button;
    QLabel *label;
    long tag;
    QRect frame, caption;
    QString text;
  };
  // Design frames at 320 points, scaled to the default 375-point screen.
  const Entry entries[] = {
      {zones->creditQueryButton(), zones->creditQueryLabel(), 9527, QRect(35, 98, 75, 75), QRect(35, 173, 75, 24),
       QStringLiteral("信用查询")},
      {zones->supplyZoneButton(), zones->supplyZoneLabel(), 9528, QRect(152, 98, 75, 75), QRect(152, 173, 75, 24),
       QStringLiteral("供需专区")},
      {zones->datingZoneButton(), zones->datingZoneLabel(), 9529, QRect(270, 98, 75, 75), QRect(270, 173, 75, 24),
       QStringLiteral("婚恋专区")},
  };
  // The frames are design values times 375 / 320, rounded: x 30, 130 and 230 give 35, 152 and 270,
  // and the side 64 gives 75. Each caption starts where its picture ends, 98 + 75 = 173.
  for (const Entry &e : entries) {
    SCOPED_TRACE(e.tag);
    // Stops here on a missing button, because the lines below dereference it.
    ASSERT_NE(e.button, nullptr);
    EXPECT_EQ(e.button->tag(), e.tag);
    EXPECT_EQ(e.button->geometry(), e.frame);
    EXPECT_FALSE(e.button->backgroundImage().isNull());
    EXPECT_EQ(e.label->text(), e.text);
    EXPECT_EQ(e.label->geometry(), e.caption);
    EXPECT_EQ(e.label->font().pixelSize(), 13);
    EXPECT_EQ(e.label->alignment(), Qt::AlignCenter);
  }
}

TEST_F(SpecialZonesTest, FramesScaleByScreenWidth) {
  // The numbers below hold for this width alone, so another default size should fail here and not
  // as a puzzling frame.
  ASSERT_EQ(ui::Screen::width(), 375);
  // 375 points: 75-point buttons at x 35.15625 and 152.34375, y 98.4375.
  EXPECT_EQ(zones->creditQueryButton()->geometry(), QRectF(35.15625, 98.4375, 75, 75).toRect());
  EXPECT_EQ(zones->supplyZoneButton()->geometry(), QRectF(152.34375, 98.4375, 75, 75).toRect());
}

TEST_F(SpecialZonesTest, SupplyZoneOpensForEveryMember) {
  // An incomplete profile comes first, the case in which the credit query would raise the gate.
  for (bool complete : {false, true}) {
    LoginManager::sharedManager()->setIsOver(complete);
    tap(zones->supplyZoneButton());
    settle();
    // The hub, the zones page and the new page.
    ASSERT_EQ(hubNav->viewControllers().size(), 3);
    EXPECT_NE(qobject_cast<SupplysAndDemandsViewController *>(hubNav->topViewController()), nullptr);
    EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
    // Goes back to the zones page, so that the next round again counts three controllers.
    hubNav->popViewController(false);
    settle();
  }
}

TEST_F(SpecialZonesTest, DatingZoneOpensForEveryMemberWithoutTheGate) {
  TestHost host;
  // Must be set before the tap, since the list asks its host for members as soon as it opens.
  HostConfig::setDatingHost(host.url("dating/"));
  for (bool complete : {false, true}) {
    SCOPED_TRACE(complete);
    LoginManager::sharedManager()->setIsOver(complete);
    tap(zones->datingZoneButton());
    settle();
    ASSERT_EQ(hubNav->viewControllers().size(), 3);
    auto *list = qobject_cast<DatingZoneListViewController *>(hubNav->topViewController());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->title(), QStringLiteral("婚恋专区"));
    EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
    // The request goes over a real local connection, so the test waits for it; advancing the
    // virtual clock would not bring it.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !host.requestsTo("/dating/api/Marriage/SearchTop").isEmpty(); }))
        << "the list asks for the members on top";
    list->back_();
    settle();
    EXPECT_EQ(hubNav->topViewController(), zones);
    // Otherwise the request of the first round would satisfy the wait in the second.
    host.clearRequests();
  }
}

TEST_F(SpecialZonesTest, CompleteProfileOpensTheCreditQueryOverTheZones) {
  LoginManager::sharedManager()->setIsOver(true);
  tap(zones->creditQueryButton());
  settle();
  ASSERT_EQ(hubNav->viewControllers().size(), 3);
  // With a complete profile the zones page stays underneath, whereas the gate removes it.
  EXPECT_EQ(hubNav->viewControllers()[1], zones);
  auto *credit = qobject_cast<VelquorViewController *>(hubNav->topViewController());
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->title(), QStringLiteral("信用查询"));
  EXPECT_EQ(credit->pageUrl().toString(), HostConfig::apiHost() + "app/home/index");
}

TEST_F(SpecialZonesTest, CreditQueryShowsItsPageWithAHudWhileLoading) {
  using Fault = TestHost::Reply::Fault;
  // hostUp tells whether anything listens, fault how the reply breaks off, and alert whether the
  // load must end in the network alert.
  struct Case {
    const char *name;
    bool hostUp;
    Fault fault;
    bool alert;
  };
  for (const Case c : {Case{"page loads", true, Fault::None, false}, Case{"connection drops", true, Fault::CloseAfterHeaders, true},
                       Case{"host unreachable", false, Fault::None, true}}) {
    SCOPED_TRACE(c.name);
    TestHost host;
    // Held: the page stays loading, and its sign up, until the test lets the reply go.
    host.on("/app/home/index", {.body = "<html><body>信用查询</body></html>",
                                .contentType = "text/html; charset=utf-8",
                                .hold = true,
                                .fault = c.fault});
    // Set before the page is created, because the page builds its address from this host.
    HostConfig::setApiHost(host.baseUrl());
    // Stopped after its address was taken, so the page asks a real local address where nobody
    // answers.
    if (!c.hostUp) host.stop();
    // Declared after host and so destroyed before it: the web view is gone before its server.
    VelquorViewController page;
    page.loadViewIfNeeded();
    ASSERT_NE(page.webView(), nullptr);
    EXPECT_EQ(page.webView()->requestUrl().toString(), host.baseUrl() + "app/home/index");
    EXPECT_EQ(page.webView()->geometry(), ui::Screen::bounds().toRect());
    if (c.hostUp) {
      // The held reply keeps the page in its loading state, so the checks on the sign do not race
      // against the answer.
      ASSERT_TRUE(host.waitForHeld(1, 20000));
      ASSERT_TRUE(TestSupport::waitUntil([] { return ui::StatusHud::isVisible(); }, 20000));
      EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("加载中..."));
      EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
      EXPECT_EQ(host.requestsTo("/app/home/index").size(), 1);
      // Lets the reply go: the page then loads, or the connection closes after the headers,
      // depending on the case.
      host.release();
    }
    // A refused connection shows and hides the sign within one turn of the
    // event loop: what lasts is the alert, with the sign gone.
    if (c.alert) {
      ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::AlertView::visibleAlerts().isEmpty(); }, 20000));
      EXPECT_EQ(ui::AlertView::visibleAlerts().first()->message(), QStringLiteral("网络不给力啊"));
      EXPECT_FALSE(ui::StatusHud::isVisible());
      // The next case expects no alert at its start, so this one must not stay.
      ui::AlertView::visibleAlerts().first()->dismissWithClickedButtonIndex(-1, false);
    } else {
      // A good load ends with the sign gone and no alert in its place.
      ASSERT_TRUE(TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }, 20000));
      EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
    }
  }
}

TEST_F(SpecialZonesTest, IncompleteProfileGoesBackToTheHubWithTheGate) {
  struct Case {
    const char *answer;
    bool opensCompletion;
  };
  for (const Case c : {Case{"不", false}, Case{"好的", true}}) {
    SCOPED_TRACE(c.answer);
    // The gate of the first round popped the zones page, so the second needs a new one. The old
    // pointer is only compared here, not followed.
    if (hubNav->topViewController() != zones) {
      zones = new ZoneMainViewController;
      hubNav->pushViewController(zones, false);
    }
    // Starting on another tab makes the later check of the selected index prove that the gate
    // switched it.
    tabs->setSelectedIndex(0);  // the gate brings the member back to tab 2
    LoginManager::sharedManager()->setIsOver(false);
    tap(zones->creditQueryButton());
    // The zones page is gone before the alert shows.
    EXPECT_EQ(hubNav->viewControllers(), QList<ui::ViewController *>{hub});
    EXPECT_EQ(tabs->selectedIndex(), kHubTab);
    auto *alert = qobject_cast<ui::AlertController *>(hubNav->presentedViewController());
    ASSERT_NE(alert, nullptr) << "the alert shows on tab 2's controller";
    EXPECT_EQ(alert->title(), QStringLiteral("温馨提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("您没有完善资料，没有权限使用该功能，请前往完善资料"));
    // Fails if the alert has no button with this text, so the answers also pin the two captions.
    ASSERT_TRUE(alert->tapButton(QString::fromUtf8(c.answer)));
    settle();
    // After a refusal nothing is presented, and qobject_cast turns that null into null, so one
    // comparison serves both answers.
    auto *completion = qobject_cast<AddMessage_1ViewController *>(hubNav->presentedViewController());
    EXPECT_EQ(completion != nullptr, c.opensCompletion);
    if (completion) {
      EXPECT_EQ(completion->step(), 1);
      // The number saved in SetUp under "tempPhone"; the password starts empty.
      EXPECT_EQ(completion->number(), "13800138001");
      EXPECT_EQ(completion->pwd(), "");
      // Closes the completion page, so that the checks below see the same state after either
      // answer.
      hubNav->dismissViewController(false);
      settle();
    }
    EXPECT_EQ(hubNav->viewControllers(), QList<ui::ViewController *>{hub});
    EXPECT_EQ(tabs->selectedIndex(), kHubTab);
  }
}

TEST_F(SpecialZonesTest, OtherTagsDoNothing) {
  RoundImageButton stray;
  // One past the last of the three entry tags, 9529.
  stray.setTag(9530);
  zones->buttonAction(&stray);
  // A null sender must be ignored just like an unknown tag.
  zones->buttonAction(nullptr);
  EXPECT_EQ(hubNav->topViewController(), zones);
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
}

TEST_F(SpecialZonesTest, HelpOthersPageHasItsTitleAndGivesTheTabBarBack) {
  auto *help = new HelpOthersViewController;
  // Set before the push, which is when the navigation stack reads it.
  help->setHidesBottomBarWhenPushed(true);
  hubNav->pushViewController(help, false);
  help->loadViewIfNeeded();
  EXPECT_EQ(help->title(), QStringLiteral("守望相助"));
  EXPECT_TRUE(tabs->isTabBarHidden());
  // The page being returned to must not ask for a hidden bar itself, or the pop would leave it
  // hidden.
  zones->setHidesBottomBarWhenPushed(false);
  hubNav->popViewController(false);
  settle();
  EXPECT_FALSE(tabs->isTabBarHidden());
}

TEST_F(SpecialZonesTest, SupplyHomeLaysOutUnderTheBottomEdgeOnly) {
  // No view is loaded here, so the value must be in place once the page is constructed.
  SupplysAndDemandsViewController page;
  EXPECT_EQ(page.edgesForExtendedLayout(), ui::ViewController::EdgeBottom);
}

}  // namespace
