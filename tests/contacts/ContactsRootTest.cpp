// The contacts tab root: title, "login" observer and the friend-request badge.
#include <gtest/gtest.h>

#include "MyAttentionViewController.h"
#include "NotificationCenter.h"
#include "PersonsAndGroupViewController.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "TabBarItem.h"
#include "TabItemsDelegate.h"

// Every test starts from empty preferences, a user record with cruID 100231 and the fixture's own
// tab items as the current delegate, so a badge the page sets can be read back from items.
class ContactsRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::standard().clear();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
    AppDelegateAccess::setCurrent(&items);
  }
  // The delegate pointer refers to a member of this fixture, so it is unset before that member is
  // destroyed.
  void TearDown() override { AppDelegateAccess::setCurrent(nullptr); }
  TabItemsDelegate items;
};

TEST_F(ContactsRootTest, TitlesOfTheTwoTabRoots) {
  PersonsAndGroupViewController persons;
  MyAttentionViewController attention;
  EXPECT_EQ(persons.title(), QStringLiteral("好友录"));
  EXPECT_EQ(attention.title(), QStringLiteral("关注者"));
}

TEST_F(ContactsRootTest, BadgeCountsRequestsOfTypeTwo) {
  struct Case {
    const char *name;
    QVariant stored;
    QString badge;
  };
  // Type 2 counts both as a number and as text: the mixed case holds one of each and gives "2".
  const QVariantMap two{{"type", 2}}, twoText{{"type", "2"}}, one{{"type", 1}};
  const Case cases[] = {
      {"none stored", QVariant(), ""},
      {"mixed", QVariantList{two, one, twoText, QVariantMap{}}, "2"},
      {"only others", QVariantList{one, QVariantMap{{"type", "x"}}}, ""},
      {"not a list", QVariantMap{{"type", 2}}, ""},
      {"non-map entries", QVariantList{"2", 2, two}, "1"},
  };
  PersonsAndGroupViewController persons;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A stale 9 is put there before each case, so an expected empty badge proves that
    // caculateNumber cleared it.
    items.person->setBadgeValue(QStringLiteral("9"));
    Preferences::standard().setObject(QStringLiteral("100231_newF"), c.stored);
    persons.caculateNumber();
    EXPECT_EQ(items.person->badgeValue(), c.badge);
  }
}

TEST_F(ContactsRootTest, LoginRefreshesTheBadge) {
  PersonsAndGroupViewController persons;
  // Stored after the page was built and with no direct call to caculateNumber, so the "1" must
  // come from the login post.
  Preferences::standard().setObject(QStringLiteral("100231_newF"), QVariantList{QVariantMap{{"type", 2}}});
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("login"));
  EXPECT_EQ(items.person->badgeValue(), QStringLiteral("1"));
}
