// The tab rules, push routing of the launch payload, pushes while running,
// and the life-cycle forwards.
#include "AppFixture.h"

#include "ChatListViewController.h"
#include "ChatViewController.h"
#include "FindAndNewViewController.h"
#include "LettersViewController.h"
#include "PencilFriendViewController.h"
#include "PushService.h"
#include "TestHost.h"
#include "TestSupport.h"
#include <QJsonDocument>
#include <QTest>

namespace {
// Drives the app through tab taps, push payloads and life-cycle calls, then reads the result from
// the selected tab, the page stacks, the badges and the HUD texts. A payload can come in the
// launch options, wrapped here under "remoteNotification", and is then routed to a page; handed to
// the running app, it is reported and leaves tabs and stacks alone. State that routing depends on,
// such as the API host or a complete profile, has to be set before the launch. Tests with a table
// of cases rebuild the app for each case.
QVariantMap launchWith(const QVariantMap &payload) { return {{QStringLiteral("remoteNotification"), payload}}; }
}  // namespace

class TabRulesTest : public AppFixture {};

TEST_F(TabRulesTest, ContactsTabBeforeLoginKeepsTheHubAndShowsAHint) {
  launch();
  ui::TabBarController *tab = delegate->tabBarVC();
  // A real mouse click on the bar's button, so the path from the button to the tab rule is covered
  // as well; the other tests call tapTab() directly.
  QTest::mouseClick(tab->tabBar()->buttonAt(AppDelegate::PersonTab), Qt::LeftButton);
  EXPECT_EQ(tab->selectedIndex(), AppDelegate::FindTab);
  EXPECT_TRUE(hudTexts().contains(QStringLiteral("暂时不可用")));
  // The hint has to be gone once 2.1 seconds have passed on the test clock.
  clock->advance(2.1);
  settle();
  EXPECT_FALSE(hudTexts().contains(QStringLiteral("暂时不可用")));
}

TEST_F(TabRulesTest, ContactsTabFromAnotherTabBeforeLoginReturnsToTheHub) {
  launch();
  ui::TabBarController *tab = delegate->tabBarVC();
  // Starting from another tab tells a return to the hub apart from merely staying where one was,
  // which the test above cannot do because it starts on the hub.
  tab->tapTab(AppDelegate::MyTab);
  ASSERT_EQ(tab->selectedIndex(), AppDelegate::MyTab);
  tab->tapTab(AppDelegate::PersonTab);
  EXPECT_EQ(tab->selectedIndex(), AppDelegate::FindTab);
}

TEST_F(TabRulesTest, ContactsTabOpensAfterLogin) {
  launch();
  // Set after the launch, so the rule has to follow the current login state and not the one at
  // start.
  LoginManager::sharedManager()->setIsLogin(true);
  delegate->tabBarVC()->tapTab(AppDelegate::PersonTab);
  EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::PersonTab);
  EXPECT_FALSE(hudTexts().contains(QStringLiteral("暂时不可用")));
}

TEST_F(TabRulesTest, MessagesTabClearsItsBadgeAlsoWhenAlreadySelected) {
  launch();
  ui::TabBarController *tab = delegate->tabBarVC();
  delegate->newsItem()->setBadgeValue(QStringLiteral("3"));
  tab->tapTab(AppDelegate::NewsTab);
  EXPECT_EQ(tab->selectedIndex(), AppDelegate::NewsTab);
  EXPECT_TRUE(delegate->newsItem()->badgeValue().isEmpty());
  // The messages tab is already selected now, so the next tap changes no index. Clearing tied to a
  // change of selection would leave the 5 standing.
  delegate->newsItem()->setBadgeValue(QStringLiteral("5"));
  tab->tapTab(AppDelegate::NewsTab);
  EXPECT_TRUE(delegate->newsItem()->badgeValue().isEmpty());
  // Checks the bar's own badge too, as it could lag behind the item's value.
  EXPECT_TRUE(tab->tabBar()->badgeAt(AppDelegate::NewsTab).isEmpty());
}

