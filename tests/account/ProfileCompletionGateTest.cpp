// The gate in front of member-only actions: a complete profile passes
// silently; otherwise the alert asks, "好的" opens profile completion at the
// identity step for "tempPhone" on the presenting controller, "不" does nothing.
#include <gtest/gtest.h>

#include "AddMessage_1ViewController.h"
#include "NavigationController.h"
#include "ProfileCompletionGate.h"
#include "ProfileRecoveryFixture.h"

// Sets the shared isOver flag and, where it matters, the stored "tempPhone", then calls the gate
// and follows what appears on the controller it was given. The gate's answer comes back at once,
// while the alert's buttons act afterwards, so the tests move the clock after a tap before they
// look. Both settings outlive a single test, which is why SetUp remembers the flag and TearDown
// restores it and removes the phone.
class ProfileCompletionGateTest : public ProfileRecoveryFixture {
 protected:
  void SetUp() override {
    ProfileRecoveryFixture::SetUp();
    wasOver = LoginManager::sharedManager()->isOver();
    page = new ui::ViewController;
    nav = new ui::NavigationController(page);
    // The window shows nav and nav holds page, so a test can hand either of them to the gate.
    window->setRootViewController(nav);
  }
  void TearDown() override {
    LoginManager::sharedManager()->setIsOver(wasOver);
    Preferences::standard().removeObject(QStringLiteral("tempPhone"));
    ProfileRecoveryFixture::TearDown();
  }
  bool wasOver = false;
  ui::ViewController *page = nullptr;
  ui::NavigationController *nav = nullptr;
};

TEST_F(ProfileCompletionGateTest, CompleteProfilePassesWithoutAnAlert) {
  LoginManager::sharedManager()->setIsOver(true);
  EXPECT_TRUE(ProfileCompletionGate::check(nav));
  EXPECT_EQ(topAlertController(), nullptr);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
}

TEST_F(ProfileCompletionGateTest, IncompleteProfileAsksAndYesOpensTheIdentityStep) {
  struct Case {
    QVariant tempPhone;
    QString shown;
  };
  // The phone may be stored as text or as a number, and both must show the same digits;
  // 13912345672 is too large for 32 bits, hence qint64. The last row has to replace the number
  // left by the row before, and a missing phone shows as "(null)".
  const Case cases[] = {{QStringLiteral("13912345672"), QStringLiteral("13912345672")},
                        {QVariant(qint64(13912345672)), QStringLiteral("13912345672")},
                        {QVariant(), QStringLiteral("(null)")}};
  LoginManager::sharedManager()->setIsOver(false);
  for (const Case &c : cases) {
    Preferences::standard().setObject(QStringLiteral("tempPhone"), c.tempPhone);
    EXPECT_FALSE(ProfileCompletionGate::check(nav));
    ui::AlertController *alert = topAlertController();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->presentingViewController(), nav);
    EXPECT_EQ(alert->title(), QStringLiteral("温馨提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("您没有完善资料，没有权限使用该功能，请前往完善资料"));
    ASSERT_EQ(alert->actions().size(), 2);
    EXPECT_EQ(alert->actions()[0].title(), QStringLiteral("好的"));
    EXPECT_EQ(alert->actions()[1].title(), QStringLiteral("不"));
    ASSERT_TRUE(alert->tapButton(QStringLiteral("好的")));
    clock->advance(1.0);
    auto *screen = qobject_cast<AddMessage_1ViewController *>(nav->presentedViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->step(), 1);
    EXPECT_EQ(screen->number(), c.shown);
    EXPECT_EQ(screen->pwd(), QString(""));
    // Back on the identity page closes the screen at once.
    screen->backButtonPressed();
    clock->advance(1.0);
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    flushDeletes();
  }
}

TEST_F(ProfileCompletionGateTest, NoLeavesEverythingAsItWas) {
  LoginManager::sharedManager()->setIsOver(false);
  Preferences::standard().setObject(QStringLiteral("tempPhone"), QStringLiteral("13912345672"));
  // The gate gets page this time, and both page and nav are checked below, as either could have
  // ended up presenting something.
  EXPECT_FALSE(ProfileCompletionGate::check(page));
  ui::AlertController *alert = topAlertController();
  ASSERT_NE(alert, nullptr);
  ASSERT_TRUE(alert->tapButton(QStringLiteral("不")));
  clock->advance(1.0);
  EXPECT_EQ(topAlertController(), nullptr);
  EXPECT_EQ(page->presentedViewController(), nullptr);
  EXPECT_EQ(nav->presentedViewController(), nullptr);
  // Declining does not count as completing the profile, so a later check would ask again.
  EXPECT_FALSE(LoginManager::sharedManager()->isOver());
}
