// The messages tab in the tab frame, end to end on the in-process stand-in:
// Li's messages reach Zhang's list with the tab badge, the rows open their
// chats with history and time rows, the group opens with its button, and the
// mention chooser lists the group's members but the sender. The screens are kept when
// UI_SCREENSHOT_DIR is set (chat-list, chat, chat-group, chat-mention-chooser).
#include <QCoreApplication>

#include "ApiHttpClient.h"
#include "AppDelegateAccess.h"
#include "ChatListViewController.h"
#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "Screen.h"
#include "Screenshots.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TabBarItem.h"
#include "Window.h"

// A namespace of its own: the test programs are built in unity batches.
namespace chat_screens_end_to_end_test {
class ChatEndToEndTabs : public AppDelegateAccess {
 public:
  ui::TabBarItem *newsItem() const override { return news; }
  ui::TabBarItem *personItem() const override { return nullptr; }
  ui::Window *window() const override { return nullptr; }
  ui::TabBarController *tabBarVC() const override { return nullptr; }
  ui::TabBarItem *news = nullptr;
};

class ChatScreensEndToEndTest : public ChatMessagingSuite {
 protected:
  void SetUp() override {
    ChatMessagingSuite::SetUp();
    clock->setNow(double(QDateTime::currentSecsSinceEpoch() + 30));
    const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", imseed::kZhang.cruID}, {"SUID", "520231"}});
    Preferences::standard().setString(QStringLiteral("token"), token);
    ApiHttpClient::sharedClient()->setValue(token, QStringLiteral("token"));
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    for (const ImConversationPtr &c : zhang->chatService().loadConversations(true))
      zhang->chatService().removeConversation(c->peer(), true);
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    list = new ChatListViewController;
    nav = new ui::NavigationController(list);
    nav->setTitle(QStringLiteral("消息"));
    tabs = new ui::TabBarController;
    tabs->setViewControllers({nav});
    access.news = nav->tabBarItem();
    AppDelegateAccess::setCurrent(&access);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    AppDelegateAccess::setCurrent(nullptr);
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char *key : {"userInfo", "token"}) Preferences::standard().removeObject(QString::fromLatin1(key));
    ApiHttpClient::sharedClient()->setValue(QVariant(), QStringLiteral("token"));
    HostConfig::reset();
    ui::StatusHud::hideStatus();
    ChatMessagingSuite::TearDown();
  }
  // Older history of Zhang's own, minutes apart, for the time rows.
  void history(const QString &peer, ImChatType type, const QStringList &texts, qint64 minutesAgo) {
    const qint64 now = qint64(clock->now() * 1000);
    for (int i = 0; i < texts.size(); ++i) {
      ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImTextContent::create(texts[i]))});
      m->setChatType(type);
      m->setTimeMs(now - (minutesAgo - i * 3) * 60000);
      m->setSendPhase(ImSendState::Delivered);
      zhang->chatService().insertLocalMessage(m);
    }
  }
  ChatViewController *topChat() const { return qobject_cast<ChatViewController *>(nav->topViewController()); }
  void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
    QTest::qWait(50);
  }
  QImage shot() {
    QCoreApplication::processEvents();
    return window->grab().toImage();
  }

  ChatEndToEndTabs access;
  std::unique_ptr<ui::Window> window;
  ChatListViewController *list = nullptr;
  ui::NavigationController *nav = nullptr;
  ui::TabBarController *tabs = nullptr;
};

TEST_F(ChatScreensEndToEndTest, MessagesRaiseTheListAndOpenTheirChats) {
  history(imseed::kLi.cruID, ImChatType::Chat, {"李娜，明天的合同带上了吗？", "好的，上午十点公司门口见"}, 40);
  list->viewWillAppear(false);
  sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("带上了[):]")));
  sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("到了给我打电话 13800138000")));
  sendAndWait(*li, kSharedGroup, ImMessageBody::createWith(ImTextContent::create("下周的交流会定在周三吗？")), ImChatType::GroupChat);
  // Zhang's own answer carries the app clock's time, after Li's.
  sendAndWait(*zhang, kSharedGroup, ImMessageBody::createWith(ImTextContent::create("对，周三下午两点，大家准时参加")),
              ImChatType::GroupChat);
  ASSERT_TRUE(waitFor([&] { return nav->tabBarItem()->badgeValue() == QStringLiteral("3"); }))
      << nav->tabBarItem()->badgeValue().toStdString();
  ASSERT_EQ(list->dataSource().size(), 2);
  EXPECT_EQ(list->dataSource().first()->peer(), kSharedGroup);
  QTest::qWait(300);  // names and avatars from the lookups
  Screenshots::keep(shot(), QStringLiteral("chat-list.png"));

  // Li's row opens the chat through the roster lookup; reading lowers the badge.
  list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::indexPathForRow(1, 0));
  ASSERT_TRUE(waitFor([&] { return topChat() != nullptr; }));
  ChatViewController *chat = topChat();
  settle(chat);
  EXPECT_EQ(chat->title(), QStringLiteral("李娜"));
  ASSERT_EQ(chat->messages().size(), 4);
  int timeRows = 0;
  for (const ChatRow &r : chat->dataSource()) timeRows += r.isTime();
  EXPECT_GE(timeRows, 2);
  Screenshots::keep(shot(), QStringLiteral("chat.png"));
  chat->pop();
  ASSERT_TRUE(waitFor([&] { return nav->tabBarItem()->badgeValue() == QStringLiteral("1"); }));

  // The group opens through the group server as a plain group chat.
  list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::indexPathForRow(0, 0));
  ASSERT_TRUE(waitFor([&] { return topChat() != nullptr; }));
  ChatViewController *group = topChat();
  settle(group);
  EXPECT_EQ(group->title(), QStringLiteral("诚信商友会"));
  EXPECT_FALSE(group->isQZQ());
  EXPECT_EQ(group->messages().size(), 2);
  Screenshots::keep(shot(), QStringLiteral("chat-group.png"));

  // The mention chooser lists the group's members.
  auto *chooser = new CreateGroupChooseFriendsViewController;
  chooser->setType(4);
  ImGroup fetched;
  zhang->chatService().fetchGroupInfoAsync(kSharedGroup, [&](const ImGroup &g, const ImError &) { fetched = g; });
  ASSERT_TRUE(waitFor([&] { return !fetched.memberAccounts.isEmpty(); }));
  chooser->setGroup(fetched);
  QVariantList chosen;
  chooser->setAtSomebodyBlock([&](const QVariantList &l) { chosen = l; });
  nav->pushViewController(chooser, false);
  // 张伟 himself, the sender, is no one he mentions: 李娜 alone, under "L".
  ASSERT_TRUE(waitFor([&] { return chooser->offeredEntries().size() == 1; })) << chooser->offeredEntries().size() << " of " << fetched.memberAccounts.join(",").toStdString();
  ASSERT_EQ(chooser->sectionHeadsKeys(), QStringList({"L"}));
  chooser->didSelectRowAtIndexPath(chooser->friendsTable(), ui::IndexPath::indexPathForRow(0, 0));
  QTest::qWait(300);
  Screenshots::keep(shot(), QStringLiteral("chat-mention-chooser.png"));
  chooser->leftBarButtonItemPressed();
  ASSERT_EQ(chosen.size(), 1);
  EXPECT_EQ(chosen.first().toMap().value("yl3").toString(), QStringLiteral("李娜"));
}

}  // namespace chat_screens_end_to_end_test