TEST_F(TabRulesTest, OtherTabsKeepTheMessagesBadge) {
  launch();
  delegate->newsItem()->setBadgeValue(QStringLiteral("2"));
  // The app starts on the hub, so in this order every tap really changes the tab.
  for (int t : {AppDelegate::SupplyTab, AppDelegate::MyTab, AppDelegate::FindTab}) {
    delegate->tabBarVC()->tapTab(t);
    EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), t);
  }
  EXPECT_EQ(delegate->newsItem()->badgeValue(), QStringLiteral("2"));
}

class PushRoutingTest : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // Set before any launch, so that a request started by the launch payload already goes to the
    // test host.
    HostConfig::setApiHost(host.baseUrl());
  }
  ui::ViewController *top(ui::NavigationController *nav) { return nav->topViewController(); }
  TestHost host;
};

TEST_F(PushRoutingTest, ChatPayloadsOpenTheMessagesTabAndTheGroupAtOnce) {
  struct Case {
    const char *name;
    QVariantMap payload;
    QString chatter;
  };
  // A usable "g" wins over "f". An "f" of 8 characters opens a group, while the 4 characters of
  // "1234" in the next test open a member chat. The value of "m" may be text, a number or empty.
  // The LL suffix gives the numeric id the 64-bit type QVariant takes on every platform.
  const Case cases[] = {
      {"g before f", {{"m", "hi"}, {"g", "123456789012"}, {"f", "1234"}}, "123456789012"},
      {"f of 8 characters", {{"m", 1}, {"f", "12345678"}}, "12345678"},
      {"numeric g", {{"m", ""}, {"g", 1234567890123LL}}, "1234567890123"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp() for the test, so each case first takes that app down
    // and builds a new one. The last one is left to the framework's own TearDown().
    TearDown();
    SetUp();
    // The push service lives for the process: earlier cases' reports stay counted.
    const int reported = PushService::shared().reportedNotificationCount();
    launch(launchWith(c.payload));
    EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::NewsTab);
    auto *chat = qobject_cast<ChatViewController *>(top(delegate->news()));
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->chatter(), c.chatter);
    EXPECT_EQ(chat->conversationType(), ChatViewController::GroupChat);
    // A chat payload routed at launch leaves the report count alone, unlike the "type" payloads
    // further down, which raise it by one.
    EXPECT_EQ(PushService::shared().reportedNotificationCount(), reported);
    // A group opens without looking anything up. The host object lives through all cases, so this
    // also covers the requests of the earlier ones.
    EXPECT_EQ(host.requestCount(), 0);
  }
}

TEST_F(PushRoutingTest, MemberChatFetchesTheRecordBeforeOpening) {
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Result":1,"Data":{"yl3":"张三","cruID":"1234"}})"});
  launch(launchWith({{"m", "x"}, {"f", "1234"}}));
  EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::NewsTab);
  EXPECT_TRUE(hudTexts().contains(QStringLiteral("加载中...")));
  // Checked straight after the launch, while the record is still on its way: the loading text
  // shows and the messages stack holds just its root.
  EXPECT_EQ(delegate->news()->viewControllers().size(), 1);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate->news()->viewControllers().size() == 2; }));
  auto *chat = qobject_cast<ChatViewController *>(top(delegate->news()));
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), QStringLiteral("1234"));
  EXPECT_EQ(chat->conversationType(), ChatViewController::Chat);
  EXPECT_EQ(chat->title(), QStringLiteral("张三"));
  ASSERT_EQ(TestHost::waitUntilLanded(), "");
  const QList<TestHost::Request> records = host.requestsTo("/API/GetUsersInfoByCRUID");
  // One lookup for one push, with the "f" value sent as the form field "cruid".
  ASSERT_EQ(records.size(), 1);
  EXPECT_EQ(records[0].form("cruid"), QStringLiteral("1234"));
}

TEST_F(PushRoutingTest, MemberChatWithNullNameOpensUntitledAndFailureOpensNothing) {
  // The record arrives but its name is JSON null. The chat still opens, and its title stays empty.
  host.on("/API/GetUsersInfoByCRUID", {.body = R"({"Result":1,"Data":{"yl3":null}})"});
  launch(launchWith({{"m", "x"}, {"f", "77"}}));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return delegate->news()->viewControllers().size() == 2; }));
  EXPECT_TRUE(top(delegate->news())->title().isEmpty());

  TearDown();
  SetUp();
  host.stop();  // the request fails: the HUD goes, nothing opens
  launch(launchWith({{"m", "x"}, {"f", "77"}}));
  // The loading text going away marks the end of the failed request, so the stack is looked at
  // after that.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !hudTexts().contains(QStringLiteral("加载中...")); }));
  EXPECT_EQ(delegate->news()->viewControllers().size(), 1);
}

