// The hub as session driver and as a page: the logged-in handler's effects,
// the forced log-off (also while a picker is open), log-off, the province
// list and the menu entries behind their gates.
#include <gtest/gtest.h>

#include "HubFixture.h"
#include "LoginManagerTestSeam.h"

namespace {
using namespace hubtest;

// Runs the hub inside the tab frame through its session life and its menu. Cases start with
// showHubInTabs(), where the hub's session start picks silent sign-in or the login screen, or with
// logIn(), which adds the "login" notification. They then post notifications or call the hub
// directly and read the outcome from shared state: the LoginManager singleton, visible alerts, the
// navigation stack and the requests the host recorded. Timed behaviour is stepped with advance()
// on a virtual clock, while network answers are awaited with waitUntil. Loops that reuse one hub
// must close alerts and pop the stack between cases.
class HubSessionDriverTest : public HubFixture {};

// Both cases run in one test and build a fresh hub each time, so the LoginManager state and the
// saved login are reset at the top of the loop.
TEST_F(HubSessionDriverTest, FirstShowSignsInSilentlyOnlyWithASavedLogin) {
  struct Case {
    const char *name;
    bool saved;
  };
  for (const Case &c : {Case{"saved login", true}, Case{"nothing saved", false}}) {
    SCOPED_TRACE(c.name);
    LoginManagerTestSeam::reset();
    SessionStore::clearSavedCredentials();
    Preferences::standard().removeObject(SessionStore::kTempPhone);
    if (c.saved) {
      SessionStore::setSavedCredentials("13800138001", "zhangwei123");
      Preferences::standard().setObject(SessionStore::kTempPhone, "13800138001");
    }
    // The host's request log runs on across cases, so the wait below looks for growth over this
    // count and not for a fixed number.
    const int before = requestsTo("/Account/App_Login1").size();
    showHubInTabs();
    // Checked without waiting: the hint, or the login screen when nothing is saved, must already
    // be there when showHubInTabs() returns.
    EXPECT_EQ(hints().contains(QStringLiteral("连接中...")), c.saved);
    EXPECT_EQ(loginScreen() != nullptr, !c.saved);
    if (c.saved) {
      ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo("/Account/App_Login1").size() > before; }));
      // The refused sign-in ends on the login screen, logged out, in the host's words.
      ASSERT_TRUE(TestSupport::waitUntil([&] { return loginScreen() != nullptr && !alertTexts().isEmpty(); }));
      EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
      EXPECT_EQ(alertTexts(), QStringList{QStringLiteral("用户不存在或密码错误！请重试")});
      // Alerts are visible application-wide, so one left open would show up in later alertTexts()
      // results.
      for (auto *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    }
    advance(3);  // the hint goes
    // Coming back to the tab does not start the session again.
    tabs->setSelectedIndex(0);
    tabs->setSelectedIndex(2);
    // Leaving tab 2 and coming back shows the hub a second time; a count still at 1 proves that
    // the session start did not run again.
    EXPECT_EQ(hub->times(), 1);
  }
}

// Starts from the opposite of what the handler should leave behind (flag false, tag "old", alias
// "someone"), so that the expectations can't pass on leftover values.
TEST_F(HubSessionDriverTest, LoginHandlerShowsHintReportsPositionAndBindsAlias) {
  showHubInTabs();
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  PushService::shared().setTagsAndAlias(QSet<QString>{QStringLiteral("old")}, QStringLiteral("someone"));
  // Handles events already queued by the old alias setting before the login, so they don't mix
  // with the new binding.
  QCoreApplication::processEvents();
  // No null check is needed: nothing is saved in this session, so the hub has already presented
  // the login screen.
  loginScreen()->dismissViewController(false);
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"));

  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
  EXPECT_TRUE(LoginManager::sharedManager()->canShowLoginViewControllerView());
  EXPECT_TRUE(hints().contains(QStringLiteral("连接成功")));
  // The helper's own ASSERTs return just from the helper; this wrapper makes a fatal failure there
  // end the test too.
  ASSERT_NO_FATAL_FAILURE(expectAliasBoundAndPositionReported());
  // The count goes back to 0 once the report has reached the server.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return hub->updateLocationTimes() == 0; }));
  // After a successful report the next one comes 1200 seconds later.
  const int reports = requestsTo("/API/RefrshUserPoint").size();
  // Probes both sides of the limit: at 1199 seconds the number of reports is unchanged, and one
  // second later, at 1200, a new one must follow.
  advance(1199);
  EXPECT_EQ(requestsTo("/API/RefrshUserPoint").size(), reports);
  advance(1);
  EXPECT_TRUE(TestSupport::waitUntil([&] { return requestsTo("/API/RefrshUserPoint").size() > reports; }));
}

