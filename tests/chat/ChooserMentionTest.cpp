// The friend chooser in its mention mode: the group's members come from the
// roster lookup of the stand-in, unverified members cannot be chosen, and
// the chosen records go back to the chat before the page closes.
#include <QCoreApplication>
#include <QPushButton>

#include "ApiHttpClient.h"
#include "ChatMessagingFixture.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "Window.h"

class ChooserMentionTest : public StandinSuite {
 protected:
  void SetUp() override {
    // Sessions age on the host's real clock; the app clock starts at it.
    clock = std::make_shared<VirtualClock>(double(QDateTime::currentSecsSinceEpoch()));
    // Installed before the window and the page exist, so delays they start count on this clock.
    Clock::install(clock);
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    window = std::make_unique<ui::Window>();
    // The plain root makes the stack one deep; the chooser makes it two, which is what the size
    // checks count.
    nav = new ui::NavigationController(new ui::ViewController);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    window.reset();
    // No event loop runs between tests, so objects waiting for deleteLater are deleted here, while
    // clock and host are still in place.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // An invalid QVariant drops the token. Client and preferences each hold a copy, and a later
    // test relies on starting without a session.
    ApiHttpClient::sharedClient()->setValue(QVariant(), QStringLiteral("token"));
    Preferences::standard().removeObject(QStringLiteral("token"));
    HostConfig::reset();
    ui::StatusHud::hideStatus();
    Clock::install(nullptr);
  }
  CreateGroupChooseFriendsViewController *openChooser(const QStringList &members, QVariantList *chosen, int *calls) {
    auto *page = new CreateGroupChooseFriendsViewController;
    page->setType(4);
    ImGroup group;
    group.groupId = QStringLiteral("1445330000001");
    group.memberAccounts = members;
    page->setGroup(group);
    // The block writes through pointers to the test's locals, so it may run only while the test
    // body does.
    page->setAtSomebodyBlock([chosen, calls](const QVariantList &list) {
      *chosen = list;
      // Counted apart from the list, so a second call with the same list would still be noticed.
      ++*calls;
    });
    nav->pushViewController(page, false);
    return page;
  }
  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) out << hud->caption();
    return out;
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::NavigationController *nav = nullptr;
};

TEST_F(ChooserMentionTest, MembersAreOfferedAndTheChosenGoBack) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  ASSERT_FALSE(token.isEmpty());
  ApiHttpClient::sharedClient()->setValue(token, QStringLiteral("token"));
  Preferences::standard().setString(QStringLiteral("token"), token);
  QVariantList chosen;
  int calls = 0;
  // Three accounts go in and two entries come out: 999999 yields none.
  auto *page = openChooser({"1002417", "100264", "999999"}, &chosen, &calls);
  EXPECT_EQ(page->title(), QStringLiteral("选择好友"));
  EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("加载中..."));
  ASSERT_TRUE(QTest::qWaitFor([&] { return page->offeredEntries().size() == 2; }, 5000)) << page->offeredEntries().size() << ui::StatusHud::isVisible();
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(page->friendsTable()->numberOfRowsInSection(0), 2);

  // 刘洋 (100264) has no verified identity: refused, not marked.
  page->didSelectRowAtIndexPath(page->friendsTable(), ui::IndexPath::indexPathForRow(1, 0));
  EXPECT_TRUE(hints().contains(QStringLiteral("该好友未实名认证，不能添加")));
  EXPECT_TRUE(page->choosenFriendsArr().isEmpty());

  page->didSelectRowAtIndexPath(page->friendsTable(), ui::IndexPath::indexPathForRow(0, 0));
  ASSERT_EQ(page->choosenFriendsArr().size(), 1);
  EXPECT_EQ(page->friendsIconScroll()->findChildren<QPushButton *>().size(), 1);
  EXPECT_EQ(page->friendsIconScroll()->geometry().y(), 0);

  page->leftBarButtonItemPressed();
  page->leftBarButtonItemPressed();  // a second press does nothing
  EXPECT_EQ(calls, 1);
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen.first().toMap().value("yl3").toString(), QStringLiteral("李娜"));
  EXPECT_EQ(nav->viewControllers().size(), 2);
  // The page is still there after 0.2 s and gone after 0.26 s, so the closing delay lies between
  // the two.
  clock->advance(0.2);
  EXPECT_EQ(nav->viewControllers().size(), 2);
  clock->advance(0.06);
  EXPECT_EQ(nav->viewControllers().size(), 1);
}

// The sender is a member of his group too, but no one he would mention.
TEST_F(ChooserMentionTest, TheSenderIsNotOffered) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  ASSERT_FALSE(token.isEmpty());
  ApiHttpClient::sharedClient()->setValue(token, QStringLiteral("token"));
  Preferences::standard().setString(QStringLiteral("token"), token);
  Preferences::standard().setObject(SessionStore::kUserInfo, QVariantMap{{"cruID", imseed::kZhang.cruID}});
  QVariantList chosen;
  int calls = 0;
  auto *page = openChooser({imseed::kZhang.cruID, "1002417", "100264"}, &chosen, &calls);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !page->offeredEntries().isEmpty() && !ui::StatusHud::isVisible(); }, 5000));
  QStringList names;
  for (const QVariant &v : page->offeredEntries()) names << v.toMap().value("yl3").toString();
  // Sorted by UTF-16 value, so the order of the lookup's answer does not matter.
  names.sort();
  EXPECT_EQ(names, (QStringList{QStringLiteral("刘洋"), QStringLiteral("李娜")}));
  Preferences::standard().removeObject(SessionStore::kUserInfo);
}

TEST_F(ChooserMentionTest, AFailedLookupLeavesTheOfferEmptyAndNothingChosenIsAnAnswerToo) {
  // No session: the host refuses with an envelope, not a list.
  QVariantList chosen{QStringLiteral("stale")};
  int calls = 0;
  auto *page = openChooser({"1002417"}, &chosen, &calls);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ui::StatusHud::isVisible(); }, 5000));
  EXPECT_TRUE(page->friendsListArr().isEmpty());
  page->leftBarButtonItemPressed();
  EXPECT_EQ(calls, 1);
  // The list began with "stale", so an empty one proves that the block ran and replaced it.
  EXPECT_TRUE(chosen.isEmpty());
  clock->advance(0.3);
  EXPECT_EQ(nav->viewControllers().size(), 1);
}