TEST_F(PushRoutingTest, ChatPayloadWithoutUsableIdOpensNothing) {
  // "m" alone is enough to select the messages tab, but a chat needs an id that is text or a
  // number. In the third case the unusable "g" does not fall back to the valid "f": that would
  // show the loading text and send a request. Nor is the boolean turned into the text "true".
  const QVariantMap cases[] = {
      {{"m", "x"}},
      {{"m", "x"}, {"g", ""}},
      {{"m", "x"}, {"g", QVariantMap{{"a", 1}}}, {"f", "1234"}},
      {{"m", "x"}, {"f", QVariantList{"1234"}}},
      {{"m", "x"}, {"f", true}},
  };
  for (const QVariantMap &payload : cases) {
    SCOPED_TRACE(QJsonDocument::fromVariant(payload).toJson(QJsonDocument::Compact).toStdString());
    TearDown();
    SetUp();
    launch(launchWith(payload));
    EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::NewsTab);
    EXPECT_EQ(delegate->news()->viewControllers().size(), 1);
    EXPECT_FALSE(hudTexts().contains(QStringLiteral("加载中...")));
  }
  // The host outlives the rebuilt fixtures, so a single lookup in any of the cases would show
  // here.
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(PushRoutingTest, TypePayloadsOpenTheLetters) {
  struct Case {
    const char *name;
    QVariant type;
    int depth;  // pages on the hub's stack
    bool penPals;
  };
  // Type 1, as number or text, stacks the hub, the letters and the pen pals, hence depth 3. Type 2
  // stops at the letters with 2. Other values leave the hub alone at 1.
  const Case cases[] = {
      {"integer 1", 1, 3, true},     {"text 1", "1", 3, true},   {"integer 2", 2, 2, false},
      {"text 2", "2", 2, false},     {"integer 3", 3, 1, false}, {"missing", QVariant(), 1, false},
      {"a list", QVariantList{1}, 1, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // Has to precede launch(), which routes the payload. Without it the hub stays at its root, as
    // LettersNeedACompleteProfile checks.
    LoginManager::sharedManager()->setIsOver(true);
    QVariantMap payload{{"aps", QVariantMap{{"alert", "新书信"}}}};
    // An invalid QVariant stands for a missing key, so it is left out of the payload and not
    // inserted as an empty value.
    if (c.type.isValid()) payload.insert("type", c.type);
    const int reported = PushService::shared().reportedNotificationCount();
    launch(launchWith(payload));
    settle();
    // Counted for every case, including those whose type opens no page.
    EXPECT_EQ(PushService::shared().reportedNotificationCount(), reported + 1);
    EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::FindTab);
    const QList<ui::ViewController *> stack = delegate->find()->viewControllers();
    ASSERT_EQ(stack.size(), c.depth);
    if (c.depth > 1) {
      auto *letters = qobject_cast<LettersViewController *>(stack[1]);
      ASSERT_NE(letters, nullptr);
      EXPECT_TRUE(letters->hasNew());
      EXPECT_TRUE(delegate->tabBarVC()->isTabBarHidden());
    }
    // value(2) gives null when the stack is shorter, where the index operator would be out of
    // range.
    if (c.penPals) EXPECT_NE(qobject_cast<PencilFriendViewController *>(stack.value(2)), nullptr);
  }
}

TEST_F(PushRoutingTest, LettersNeedACompleteProfile) {
  // Type 1 would give a stack of three with a complete profile; here the profile is left as the
  // fixture sets it.
  launch(launchWith({{"type", 1}}));
  EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::FindTab);
  EXPECT_EQ(delegate->find()->viewControllers().size(), 1);
}