// The forced log-off is held back by canShowLoginViewControllerView and polls until that flag is
// true. The test starts on tab 0 with a page pushed, so that returning to tab 2 and to the stack's
// root are both real changes.
TEST_F(HubSessionDriverTest, ForcedLogOffWaitsForPickerThenShowsTextAndLoginScreen) {
  logIn();
  ASSERT_TRUE(LoginManager::sharedManager()->isLogin());
  hubNav->pushViewController(new ZoneMainViewController, false);
  tabs->setSelectedIndex(0);
  // An album picker is open.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(false);
  hub->onLoggedInElsewhere();
  // Steps one poll interval at a time, so the hub gets six chances to log off too early while the
  // flag is still false.
  for (int i = 0; i < 6; ++i) advance(FindAndNewViewController::kForcedLogOffPollSeconds);
  EXPECT_FALSE(alertTexts().contains(kForcedText));
  EXPECT_EQ(loginScreen(), nullptr);
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());

  // The picker closes: within one poll the member is logged off.
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  advance(FindAndNewViewController::kForcedLogOffPollSeconds);
  EXPECT_TRUE(alertTexts().contains(kForcedText));
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
  EXPECT_EQ(tabs->selectedIndex(), 2);
  // The pop to the root may need the event loop, so the stack is awaited, unlike the tab index,
  // which must have changed by now.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return hubNav->viewControllers().size() == 1; }));
  ASSERT_NE(loginScreen(), nullptr);
  // Only one alert, however long it waited.
  EXPECT_EQ(alertTexts().count(kForcedText), 1);
}

TEST_F(HubSessionDriverTest, ForcedLogOffWhileLoggedOutDoesNothing) {
  showHubInTabs();
  // Closing the screen without posting "login" leaves the member logged out, and with no login
  // screen up, a new one would be noticed below.
  loginScreen()->dismissViewController(false);
  ASSERT_FALSE(LoginManager::sharedManager()->isLogin());
  hub->onLoggedInElsewhere();
  advance(FindAndNewViewController::kForcedLogOffPollSeconds);
  EXPECT_TRUE(alertTexts().isEmpty());
  EXPECT_EQ(loginScreen(), nullptr);
}

TEST_F(HubSessionDriverTest, LogOffAndFailLoginReturnToTab2AndTheLoginScreen) {
  for (const char *name : {"userDidLogOff", "failLogin"}) {
    SCOPED_TRACE(name);
    LoginManagerTestSeam::reset();
    SessionStore::setSavedCredentials("13800138001", "zhangwei123");
    Preferences::standard().setObject(SessionStore::kTempPhone, "13800138001");
    // The login request is held unanswered. Otherwise the silent sign-in started by the saved
    // login would be refused and could post its own "failLogin" in the middle of the case.
    host.on("/Account/App_Login1", {.hold = true});
    // With a saved login no login screen is up, so logIn() skips the dismissal and just posts
    // "login" while the silent sign-in is still pending.
    logIn();
    ASSERT_TRUE(LoginManager::sharedManager()->isLogin());
    hubNav->pushViewController(new ZoneMainViewController, false);
    // Sets a badge on tab 1 that log-off must clear and a failed login must keep.
    shell.personItem()->setBadgeValue(QStringLiteral("3"));
    tabs->setSelectedIndex(0);
    NotificationCenter::defaultCenter().postNotificationName(QString::fromUtf8(name));
    EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
    EXPECT_EQ(tabs->selectedIndex(), 2);
    ASSERT_NE(loginScreen(), nullptr);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hubNav->viewControllers().size() == 1; }));
    // Only log-off clears the friend-request badge.
    EXPECT_EQ(shell.personItem()->badgeValue().isEmpty(), QString(name) == "userDidLogOff");
    // Lets go of the held request before the next case registers the route again and builds a new
    // hub.
    host.release();
  }
}

