// Robot accounts and menus, and the nicknames of member profiles.
#include <QCoreApplication>
#include <QTest>

#include "ChatMessagingFixture.h"
#include "ImClient.h"
#include "Preferences.h"
#include "RobotManager.h"
#include "TestSupport.h"
#include "UserProfileManager.h"

namespace {
ImRobot robotsTestRobot(const QString &account, const QString &nickname) {
  ImRobot r;
  r.account = account;
  r.nickname = nickname;
  return r;
}
// The body is the same plain text for every message, so only the extra fields can decide whether
// it counts as a menu.
ImMessagePtr robotsTestMessage(const QVariantMap &ext) {
  ImMessagePtr m = ImMessage::create("bot1", {ImMessageBody::createWith(ImTextContent::create("菜单"))});
  m->setCustomFields(ext);
  return m;
}
}  // namespace

// These tests set no chat service, so the cache holds just what they add to it.
class RobotManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { RobotManager::sharedInstance().reset(); }
  void TearDown() override {
    RobotManager::sharedInstance().reset();
    RobotManager::sharedInstance().setChatService(nullptr);
  }
  RobotManager &robots = RobotManager::sharedInstance();
};

TEST_F(RobotManagerTest, AccountsMatchLowerCasedAndTheCacheIsReplacedWhole) {
  robots.addRobotsToMemory(ImRobotList{robotsTestRobot("bot1", "小助手")});
  EXPECT_TRUE(robots.isRobotWithUsername("Bot1"));
  EXPECT_EQ(robots.getRobotNickWithUsername("BOT1"), QStringLiteral("小助手"));
  // An unknown account comes back exactly as it was passed in, "Bot2" and not "bot2".
  EXPECT_EQ(robots.getRobotNickWithUsername("Bot2"), QStringLiteral("Bot2"));
  EXPECT_FALSE(robots.isRobotWithUsername("Bot2"));

  // An empty list in either form leaves the cache as it was; it does not clear it.
  robots.addRobotsToMemory(ImRobotList{});
  robots.addRobotsToMemory(QVariantList{});
  EXPECT_TRUE(robots.isRobotWithUsername("bot1"));

  // The list mixes a robot with a bare string. The string is skipped, "Helper" is stored under the
  // key "helper", and the earlier bot1 goes because a list with robots replaces the whole cache.
  robots.addRobotsToMemory(QVariantList{QVariant::fromValue(robotsTestRobot("Helper", "客服")), QStringLiteral("bot1")});
  EXPECT_EQ(robots.robotSource().keys(), QStringList({"helper"}));
  EXPECT_FALSE(robots.isRobotWithUsername("bot1"));
}

