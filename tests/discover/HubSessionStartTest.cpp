// The hub's session start: which saved logins count, and once per hub.
#include <gtest/gtest.h>

#include "FindAndNewViewController.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "Preferences.h"
#include "SessionStore.h"

// Checks the hub's session rules on a bare hub, with no window, tab frame or test host. Since
// saved logins and the logged-in flag live in shared singletons, SetUp clears both before a case
// and TearDown resets LoginManager after it.
class HubSessionStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
  }
  void TearDown() override { LoginManagerTestSeam::reset(); }
};

// The username needs at least 8 characters: 8 passes and 7 fails. The phone needs 11 digits, and a
// number stored as an integer counts like a string.
TEST_F(HubSessionStartTest, SavedLoginNeedsUsernameOf8AndPhoneOf11) {
  struct Case {
    const char *name;
    QString username;
    QVariant phone;
    bool saved;
  };
  const Case cases[] = {
      {"10 and 11", "1380013800", "13800138001", true},
      {"8 and 11", "13800138", "13800138001", true},
      {"7 characters", "1380013", "13800138001", false},
      {"phone missing", "13800138001", QVariant(), false},
      {"phone of 10", "13800138001", "1380013800", false},
      {"numeric phone", "13800138001", 13800138001LL, true},
      {"no username", "", "13800138001", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().clear();
    if (!c.username.isEmpty()) SessionStore::setSavedCredentials(c.username, QStringLiteral("pw123456"));
    Preferences::standard().setObject(SessionStore::kTempPhone, c.phone);
    EXPECT_EQ(FindAndNewViewController::hasSavedLogin(), c.saved);
  }
}

// Calls the handlers directly, so no notification has to be delivered.
TEST_F(HubSessionStartTest, LoginNotificationSetsTheLoggedInState) {
  FindAndNewViewController hub;
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
  hub.userDidLoginSeccessed();
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
  hub.failLogin();
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
}

TEST_F(HubSessionStartTest, SessionStartRunsOncePerHub) {
  FindAndNewViewController hub;
  hub.lllllll();
  EXPECT_EQ(hub.times(), 1);
  // The second call must find the count at 1 and leave it there, which is what keeps a hub shown
  // again from starting another session.
  hub.lllllll();
  EXPECT_EQ(hub.times(), 1);
}