TEST_F(HubSessionDriverTest, ProvinceListFillsCityNames) {
  const QString path = QStringLiteral("/Province/GetProvince");
  // The route must exist before the hub is shown, because showing it is what sends the request.
  host.on(path, {.body = R"([{"Name":"北京","Data":["北京市"]},{"Name":"河北","Data":["石家庄","保定"]}])"});
  showHubInTabs();
  ASSERT_TRUE(TestSupport::waitUntil([] { return !LoginManager::sharedManager()->cityNames().isEmpty(); }));
  const QVariantList provinces = LoginManager::sharedManager()->cityNames();
  ASSERT_EQ(provinces.size(), 2);
  EXPECT_EQ(provinces[1].toMap().value("Name").toString(), QStringLiteral("河北"));
  EXPECT_EQ(requestsTo(path).first().method, "POST");
}

TEST_F(HubSessionDriverTest, FailedProvinceListLeavesCityNamesUnset) {
  host.on(QStringLiteral("/Province/GetProvince"), {.status = 500, .body = "oops"});
  showHubInTabs();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !requestsTo("/Province/GetProvince").isEmpty(); }));
  // That nothing happens can't be waited for, so a fixed 20 rounds of event handling give the 500
  // answer time to be processed before the checks.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(LoginManager::sharedManager()->cityNames().isEmpty());
  EXPECT_TRUE(alertTexts().isEmpty());
}

// Three entries depend on isOver, 圈友动态 on isAllowed_, 附近圈友 on isAllowed and the location service,
// and 人脸识别 opens with each of these three flags false. The last row has consent but no location
// service, and the missing location still stops it.
TEST_F(HubSessionDriverTest, MenuEntriesOpenTheirScreensBehindTheirGates) {
  enum class Shows { Page, Gate, Alert };
  struct Case {
    const char *title;
    bool over, allowed, allowed_, services;
    Shows shows;
    const char *pageClass;  // pushed page, or the alert's text
  };
  const QByteArray gate = QByteArray(ProfileCompletionGate::kMessage);
  const Case cases[] = {
      {"好友动态", true, false, false, true, Shows::Page, "WXViewController"},
      {"好友动态", false, false, false, true, Shows::Gate, ""},
      {"我的圈子", true, false, false, true, Shows::Page, "ManageCircleViewController"},
      {"我的圈子", false, false, false, true, Shows::Gate, ""},
      {"书信往来", true, false, false, true, Shows::Page, "LettersViewController"},
      {"书信往来", false, false, false, true, Shows::Gate, ""},
      {"人脸识别", false, false, false, true, Shows::Page, "FaceRecognitionViewController"},
      {"圈友动态", false, false, true, true, Shows::Page, "WXViewController"},
      {"圈友动态", false, false, false, true, Shows::Alert, "您在圈友动态内的评论、点赞以及发布动态，均会被非好友看到，请注意个人隐私保护。"},
      {"附近圈友", false, true, false, true, Shows::Page, "PeoplenearByMeViewController"},
      {"附近圈友", false, false, false, true, Shows::Alert, "查看附近会员时，您也会被附近的人看到，您可以在进入之后设置自己为隐身状态，继续吗？"},
      {"附近圈友", false, true, false, false, Shows::Alert, "未开启定位服务，功能不可用"},
  };
  // One login serves the whole table, so the flags are set anew for each row and the screen is put
  // back at the end of the loop.
  logIn();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.over ? " over" : "") + (c.services ? "" : " no location"));
    LoginManager *login = LoginManager::sharedManager();
    login->setIsOver(c.over);
    login->setIsAllowed(c.allowed);
    login->setIsAllowed_(c.allowed_);
    LocationManager::simulateDevice(c.services, Status::AuthorizedWhenInUse);
    hub->otherButtonPressedWithTitle(QString::fromUtf8(c.title));
    QStringList shown = alertTexts();
    switch (c.shows) {
      case Shows::Page:
        // Two controllers are the hub at the root plus the page just pushed; a blocked entry
        // leaves the stack at one.
        ASSERT_EQ(hubNav->viewControllers().size(), 2);
        // The name comes from Qt's meta-object, so a renamed page class breaks this comparison at
        // run time and not at compile time.
        EXPECT_STREQ(hubNav->topViewController()->metaObject()->className(), c.pageClass);
        EXPECT_TRUE(hubNav->topViewController()->hidesBottomBarWhenPushed());
        EXPECT_TRUE(shown.isEmpty());
        break;
      case Shows::Gate:
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(gate)});
        EXPECT_EQ(hubNav->viewControllers().size(), 1);
        break;
      case Shows::Alert:
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.pageClass)});
        EXPECT_EQ(hubNav->viewControllers().size(), 1);
        break;
    }
    // Without this and the pop below, the next row would find the old alert in alertTexts() or a
    // stack of three.
    for (auto *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    hubNav->popToRootViewController(false);
  }
}

