// The hub's operations that no view calls: the tag table of ButtonPressed,
// the bare logged-in state of userDidLogin and the empty bar button action.
#include <gtest/gtest.h>
#include "WebReady.h"

#include <QPushButton>

#include "Application.h"
#include "BusinessCardViewController.h"
#include "HubFixture.h"
#include "StatusHud.h"
#include "TabBar.h"

namespace {
using namespace hubtest;

// Credit query is a web page; the engine needs its switches before it starts.

class HubUnwiredEntriesTest : public HubFixture {
 protected:
  // The base TearDown closes ui::AlertView alerts but not ui::AlertController ones, so those are
  // dismissed here first, while the window still exists.
  void TearDown() override {
    for (auto *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ui::StatusHud::hideStatus();
    HubFixture::TearDown();
  }
  // What ButtonPressed receives: a button carrying its tag.
  static std::unique_ptr<QAbstractButton> tagged(long long tag) {
    // The tag is a dynamic Qt property, as QPushButton has no tag of its own. The caller owns the
    // button and must keep it alive during the call.
    auto button = std::make_unique<QPushButton>();
    button->setProperty("tag", tag);
    return button;
  }
};

// The table covers the tags 10086 to 10094 and their neighbours 10085 and 10095, which must do
// nothing. Tag 10090 has three rows: consent and location open the page, missing consent asks for
// it, and a missing location service stops it even with consent.
TEST_F(HubUnwiredEntriesTest, ButtonPressedOpensTheScreenOfTheTag) {
  enum class Shows { Page, Alert, Nothing };
  struct Case {
    long long tag;
    bool allowed, services;
    Shows shows;
    const char *what;  // the pushed page's class, or the alert's text
  };
  const Case cases[] = {
      {10086, false, true, Shows::Page, "WXMenuController"},
      {10087, false, true, Shows::Page, "ManageCircleViewController"},
      {10088, false, true, Shows::Page, "BusinessCardViewController"},
      {10089, false, true, Shows::Page, "ManageMyCreditViewController"},
      {10090, true, true, Shows::Page, "PeoplenearByMeViewController"},
      {10090, false, true, Shows::Alert, "查看附近会员时，您也会被附近的人看到，您可以在进入之后设置自己为隐身状态，继续吗？"},
      {10090, true, false, Shows::Alert, "未开启定位服务，功能不可用"},
      {10091, false, true, Shows::Page, "FaceRecognitionViewController"},
      {10092, false, true, Shows::Page, "VelquorViewController"},
      {10093, false, true, Shows::Page, "MyCreditLifeViewController"},
      {10094, false, true, Shows::Page, "HelpOthersViewController"},
      {10085, true, true, Shows::Nothing, ""},
      {10095, true, true, Shows::Nothing, ""},
      {0, true, true, Shows::Nothing, ""},
      {107, true, true, Shows::Nothing, ""},
  };
  // Stops the test before a page is opened if the web engine has not been prepared.
  ASSERT_TRUE(kWebReady);
  logIn();
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + (c.allowed ? " allowed" : "") + (c.services ? "" : " no location"));
    LoginManager *login = LoginManager::sharedManager();
    // None of the entries asks for a complete profile.
    login->setIsOver(false);
    login->setIsAllowed(c.allowed);
    LocationManager::simulateDevice(c.services, Status::AuthorizedWhenInUse);
    auto button = tagged(c.tag);
    hub->ButtonPressed(button.get());
    const QStringList shown = alertTexts();
    switch (c.shows) {
      case Shows::Page:
        ASSERT_EQ(hubNav->viewControllers().size(), 2);
        EXPECT_STREQ(hubNav->topViewController()->metaObject()->className(), c.what);
        EXPECT_TRUE(hubNav->topViewController()->hidesBottomBarWhenPushed());
        // Prints the unexpected alert texts on failure, which tells which check blocked the page.
        EXPECT_TRUE(shown.isEmpty()) << shown.join(",").toStdString();
        break;
      case Shows::Alert:
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.what)});
        EXPECT_EQ(hubNav->viewControllers().size(), 1);
        break;
      case Shows::Nothing:
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(hubNav->viewControllers().size(), 1);
        break;
    }
    // The rows share one hub, so alerts and the pushed page must go before the next tag is
    // pressed; the event round lets queued work of the closed page finish.
    for (auto *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    hubNav->popToRootViewController(false);
    QCoreApplication::processEvents();
  }
}