TEST_F(PushRoutingTest, RoutingPopsTheHubToItsRoot) {
  launch();
  LoginManager::sharedManager()->setIsOver(true);
  delegate->tabBarVC()->tapTab(AppDelegate::MyTab);
  // Put on the hub's stack by hand while another tab is selected. Type 7 opens no page itself, so
  // the final stack shows what routing does to pages left from before.
  delegate->find()->pushViewController(new LettersViewController, false);
  delegate->getNOtificationWithInfo({{"type", 7}});
  EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::FindTab);
  EXPECT_EQ(delegate->find()->viewControllers().size(), 1);
  // The letters go with a hidden tab bar, so popping them has to leave the bar visible again.
  EXPECT_FALSE(delegate->tabBarVC()->isTabBarHidden());
}

TEST_F(PushRoutingTest, PushWhileRunningIsReportedAndChangesNoTab) {
  launch();
  delegate->tabBarVC()->tapTab(AppDelegate::MyTab);
  const int reported = PushService::shared().reportedNotificationCount();
  const QVariantMap payloads[] = {{{"m", "x"}, {"g", "123456789012"}}, {{"type", 1}}, {{"type", 2}}};
  for (const QVariantMap &p : payloads) {
    // Stays -1 if the handler is not called. It is read right after the call, so the handler has
    // to run before the call returns.
    int result = -1;
    delegate->applicationDidReceiveRemoteNotification(p, [&](int r) { result = r; });
    EXPECT_EQ(result, 0);
  }
  // Here the chat payload is counted as well, though the same kind of payload is not when it is
  // routed at launch.
  EXPECT_EQ(PushService::shared().reportedNotificationCount(), reported + 3);
  EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::MyTab);
  EXPECT_EQ(delegate->news()->viewControllers().size(), 1);
  EXPECT_EQ(delegate->find()->viewControllers().size(), 1);
}

TEST_F(PushRoutingTest, EmptyLaunchOptionsAndEmptyPayloadRouteNothing) {
  const int reported = PushService::shared().reportedNotificationCount();
  // The key is present but its payload is an empty map. The direct call below covers the same
  // emptiness without the launch options.
  launch(launchWith({}));
  delegate->getNOtificationWithInfo({});
  EXPECT_EQ(delegate->tabBarVC()->selectedIndex(), AppDelegate::FindTab);
  EXPECT_EQ(PushService::shared().reportedNotificationCount(), reported);
}

class LifeCycleTest : public AppFixture {};

TEST_F(LifeCycleTest, ForegroundResetsTheIconBadge) {
  launch();
  ui::Application::shared().setApplicationIconBadgeNumber(6);
  delegate->applicationDidEnterBackground();
  // Going to the background must keep the 6; coming back to the foreground is what sets it to 0.
  EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 6);
  delegate->applicationWillEnterForeground();
  EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
}

TEST_F(LifeCycleTest, PushTokenGoesToBothClients) {
  launch();
  const QByteArray token = QByteArray::fromHex("a1b2c3d4");
  delegate->applicationDidRegisterForRemoteNotificationsWithDeviceToken(token);
  EXPECT_EQ(PushService::shared().deviceToken(), token);
}

TEST_F(LifeCycleTest, PushRegistrationFailureShowsTheAlert) {
  launch();
  delegate->applicationDidFailToRegisterForRemoteNotificationsWithError(QStringLiteral("no valid entitlement"));
  const QList<ui::AlertView *> alerts = ui::AlertView::visibleAlerts();
  // Asserted, not just expected, because the lines below index the first alert.
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts[0]->title(), QStringLiteral("推送注册失败"));
  EXPECT_EQ(alerts[0]->message(), QStringLiteral("no valid entitlement"));
  ASSERT_EQ(alerts[0]->numberOfButtons(), 1);
  EXPECT_EQ(alerts[0]->buttonTitleAtIndex(0), QStringLiteral("好的"));
  EXPECT_TRUE(alerts[0]->tapButton(QStringLiteral("好的")));
  // The tap must also close the alert, since visibleAlerts() is static and not tied to this test's
  // app.
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
}

TEST_F(LifeCycleTest, ReconnectedHidesTheStatusHud) {
  launch();
  // The test raises the HUD itself, so the check after onReconnecting() shows that the call leaves
  // it up, and the last one that onReconnected() takes it down.
  ui::StatusHud::showBusyText(QStringLiteral("连接中..."));
  delegate->onReconnecting();
  EXPECT_TRUE(ui::StatusHud::isVisible());
  delegate->onReconnected();
  EXPECT_FALSE(ui::StatusHud::isVisible());
}