TEST_F(HubSessionDriverTest, ConsentsOpenThePageAndLastTheRun) {
  struct Case {
    const char *title;
    QString text, yes;
    const char *pageClass;
    const char *pageTitle;  // the menu entry and the page it opens may be named apart
    // A function and not a stored bool, because the flag has to be read after the button is
    // tapped, not when the table is built.
    std::function<bool()> consent;
  };
  const Case cases[] = {
      {"附近圈友", kNearbyConsent, QStringLiteral("好的"), "PeoplenearByMeViewController", "附近的人",
       [] { return LoginManager::sharedManager()->isAllowed(); }},
      {"圈友动态", kFeedNotice, QStringLiteral("好的"), "WXViewController", "圈友动态",
       [] { return LoginManager::sharedManager()->isAllowed_(); }},
  };
  logIn();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.title);
    hub->otherButtonPressedWithTitle(QString::fromUtf8(c.title));
    ui::AlertController *alert = alertWithText(c.text);
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->tapButton(c.yes));
    // The page may be pushed some time after the tap, so the stack is awaited here; the second
    // entry below needs no wait.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hubNav->viewControllers().size() == 2; }));
    EXPECT_STREQ(hubNav->topViewController()->metaObject()->className(), c.pageClass);
    EXPECT_EQ(hubNav->topViewController()->title(), QString::fromUtf8(c.pageTitle));
    EXPECT_TRUE(c.consent());
    hubNav->popToRootViewController(false);
    // The second time goes straight in.
    hub->otherButtonPressedWithTitle(QString::fromUtf8(c.title));
    // Also shows that the consent alert itself has gone, since alertTexts() lists whatever is
    // still visible.
    EXPECT_TRUE(alertTexts().isEmpty());
    EXPECT_EQ(hubNav->viewControllers().size(), 2);
    hubNav->popToRootViewController(false);
  }
  // A new run asks again.
  LoginManagerTestSeam::reset();
  EXPECT_FALSE(LoginManager::sharedManager()->isAllowed());
  EXPECT_FALSE(LoginManager::sharedManager()->isAllowed_());
}

TEST_F(HubSessionDriverTest, ZoneButtonAndMenuAreOnThePage) {
  logIn();
  ASSERT_NE(hub->circle(), nullptr);
  // Six matches the number of different titles tried in
  // MenuEntriesOpenTheirScreensBehindTheirGates; a new button needs rows there too.
  EXPECT_EQ(hub->circle()->btnArray().size(), 6);
  hub->zoneButtonPressed();
  ASSERT_EQ(hubNav->viewControllers().size(), 2);
  EXPECT_NE(qobject_cast<ZoneMainViewController *>(hubNav->topViewController()), nullptr);
}

}  // namespace

namespace {
TEST_F(HubSessionDriverTest, CentreButtonSwapsTitleAndBannersOneAnimationAtATime) {
  logIn();
  QAbstractButton *centre = hub->circle()->buttonCenter();
  const int width = int(ui::Screen::width());
  const int i1Start = hub->i1()->x();
  // The banner must start left of the screen, or the shift by one width below would not bring it
  // in.
  ASSERT_LT(i1Start, 0);
  advance(1);  // the title has come in
  centre->click();
  EXPECT_FALSE(centre->isEnabled());
  // A second tap during the animation does nothing.
  centre->click();
  // Runs the virtual clock past the end of the animation, which is what enables the button again.
  advance(1.1);
  EXPECT_TRUE(centre->isEnabled());
  // The shift is exactly one screen width: with a width of 320 and a start of -320, for example,
  // the banner ends at 0. A second tap that counted would spoil this position.
  EXPECT_EQ(hub->i1()->x(), i1Start + width);
  // Back: the banners leave on the other side, then return to their starting sides.
  centre->click();
  advance(1.1);
  EXPECT_TRUE(centre->isEnabled());
  EXPECT_EQ(hub->i1()->x(), i1Start);
}
}  // namespace