TEST_F(RobotManagerTest, MenusNeedAllThreeKeys) {
  // The digest of this menu is its title, "T". Its content is the title and then each list entry
  // on a line of its own, "T\na\nb".
  const QVariantMap choice{{"title", "T"}, {"list", QVariantList{"a", "b"}}};
  struct Case {
    const char *name;
    QVariantMap ext;
    bool menu;
  };
  // The marker only has to be present: the value "no" still makes a menu. Taking away the marker,
  // msgtype or the choice inside it makes the message an ordinary one, and both texts are then
  // empty.
  const Case cases[] = {
      {"menu", {{"em_robot_message", 1}, {"msgtype", QVariantMap{{"choice", choice}}}}, true},
      {"marker of any value", {{"em_robot_message", "no"}, {"msgtype", QVariantMap{{"choice", choice}}}}, true},
      {"no msgtype", {{"em_robot_message", true}}, false},
      {"no choice", {{"em_robot_message", true}, {"msgtype", QVariantMap{{"other", 1}}}}, false},
      {"no marker", {{"msgtype", QVariantMap{{"choice", choice}}}}, false},
      {"no extras", {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const ImMessagePtr m = robotsTestMessage(c.ext);
    EXPECT_EQ(robots.isRobotMenuMessage(*m), c.menu);
    EXPECT_EQ(robots.getRobotMenuMessageDigest(*m), c.menu ? "T" : "");
    EXPECT_EQ(robots.getRobotMenuMessageContent(*m), c.menu ? "T\na\nb" : "");
  }
  EXPECT_EQ(RobotMenuExt::sentMarker(), QVariantMap({{"em_robot_message", true}}));
}

class RobotManagerStandinTest : public ChatMessagingSuite {
 protected:
  // The manager lets go of the service before the base class ends the clients that own it.
  void TearDown() override {
    RobotManager::sharedInstance().reset();
    RobotManager::sharedInstance().setChatService(nullptr);
    ChatMessagingSuite::TearDown();
  }
};

TEST_F(RobotManagerStandinTest, FillsFromTheServiceWhileItsListIsEmpty) {
  RobotManager &robots = RobotManager::sharedInstance();
  robots.reset();
  robots.setChatService(&zhang->chatService());
  EXPECT_FALSE(robots.isRobotWithUsername("Robot_XiaoCheng"));  // nothing fetched yet
  bool done = false;
  // The callback only sets a flag and hands nothing to the manager, so the lookup after it has to
  // find the robots through the service.
  zhang->chatService().fetchRobotsAsync([&](const ImRobotList &, const ImError &) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  EXPECT_TRUE(robots.isRobotWithUsername("Robot_XiaoCheng"));
  EXPECT_EQ(robots.getRobotNickWithUsername("robot_xiaocheng"), QStringLiteral("诚信小助手"));
}

// The service fetches robots only when asked: an empty list is asked for, a
// failed ask leaves the cache empty for the next call to try again, and an
// answer that comes after a reset is dropped.
TEST_F(RobotManagerStandinTest, AnEmptyServiceListIsAskedForAndItsAnswerFillsTheCache) {
  RobotManager &robots = RobotManager::sharedInstance();
  robots.reset();
  robots.setChatService(&zhang->chatService());
  // With robots already in the service's list the lookup below could succeed without asking, and
  // nothing would be tested.
  ASSERT_TRUE(zhang->chatService().robotAccounts().isEmpty());
  // Zhang's own fetch, queued behind any the manager sent: once it answers, so did those.
  auto roundTrip = [&] {
    bool done = false;
    zhang->chatService().fetchRobotsAsync([&](const ImRobotList &, const ImError &) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    QCoreApplication::processEvents();
  };

  // Asked, then reset before the answer: the answer is stale.
  EXPECT_FALSE(robots.isRobotWithUsername("Robot_XiaoCheng"));
  robots.reset();
  roundTrip();
  // The cache is read directly, because a lookup on an empty cache may itself ask the service and
  // fill it.
  EXPECT_TRUE(robots.robotSource().isEmpty()) << "an answer from before the reset";

  // Signed out, the ask fails and the cache stays empty.
  ImClient &wang = signedIn(imseed::kWang);
  robots.reset();
  robots.setChatService(&wang.chatService());
  bool out = false;
  wang.chatService().signOutAsync(false, [&](const ImError &) { out = true; });
  // Sign-out has to be complete first, or the ask below could still be answered.
  ASSERT_TRUE(waitFor([&] { return out; }));
  EXPECT_FALSE(robots.isRobotWithUsername("robot_xiaocheng"));
  // Gives a wrongly accepted answer time to arrive before the cache is checked.
  TestSupport::pauseThenCheckNothing(20);
  QCoreApplication::processEvents();
  EXPECT_TRUE(robots.robotSource().isEmpty());

  // Signed in again (its list empty), a later call asks again and the answer fills the cache.
  wang.chatService().setSessionToken(imseed::apiToken(standin->httpPort(), imseed::kWang));
  signIn(wang, imseed::kWang.cruID);
  // The list must be empty again, so that the robots can only come from a new ask.
  ASSERT_TRUE(wang.chatService().robotAccounts().isEmpty());
  EXPECT_FALSE(robots.isRobotWithUsername("robot_xiaocheng")) << "asked, not yet answered";
  // Waits on the cache and makes no further lookups, so the single ask just above must be the one
  // that fills it.
  ASSERT_TRUE(waitFor([&] { return !robots.robotSource().isEmpty(); })) << "failed asks do not block later ones";
  EXPECT_TRUE(robots.isRobotWithUsername("Robot_XiaoCheng"));
  EXPECT_EQ(robots.getRobotNickWithUsername("robot_xiaocheng"), QStringLiteral("诚信小助手"));
}

TEST(UserProfileManagerTest, NicknamesFallBackToTheAccount) {
  UserProfileManager &profiles = UserProfileManager::sharedInstance();
  profiles.clearBackendProfiles();
  EXPECT_EQ(profiles.getNickNameWithUsername("100231"), QStringLiteral("100231"));
  EXPECT_EQ(profiles.getUserProfileByUsername("100231"), nullptr);

  // The second field is the account and the third the nickname.
  profiles.cacheProfile({"", "100231", "张伟", ""});
  profiles.cacheProfile({"", "1002417", "", ""});
  profiles.cacheProfile({"", "", "无名", ""});
  EXPECT_EQ(profiles.getNickNameWithUsername("100231"), QStringLiteral("张伟"));
  EXPECT_EQ(profiles.getNickNameWithUsername("1002417"), QStringLiteral("1002417"));
  ASSERT_TRUE(profiles.getUserProfileByUsername("1002417"));
  // Three profiles were offered and two kept: the one without an account is dropped, while the one
  // without a nickname stays and shows its account instead.
  EXPECT_EQ(profiles.users().size(), 2);
  // Exactly the account: no case folding.
  profiles.cacheProfile({"", "Ab1", "甲", ""});
  // The profile is stored as "Ab1", so "ab1" is unknown and comes back unchanged. Robot accounts
  // differ here, as they match in any case.
  EXPECT_EQ(profiles.getNickNameWithUsername("ab1"), QStringLiteral("ab1"));

  // Anyone may read a profile object, only its owner change it.
  EXPECT_TRUE(profiles.defaultACL().publicRead());
  EXPECT_FALSE(profiles.defaultACL().publicWrite());
  EXPECT_TRUE(profiles.defaultACL().currentUserAccess());
  profiles.clearBackendProfiles();
  EXPECT_TRUE(profiles.users().isEmpty());
}

// Adds nothing to the messaging fixture; it gives the test below a suite name of its own.
class UserProfileManagerStandinTest : public ChatMessagingSuite {};

TEST_F(UserProfileManagerStandinTest, InitAndClearFollowTheSignedInAccount) {
  // The profile manager is never passed an account, so the test signs in the process-wide client
  // and not one made by the suite.
  ImClient &app = ImClient::shared();
  app.setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
  app.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  app.chatService().setSessionToken(imseed::apiToken(standin->httpPort(), imseed::kLiu));
  signIn(app, imseed::kLiu.cruID);

  const QString key = UserProfileManager::objectIdKey("100264");
  // Stored before initBackendProfiles(), which is expected to pick it up as the object id. The
  // second member's key is there to show that clearing removes one key only.
  Preferences::standard().setString(key, "obj-42");
  Preferences::standard().setString(UserProfileManager::objectIdKey("100231"), "other");
  UserProfileManager &profiles = UserProfileManager::sharedInstance();
  // A profile from before the init, so the empty list checked below shows that init drops old
  // ones.
  profiles.cacheProfile({"", "100231", "张伟", ""});
  profiles.initBackendProfiles();
  EXPECT_EQ(profiles.objectId(), "obj-42");
  EXPECT_EQ(profiles.currentUsername(), "100264");
  EXPECT_TRUE(profiles.users().isEmpty());

  profiles.clearBackendProfiles();
  EXPECT_TRUE(profiles.objectId().isEmpty());
  EXPECT_TRUE(profiles.currentUsername().isEmpty());
  EXPECT_FALSE(Preferences::standard().contains(key));
  // Another member's key stays.
  EXPECT_EQ(Preferences::standard().stringForKey(UserProfileManager::objectIdKey("100231")), "other");
  app.chatService().signOut(false);
}
