#pragma once
// The hub in a tab frame whose tab 2 is its stack, against a local test host,
// with the shell reachable the way pages reach it; and the bare login side
// under it for tests that want nothing else. Shared by the hub tests.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <memory>

#include "AlertController.h"
#include "AlertView.h"
#include "AppDelegateAccess.h"
#include "CircleVobView.h"
#include "FaceRecognitionViewController.h"
#include "FindAndNewViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "LettersViewController.h"
#include "LocationManager.h"
#include "LoginViewController_.h"
#include "ManageCircleViewController.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "PeoplenearByMeViewController.h"
#include "ProfileCompletionGate.h"
#include "PushService.h"
#include "RoundImageButton.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "WXViewController.h"
#include "Window.h"
#include "ZoneMainViewController.h"

namespace hubtest {
using Status = LocationManager::AuthorizationStatus;
const QString kForcedText = QStringLiteral("您的帐号在其他地方登录,您已被强制下线!");
const QString kNearbyConsent =
    QStringLiteral("查看附近会员时，您也会被附近的人看到，您可以在进入之后设置自己为隐身状态，继续吗？");
const QString kFeedNotice =
    QStringLiteral("您在圈友动态内的评论、点赞以及发布动态，均会被非好友看到，请注意个人隐私保护。");
const QString kNoLocation = QStringLiteral("未开启定位服务，功能不可用");

// The shell as pages reach it: a tab frame whose tab 2 is the hub's stack.
class FakeDelegate : public AppDelegateAccess {
 public:
  ui::TabBarItem *newsItem() const override { return tabs->viewControllers().value(0)->tabBarItem(); }
  ui::TabBarItem *personItem() const override { return tabs->viewControllers().value(1)->tabBarItem(); }
  ui::Window *window() const override { return win; }
  ui::TabBarController *tabBarVC() const override { return tabs; }
  ui::Window *win = nullptr;
  ui::TabBarController *tabs = nullptr;
};

// A clean session against a local test host that refuses every login (-7);
// the messaging address is that host's port, where no messaging host
// answers, so a silent sign-in fails on that side too.
class HubHostFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin(1700000000.0);
    host.on("/Account/App_Login1", {.body = R"({"Result":-7})"});
    // 我的圈子 asks for its three lists as soon as it opens.
    for (const char *path : {"/API/GetMyCircle", "/API/GetMyAddsCircle", "/API/GetJoinMyCircle"})
      host.on(QString::fromLatin1(path), {.body = R"({"Result":1,"Data":[]})"});
    HostConfig::setApiHost(host.baseUrl());
    SessionTestState::useMessagingPort(host.port());
    ImClient::shared().chatService().setAutoLoginEnabled(false);
    window = std::make_unique<ui::Window>();
  }
  void TearDown() override {
    // A refused silent sign-in says the host's words: its alert stays with its case.
    for (auto *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ImClient::shared().chatService().signOut(false);
    SessionTestState::end();
    host.stop();
  }

  LoginViewController_ *loginScreen() const {
    return hub ? qobject_cast<LoginViewController_ *>(hub->presentedViewController()) : nullptr;
  }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  QPointer<FindAndNewViewController> hub;
};

// The hub's pages with a member on record, a located device, push started
// and position reports accepted.
class HubFixture : public HubHostFixture {
 protected:
  void SetUp() override {
    HubHostFixture::SetUp();
    host.on("/API/RefrshUserPoint", {.body = R"({"Result":1,"Data":"","Message":""})"});
    HostConfig::setDatingHost(host.baseUrl());
    LocationManager::simulateDevice(true, Status::AuthorizedWhenInUse);
    LocationManager::simulatePosition(39.9087, 116.3975);
    PushService::shared().startWithLaunchOptions({});
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", QStringLiteral("张伟")}});
  }
  void TearDown() override {
    for (auto *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    AppDelegateAccess::setCurrent(nullptr);
    HubHostFixture::TearDown();
    LocationManager::useDeviceSource();
  }

  // Tabs 0 to 3 with the hub's stack on tab 2, tab 0 selected; the hub shown
  // once tab 2 is selected.
  void showHubInTabs() {
    hub = new FindAndNewViewController;
    hubNav = new ui::NavigationController(hub);
    tabs = new ui::TabBarController;
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, hubNav, new ui::ViewController});
    tabs->setSelectedIndex(2);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    shell.win = window.get();
    shell.tabs = tabs;
    AppDelegateAccess::setCurrent(&shell);
  }
  // Logged in through the login screen: it closes and "login" follows.
  void logIn() {
    showHubInTabs();
    if (LoginViewController_ *screen = loginScreen()) screen->dismissViewController(false);
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"));
  }
  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }
  static QStringList alertTexts() {
    QStringList out;
    for (auto *a : ui::AlertView::visibleAlerts()) out << a->message();
    for (auto *a : ui::AlertController::visibleAlertControllers()) out << a->message();
    return out;
  }
  static ui::AlertController *alertWithText(const QString &text) {
    for (auto *a : ui::AlertController::visibleAlertControllers())
      if (a->message() == text) return a;
    return nullptr;
  }
  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const auto &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }
  // What a login starts: the push alias bound to the member with the tags
  // cleared, and a first position report of type "1".
  void expectAliasBoundAndPositionReported() const {
    ASSERT_TRUE(TestSupport::waitUntil([&] {
      QCoreApplication::processEvents();
      return PushService::shared().alias() == QStringLiteral("100231");
    }));
    EXPECT_TRUE(PushService::shared().tags().isEmpty());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !requestsTo("/API/RefrshUserPoint").isEmpty(); }));
    EXPECT_EQ(requestsTo("/API/RefrshUserPoint").first().form("sType"), "1");
  }
  void advance(double seconds) {
    clock->advance(seconds);
    QCoreApplication::processEvents();
  }

  FakeDelegate shell;
  QPointer<ui::NavigationController> hubNav;
  QPointer<ui::TabBarController> tabs;
};

}  // namespace hubtest