TEST_F(HubUnwiredEntriesTest, ButtonPressedReadsTheTagOfTheAppsOwnButtonsAndIgnoresNoSender) {
  logIn();
  // A call without a sender must return without touching the stack, which still holds just the
  // hub.
  hub->ButtonPressed(nullptr);
  EXPECT_EQ(hubNav->viewControllers().size(), 1);
  RoundImageButton button;
  // This button type carries its tag through setTag(), so the case covers a different sender from
  // the plain buttons made by tagged().
  button.setTag(FindAndNewViewController::kBusinessCardTag);
  hub->ButtonPressed(&button);
  ASSERT_EQ(hubNav->viewControllers().size(), 2);
  auto *card = qobject_cast<BusinessCardViewController *>(hubNav->topViewController());
  ASSERT_NE(card, nullptr);
  // Plain creation: the member's own card.
  EXPECT_EQ(card->cruID(), QStringLiteral(""));
  // Qt treats a null and an empty QString as equal, so the comparison above can't tell them apart
  // and this separate check is needed.
  EXPECT_FALSE(card->cruID().isNull());
}

// Puts the state that userDidLogin() should change, and the state it should leave alone, at values
// that differ from a normal login. The checks after the call can then tell the two groups apart.
TEST_F(HubUnwiredEntriesTest, UserDidLoginEntersTheLoggedInStateOnly) {
  showHubInTabs();
  loginScreen()->dismissViewController(false);
  LoginManager *login = LoginManager::sharedManager();
  login->setCanShowLoginViewControllerView(false);
  // Disables the circle, so finding it enabled after the call is an effect of userDidLogin().
  hub->setUserEnable(false);
  tabs->tabBar()->setHidden(true);
  ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::Default);
  PushService::shared().setTagsAndAlias(QSet<QString>{QStringLiteral("old")}, QStringLiteral("someone"));
  QCoreApplication::processEvents();

  hub->userDidLogin();

  EXPECT_TRUE(login->isLogin());
  EXPECT_TRUE(hub->circle()->isEnabled());
  EXPECT_EQ(ui::Application::shared().statusBarStyle(), ui::Application::StatusBarStyle::LightContent);
  ASSERT_NO_FATAL_FAILURE(expectAliasBoundAndPositionReported());
  // What only the "login" handler does stays undone.
  EXPECT_FALSE(hints().contains(QStringLiteral("连接成功")));
  // The flag and the hidden tab bar keep the values set above; the "login" handler, by contrast,
  // turns the flag back to true.
  EXPECT_FALSE(login->canShowLoginViewControllerView());
  EXPECT_TRUE(tabs->tabBar()->isHidden());
}

// Overrides the accepting route from SetUp, so position reports fail. The first report and three
// repeats make 4 requests, and the count then stands at 4, above the limit of 3.
TEST_F(HubUnwiredEntriesTest, UserDidLoginSendsNoPositionReportAfterFourFailedOnes) {
  // Each failure starts the report again while the count is at most 3.
  host.on("/API/RefrshUserPoint", {.status = 500, .body = "down"});
  showHubInTabs();
  loginScreen()->dismissViewController(false);
  hub->updateLocationWithType(QStringLiteral("2"));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return requestsTo("/API/RefrshUserPoint").size() == 4; }));
  // A fifth request would be sent from the event loop, so 20 rounds give it the chance to appear
  // before the count is checked.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  ASSERT_EQ(hub->updateLocationTimes(), 4);
  hub->userDidLogin();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  // The total is still 4, so the used-up count also blocks the report that a login normally
  // starts, while the login itself goes through.
  EXPECT_EQ(requestsTo("/API/RefrshUserPoint").size(), 4);
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
}

TEST_F(HubUnwiredEntriesTest, BarButtonItemPressedChangesNothing) {
  logIn();
  // Keeps the list of pages from before the call, so the comparison covers which controllers are
  // on the stack and not just how many.
  const auto pages = hubNav->viewControllers();
  hub->barButtonItemPressed();
  EXPECT_EQ(hubNav->viewControllers(), pages);
  EXPECT_EQ(hub->presentedViewController(), nullptr);
  EXPECT_TRUE(alertTexts().isEmpty());
}

}  // namespace
