// The messages tab as the standing listener on Zhang's client: new-message
// sounds, vibrations and local notifications, muted groups, the clear
// command (checked against the host's sender stamp) and the offline walk.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QApplication>
#include <QTest>
#include <QThread>

#include "Application.h"
#include "ChatListCell.h"
#include "ChatListViewController.h"
#include "EMSearchBar.h"
#include "EMSearchDisplayController.h"
#include "NSStringNow.h"
#include "RealtimeSearchUtil.h"
#include "RobotChatViewController.h"
#include "RobotManager.h"
#include "ChatMessageExt.h"
#include "ChatMessagingFixture.h"
#include "ChatSendHelper.h"
#include "ChatViewController.h"
#include "ImChatService.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "Screen.h"
#include "Screenshots.h"
#include "Standin.h"
#include "SystemSounds.h"
#include "TabBarItem.h"
#include "TabItemsDelegate.h"
#include "Window.h"
#include "ImHub.h"

class ChatListAlertsTest : public ChatMessagingSuite {
 protected:
  // The base comes first because it provides the clock and the signed-in client used below. Old
  // conversations go before the list is built, so that the list starts without rows.
  void SetUp() override {
    ChatMessagingSuite::SetUp();
    // The clock starts an hour ahead of the real time and then moves by advance(), so the spacing
    // between alerts does not hang on how long the sends take.
    clock->setNow(double(QDateTime::currentSecsSinceEpoch() + 3600));
    AppDelegateAccess::setCurrent(&items);
    // A conversation left in the store would add a row, and the first test expects exactly one
    // after messages from a single sender.
    for (const ImConversationPtr &c : zhang->chatService().loadConversations(true))
      zhang->chatService().removeConversation(c->peer(), true);
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    list = new ChatListViewController;
    nav = new ui::NavigationController(list);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    list->loadViewIfNeeded();
    // Cleared last, after the list is up, because the tests compare absolute counts: one sound,
    // one notification, a badge of 1.
    SystemSounds::clearPlayed();
    ui::Application::shared().clearDeliveredLocalNotifications();
    ui::Application::shared().setApplicationIconBadgeNumber(0);
  }
  // The window goes while the client of the base suite still exists, and the base is torn down
  // last. The application state must return to Active here, since two tests end in the background
  // and the state outlives the fixture.
  void TearDown() override {
    window.reset();
    // A null receiver means the deferred deletes of all objects. They run now, so that what the
    // window's end handed to deleteLater is gone before the delegate and the client are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AppDelegateAccess::setCurrent(nullptr);
    ui::Application::shared().setApplicationState(ui::Application::State::Active);
    ui::Application::shared().clearDeliveredLocalNotifications();
    ui::Application::shared().setApplicationIconBadgeNumber(0);
    // Set by the open-chat test. Removing them here rather than there also covers a test that
    // stopped at a failed assertion.
    for (const char *key : {"freindCanSelect", "selectFreinds"}) Preferences::standard().removeObject(QString::fromLatin1(key));
    ChatMessagingSuite::TearDown();
  }

  static ImMessageBody text(const QString &t) { return ImMessageBody::createWith(ImTextContent::create(t)); }
  // Only the kind and the action belong to the body. The deleteID is handed to sendAndWait apart
  // from it, as an extension of the message, so a test can vary the two independently.
  static ImMessageBody command(const QString &action) {
    ImMessageBody b;
    b.bodyKind = ImBodyType::Command;
    b.action = action;
    return b;
  }
  // Li writes to Zhang (or to a group) and Zhang's client has it.
  void liWrites(const QString &to = imseed::kZhang.cruID, ImChatType type = ImChatType::Chat) {
    // Counted before the send: a message that arrives while sendAndWait is still waiting would
    // otherwise be taken as already there, and the wait below would time out.
    const qsizetype before = zhangLog->received.size();
    sendAndWait(*li, to, text(QStringLiteral("在吗")), type);
    // In a helper a failed ASSERT returns from the helper only; the calling test goes on with its
    // next line.
    ASSERT_TRUE(waitFor([&] { return zhangLog->received.size() > before; }));
    QCoreApplication::processEvents();
  }
  // A command from `from` to `to`; waits until Zhang's client had time to see it.
  void sendCommand(ImClient &from, const QString &to, const QString &action, const QVariant &deleteId,
                   ImChatType type = ImChatType::Chat) {
    // An invalid QVariant as deleteId is how the forgery table expresses a command without a
    // usable deleteID.
    sendAndWait(from, to, command(action), type, {{ChatMessageExt::kDeleteID, deleteId}});
    // A text behind it: once it is in, the command before it was handled.
    const qsizetype before = zhangLog->received.size();
    // The text goes to Zhang directly even when the command went to a group. It has to come from
    // the same client as the command, since the wait relies on the order of one sender's messages.
    sendAndWait(from, imseed::kZhang.cruID, text(QStringLiteral("。")));
    ASSERT_TRUE(waitFor([&] { return zhangLog->received.size() > before; }));
    QCoreApplication::processEvents();
  }
  static int countPlayed(bool vibration) {
    int n = 0;
    // The comparison yields 0 or 1. With one sound and one vibration played, countPlayed(false)
    // adds 1 + 0 and countPlayed(true) adds 0 + 1; whatever is not kVibrate counts as a sound.
    for (SystemSounds::SoundId id : SystemSounds::played()) n += (id == SystemSounds::kVibrate) == vibration;
    return n;
  }
  // Puts a message straight into the client's store without the host, which gives the peer a
  // conversation but no arrival. The check is an EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  ImMessagePtr localMessage(const QString &peer) {
    ImMessagePtr m = ImMessage::create(peer, {text(QStringLiteral("旧消息"))});
    m->setTimeMs(1690000000000);
    EXPECT_TRUE(zhang->chatService().insertLocalMessage(m));
    return m;
  }
  // Asks the service's conversation list, not the rows on screen; a test that cares about the rows
  // reads dataSource() instead.
  bool hasConversation(const QString &peer) const {
    for (const ImConversationPtr &c : zhang->chatService().conversationList())
      if (c->peer() == peer) return true;
    return false;
  }
  // Kept apart from hasConversation because the two can differ: a clear must take both, while a
  // dissolved group loses its conversation and keeps its stored messages.
  bool hasMessages(const QString &peer) const { return zhang->chatService().lastMessageTimes().contains(peer); }
  // Registered by address as the current delegate, so TearDown has to unset it before this member
  // is destroyed.
  TabItemsDelegate items;
  std::unique_ptr<ui::Window> window;
  // Plain pointers which this fixture does not delete. They must not be used once TearDown has
  // reset the window.
  ChatListViewController *list = nullptr;
  ui::NavigationController *nav = nullptr;
};

TEST_F(ChatListAlertsTest, SoundAndVibrationAtMostEveryThreeSeconds) {
  liWrites();
  EXPECT_EQ(countPlayed(false), 1);
  EXPECT_EQ(countPlayed(true), 1);
  clock->advance(1);
  liWrites();
  EXPECT_EQ(countPlayed(false), 1) << "1 s after the sound";
  EXPECT_EQ(countPlayed(true), 1);
  // 1 + 2 = 3 s since the first sound, but only 2 s since the second message. The sound expected
  // here shows that the limit counts from the last sound played, not from the last message, and
  // that exactly 3 s is enough.
  clock->advance(2);
  liWrites();
  EXPECT_EQ(countPlayed(false), 2) << "3 s after the first";
  EXPECT_EQ(countPlayed(true), 2);
  // The application is active throughout, so the alerts are sounds alone. The three messages share
  // one sender and therefore one row.
  EXPECT_TRUE(ui::Application::shared().deliveredLocalNotifications().isEmpty());
  EXPECT_EQ(list->dataSource().size(), 1);
}

TEST_F(ChatListAlertsTest, InTheBackgroundANotificationThatNamesNobodyAndTheBadgeGoesUp) {
  liWrites();
  // The sound played in the foreground is the starting point for the limit in the rest of the
  // test.
  ASSERT_EQ(countPlayed(false), 1);
  ui::Application::shared().setApplicationState(ui::Application::State::Background);
  // The limit is shared between foreground and background: 2 s after the foreground sound the
  // notification still appears and still raises the badge, only without a sound name.
  clock->advance(2);
  liWrites();
  QList<ui::DeliveredLocalNotification> shown = ui::Application::shared().deliveredLocalNotifications();
  ASSERT_EQ(shown.size(), 1);
  // Refers into `shown`, which is assigned anew further down; `n` must not be used after that.
  const ui::LocalNotification &n = shown.first().notification;
  EXPECT_EQ(n.alertBody, QStringLiteral("您有一条新消息"));
  EXPECT_EQ(n.alertAction, QStringLiteral("打开应用"));
  EXPECT_TRUE(n.soundName.isEmpty()) << "2 s after a sound: silent";
  // The whole map is compared, so a further key in userInfo fails here as well as a wrong value.
  EXPECT_EQ(n.userInfo, (QVariantMap{{"MessageType", 0}, {"ConversationChatter", imseed::kLi.cruID}}));
  EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 1);
  EXPECT_EQ(countPlayed(false), 1) << "no sound of its own in the background";

  // 2 + 3 = 5 s since the last sound, past the limit, so this notification carries the default
  // sound.
  clock->advance(3);
  liWrites();
  shown = ui::Application::shared().deliveredLocalNotifications();
  ASSERT_EQ(shown.size(), 2);
  EXPECT_EQ(shown.last().notification.soundName, ui::LocalNotification::kDefaultSoundName);
  // The badge counts the silent notification too: one for it and one for this.
  EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 2);
}

TEST_F(ChatListAlertsTest, AMutedGroupOnlyRefreshesTheList) {
  // The mute is made at the host. Zhang's client has to learn of it before the group message is
  // sent, or that message would be treated as one from an ordinary group.
  ASSERT_TRUE(standin->hub().muteGroup(kSharedGroup, imseed::kZhang.cruID, true));
  ASSERT_TRUE(waitFor([&] { return zhang->chatService().mutedGroupIds().contains(kSharedGroup); }));
  EXPECT_FALSE(list->needShowNotification(kSharedGroup));
  // A group id that this test does not mute, to show that the answer depends on the group.
  EXPECT_TRUE(list->needShowNotification(QStringLiteral("1445330000002")));
  liWrites(kSharedGroup, ImChatType::GroupChat);
  ui::Application::shared().setApplicationState(ui::Application::State::Background);
  // More than three seconds, so the silence that follows cannot come from the limit on sounds.
  clock->advance(5);
  liWrites(kSharedGroup, ImChatType::GroupChat);
  EXPECT_TRUE(SystemSounds::played().isEmpty());
  EXPECT_TRUE(ui::Application::shared().deliveredLocalNotifications().isEmpty());
  EXPECT_EQ(ui::Application::shared().applicationIconBadgeNumber(), 0);
  // The mute stops the alerts only. The row is looked for by peer, since its position does not
  // matter here.
  bool listed = false;
  for (const ImConversationPtr &c : list->dataSource()) listed |= c->peer() == kSharedGroup;
  EXPECT_TRUE(listed) << "the rows still follow";
}

TEST_F(ChatListAlertsTest, AClearFromAnotherPeerRemovesItsConversationAndForgeriesDoNothing) {
  ImClient &wang = signedIn(imseed::kWang);
  localMessage(imseed::kLi.cruID);
  localMessage(imseed::kWang.cruID);
  list->refreshDataSource();
  const QString del = ChatCommandMessage::kDeleteAllMessages;
  // Each entry departs from a valid clear in one respect. A clear counts only if the action
  // matches exactly, it was sent to this member in a one-to-one chat, and its deleteID equals the
  // sender stamped by the host.
  struct Forgery {
    const char *name;
    ImClient *from;
    QString to;
    QString action;
    QVariant deleteId;
    ImChatType type;
  } forgeries[] = {
      {"deleteID names another member than the sender", &wang, imseed::kZhang.cruID, del, imseed::kLi.cruID, ImChatType::Chat},
      {"sent to a group, not to this member", li, kSharedGroup, del, imseed::kLi.cruID, ImChatType::GroupChat},
      {"a text one character off", li, imseed::kZhang.cruID, QStringLiteral("delete all message"), imseed::kLi.cruID, ImChatType::Chat},
      {"a text one character longer", li, imseed::kZhang.cruID, del + QStringLiteral("s"), imseed::kLi.cruID, ImChatType::Chat},
      {"no deleteID", li, imseed::kZhang.cruID, del, QVariant(), ImChatType::Chat},
  };
  for (const Forgery &f : forgeries) {
    // Adds the entry's name to a failure message, also for one raised inside sendCommand.
    SCOPED_TRACE(f.name);
    sendCommand(*f.from, f.to, f.action, f.deleteId, f.type);
    EXPECT_TRUE(hasConversation(imseed::kLi.cruID));
    EXPECT_TRUE(hasMessages(imseed::kLi.cruID));
  }
  // Li clears the chat: a number as deleteID still compares as text.
  sendAndWait(*li, imseed::kZhang.cruID, command(del), ImChatType::Chat,
              {{ChatMessageExt::kDeleteID, QString::fromLatin1(imseed::kLi.cruID).toLongLong()}});
  // Waits for the removal itself, as the send reports only the sender's side. The valid clear
  // takes conversation and messages alike.
  ASSERT_TRUE(waitFor([&] { return !hasConversation(imseed::kLi.cruID); }));
  EXPECT_FALSE(hasMessages(imseed::kLi.cruID));
  // Wang's conversation outlives both his own forged command and Li's valid clear: only the
  // conversation of the stamped sender goes.
  EXPECT_TRUE(hasConversation(imseed::kWang.cruID));
}

TEST_F(ChatListAlertsTest, AClearFromThePeerOfTheOpenChatIsLeftToThatChat) {
  localMessage(imseed::kLi.cruID);
  list->refreshDataSource();
  // The selected row has to lead to an open chat, so the peer is listed among the members before
  // the selection. TearDown removes both keys.
  Preferences::standard().setBool(QStringLiteral("freindCanSelect"), true);
  Preferences::standard().setObject(QStringLiteral("selectFreinds"),
                                    QVariantList{QVariantMap{{"cruID", imseed::kLi.cruID}, {"yl3", "李娜"}}});
  // Stays at -1 if the peer has no row, and the assertion below stops the test before the value is
  // used as an index.
  int row = -1;
  for (int i = 0; i < list->dataSource().size(); ++i)
    if (list->dataSource()[i]->peer() == imseed::kLi.cruID) row = i;
  ASSERT_GE(row, 0);
  list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::indexPathForRow(row, 0));
  // chatter() names the chat opened from the list. Without this check the command below could be
  // spared for some other reason than the open chat.
  ASSERT_EQ(list->chatter(), imseed::kLi.cruID);
  // Only the list listens here: what the chat screen does is its own affair.
  if (auto *chatListener = dynamic_cast<ImChatListener *>(nav->topViewController()))
    zhang->chatService().detachListener(chatListener);
  // This clear is valid in every respect the forgery test varies; the open chat is what makes the
  // list leave it alone.
  sendCommand(*li, imseed::kZhang.cruID, ChatCommandMessage::kDeleteAllMessages, imseed::kLi.cruID);
  EXPECT_TRUE(hasConversation(imseed::kLi.cruID));
  EXPECT_TRUE(hasMessages(imseed::kLi.cruID));
  list->deleteAllmessagesWithChatter(QString());  // nothing named: nothing removed
  EXPECT_TRUE(hasConversation(imseed::kLi.cruID));
}

// While Zhang is signed out the host holds the commands, and the sign-in delivers them as one
// batch in cmdArray. The list handles the first at once and then one every three seconds; a later
// batch replaces the array and starts again at its first.
TEST_F(ChatListAlertsTest, OfflineCommandsOneEveryThreeSecondsAndANewBatchRestartsTheWalk) {
  ImClient &wang = signedIn(imseed::kWang);
  ImClient &liu = signedIn(imseed::kLiu);
  // Liu's conversation is the control in the first walk, where no command names it, and the target
  // of the last batch.
  for (const imseed::Member *m : {&imseed::kLi, &imseed::kWang, &imseed::kLiu}) localMessage(m->cruID);
  list->refreshDataSource();
  const QString del = ChatCommandMessage::kDeleteAllMessages;

  auto signOutZhang = [&] {
    bool out = false;
    zhang->chatService().signOutAsync(false, [&](const ImError &) { out = true; });
    ASSERT_TRUE(waitFor([&] { return out; }));
  };
  auto signInZhang = [&] {
    // Signing out ends the member's session too; sign in as the app does, afresh.
    zhang->chatService().setSessionToken(imseed::apiToken(standin->httpPort(), imseed::kZhang));
    signIn(*zhang, imseed::kZhang.cruID);
  };
  // The batch is: clear Li, ping, clear Wang. By the three-second step they fall due at 0, 3 and 6
  // s.
  signOutZhang();
  sendAndWait(*li, imseed::kZhang.cruID, command(del), ImChatType::Chat, {{ChatMessageExt::kDeleteID, imseed::kLi.cruID}});
  sendAndWait(*li, imseed::kZhang.cruID, command(QStringLiteral("ping")), ImChatType::Chat);
  sendAndWait(wang, imseed::kZhang.cruID, command(del), ImChatType::Chat, {{ChatMessageExt::kDeleteID, imseed::kWang.cruID}});
  signInZhang();
  // All three are kept, the ping included. It removes nothing but takes up a step, which is why
  // Wang's clear waits until 6 s.
  ASSERT_TRUE(waitFor([&] { return list->cmdArray().size() == 3; }));
  EXPECT_FALSE(hasConversation(imseed::kLi.cruID)) << "the first at once";
  EXPECT_TRUE(hasConversation(imseed::kWang.cruID));
  clock->advance(3);
  EXPECT_TRUE(hasConversation(imseed::kWang.cruID)) << "the second is another command";
  // 3 + 2.9 = 5.9 s, just short of the third step; the 0.1 s that follows completes the 6 s.
  clock->advance(2.9);
  EXPECT_TRUE(hasConversation(imseed::kWang.cruID));
  clock->advance(0.1);
  EXPECT_FALSE(hasConversation(imseed::kWang.cruID)) << "the third at 6 s";
  EXPECT_TRUE(hasConversation(imseed::kLiu.cruID));

  // A second walk, replaced before its second step by a new batch.
  localMessage(imseed::kWang.cruID);
  signOutZhang();
  // The ping takes the immediate first step, so Wang's clear is second and due only after 3 s.
  sendAndWait(*li, imseed::kZhang.cruID, command(QStringLiteral("ping")), ImChatType::Chat);
  sendAndWait(wang, imseed::kZhang.cruID, command(del), ImChatType::Chat, {{ChatMessageExt::kDeleteID, imseed::kWang.cruID}});
  signInZhang();
  ASSERT_TRUE(waitFor([&] { return list->cmdArray().size() == 2; }));
  // Still 2 s before the second step, so the new batch arrives while Wang's clear is pending.
  clock->advance(1);
  signOutZhang();
  sendAndWait(liu, imseed::kZhang.cruID, command(del), ImChatType::Chat, {{ChatMessageExt::kDeleteID, imseed::kLiu.cruID}});
  signInZhang();
  ASSERT_TRUE(waitFor([&] { return list->cmdArray().size() == 1; }));
  EXPECT_FALSE(hasConversation(imseed::kLiu.cruID)) << "the new batch's first at once";
  // Long enough for several steps. Had the old walk survived its replacement, Wang's conversation
  // would be gone by now.
  clock->advance(10);
  EXPECT_TRUE(hasConversation(imseed::kWang.cruID)) << "the replaced walk never reached its second";
  // Ten seconds hold three more steps. An index that stays at 2 shows that the walk came to rest
  // after its single command instead of stepping on.
  EXPECT_EQ(list->index(), 2);
}

// End to end: Li clears the chat with the app's own command while Zhang's
// client is signed out; Zhang's list drops Li at the next sign-in, history
// and row, and keeps the rest.
TEST_F(ChatListAlertsTest, AClearSentWhileThePeerWasOfflineRemovesTheConversationAtItsSignIn) {
  ImClient &wang = signedIn(imseed::kWang);
  liWrites();
  ChatSendHelper::sendTextMessageWithString(QStringLiteral("在的"), imseed::kLi.cruID, ImChatType::Chat, false, {});
  const qsizetype before = zhangLog->received.size();
  sendAndWait(wang, imseed::kZhang.cruID, text(QStringLiteral("你好")));
  ASSERT_TRUE(waitFor([&] { return zhangLog->received.size() > before; }));
  QCoreApplication::processEvents();
  // Reads the rows of the list, whereas hasConversation asks the service; the test needs both, as
  // either could keep Li without the other.
  auto listed = [&](const QString &peer) {
    for (const ImConversationPtr &c : list->dataSource())
      if (c->peer() == peer) return true;
    return false;
  };
  ASSERT_TRUE(listed(imseed::kLi.cruID));
  ASSERT_TRUE(listed(imseed::kWang.cruID));

  bool out = false;
  zhang->chatService().signOutAsync(false, [&](const ImError &) { out = true; });
  ASSERT_TRUE(waitFor([&] { return out; }));
  // The first argument is the receiver, the second the deleteID. Li names himself there, which is
  // what makes the command match the host's sender stamp.
  const ImMessagePtr clear = ChatCommandMessage::deleteAllMessages(imseed::kZhang.cruID, imseed::kLi.cruID);
  bool sent = false;
  ImError sendError;
  li->chatService().sendMessageAsync(clear, {}, [&](const ImMessagePtr &, const ImError &e) {
    sendError = e;
    sent = true;
  });
  ASSERT_TRUE(waitFor([&] { return sent; }));
  ASSERT_FALSE(sendError.isError()) << "the host keeps it for the signed-out member";

  zhang->chatService().setSessionToken(imseed::apiToken(standin->httpPort(), imseed::kZhang));
  signIn(*zhang, imseed::kZhang.cruID);
  // The clock is not moved between the sign-in and this wait: a single command is the first of its
  // batch and is handled at once.
  ASSERT_TRUE(waitFor([&] { return !hasConversation(imseed::kLi.cruID); })) << "at sign-in, no clock needed";
  EXPECT_FALSE(hasMessages(imseed::kLi.cruID));
  // Brings the rows up to date now, so that the checks below do not depend on when the list would
  // refresh by itself.
  list->refreshDataSource();
  EXPECT_FALSE(listed(imseed::kLi.cruID));
  EXPECT_TRUE(listed(imseed::kWang.cruID)) << "only the sender's conversation goes";
  EXPECT_TRUE(hasMessages(imseed::kWang.cruID));
}

// The list's search bar over Zhang's conversations, names read on the main thread.
class ChatListSearchTest : public ChatListAlertsTest {
 protected:
  void SetUp() override {
    ChatListAlertsTest::SetUp();
    // The manager is shared by the process; robots left in it by another test would turn up in the
    // searches.
    RobotManager::sharedInstance().reset();
    ImRobot robot;
    robot.account = kRobot;
    robot.nickname = QStringLiteral("信用小助手 Bot");
    RobotManager::sharedInstance().addRobotsToMemory(ImRobotList{robot});
    // Li's name as the rows' lookups keep it.
    NSStringNow::saveUserName(QStringLiteral("李娜"), imseed::kLi.cruID);
    localMessage(imseed::kLi.cruID);
    localMessage(kRobot);
    // Three ways for a group to be named: by its subject, not at all because only "isPublic" is
    // set, and by its id because it has no fields. The name cases below rest on these differences.
    group(QStringLiteral("1445330000007"), {{"groupSubject", "credit club"}});
    group(QStringLiteral("1445330000008"), {{"isPublic", true}});
    group(QStringLiteral("1445330000009"), {});
    list->refreshDataSource();
    window->activateWindow();
    // Keyboard focus goes to the active window only, and these tests type and check the first
    // responder.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get())) << "the window active";
  }
  // The hook goes first so that no later search is held up by it. Then the queued searches end and
  // the event loop delivers what they posted while the list still exists; the base destroys it
  // last.
  void TearDown() override {
    RealtimeSearchUtil::currentUtil()->setSearchThreadHook({});
    RealtimeSearchUtil::currentUtil()->waitForQueuedSearches();
    QCoreApplication::processEvents();
    RobotManager::sharedInstance().reset();
    Preferences::standard().removeObject(QStringLiteral("userNameForCRUID"));
    ChatListAlertsTest::TearDown();
  }
  void group(const QString &id, const QVariantMap &extras) {
    ImMessagePtr m = ImMessage::create(id, {text(QStringLiteral("群消息"))});
    // Set before the insertion, so that the message is stored as a group message.
    m->setChatType(ImChatType::GroupChat);
    m->setTimeMs(1690000001000);
    ASSERT_TRUE(zhang->chatService().insertLocalMessage(m));
    // The conversation exists only once the message is in. The extras are set on the object held
    // in the service's own list, which the rows and the search read.
    for (const ImConversationPtr &c : zhang->chatService().conversationList())
      if (c->peer() == id) c->setCustomFields(extras);
  }
  // Adds to what the field already holds: type("c") followed by type("lub") searches for "club". A
  // caller that wants a new search has to empty the bar first.
  QStringList type(const QString &keys) {
    QLineEdit *field = list->searchBar()->searchField();
    field->setFocus();
    // QTest's key clicks take ASCII only; a Chinese name goes key by key with its text.
    for (const QChar c : keys) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(field, c.toLatin1());
        continue;
      }
      // Qt::Key_unknown stands in for the missing key code; the line edit takes the character from
      // the event's text.
      QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &down);
      QKeyEvent up(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(field, &up);
    }
    return results();
  }
  QStringList results() {
    // Waiting has to come before the event loop turns: the searches run off the main thread, and
    // their results reach the controller only through events handled here.
    RealtimeSearchUtil::currentUtil()->waitForQueuedSearches();
    QCoreApplication::processEvents();
    QStringList peers;
    for (const QVariant &v : list->searchController()->resultsSource()) peers << v.value<ImConversationPtr>()->peer();
    // Sorted so that expectations do not depend on the order of the results; a list compared with
    // this one must be sorted too.
    peers.sort();
    return peers;
  }
  static inline const QString kRobot = QStringLiteral("robot_credit");
};

// The robot's own row opens its chat; the member lookup would refuse a robot.
TEST_F(ChatListSearchTest, TheRobotsRowOpensTheRobotChat) {
  int row = -1;
  for (int i = 0; i < list->dataSource().size(); ++i)
    if (list->dataSource()[i]->peer() == kRobot) row = i;
  ASSERT_GE(row, 0);
  list->didSelectRowAtIndexPath(list->tableView(), ui::IndexPath::indexPathForRow(row, 0));
  // The cast gives null for another kind of chat screen, so the check below also proves that the
  // robot's own screen was opened.
  auto *chat = qobject_cast<RobotChatViewController *>(nav->topViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), kRobot);
  EXPECT_EQ(chat->title(), QStringLiteral("信用小助手 Bot"));
  EXPECT_TRUE(list->tableView()->isEnabled()) << "the list stays usable when the member comes back";
}

TEST_F(ChatListSearchTest, NamesAreFoundIgnoringCaseAndAGroupWithOnlyIsPublicNever) {
  QStringList all;
  for (const ImConversationPtr &c : list->dataSource()) all << c->peer();
  all.sort();
  // The digits "144533000000" begin all three group ids, yet only the group without fields is
  // expected: one of the others goes by its subject and the other has no name to search. "CLUB"
  // and "bot" differ in case from the stored names.
  struct Case {
    QString text;
    QStringList peers;
  } cases[] = {
      {"CLUB", {"1445330000007"}},
      {"bot", {kRobot}},
      // A member is found by the name, not by the id.
      {QStringLiteral("李娜"), {QString::fromLatin1(imseed::kLi.cruID)}},
      {QString::fromLatin1(imseed::kLi.cruID), {}},
      // The id of the "isPublic" group is no name of it; the plain group's is.
      {"144533000000", {"1445330000009"}},
      {"nobody", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // type() appends, so the text of the previous case has to go first.
    list->searchBar()->setText(QString());
    EXPECT_EQ(type(c.text), c.peers);
    // Calls the bar's delegate method directly with an empty text, as if the field had just been
    // emptied.
    list->searchBarTextDidChange(list->searchBar(), QString());
    EXPECT_EQ(results(), all) << "an empty text gives all";
  }
}

TEST_F(ChatListSearchTest, TwoQuickKeystrokesEndWithTheLastAndCancelEmptiesTheBar) {
  // The first keystroke's thread queues its task after the second's.
  RealtimeSearchUtil::currentUtil()->setSearchThreadHook(
      [first = RealtimeSearchUtil::currentUtil()->lastSearchSequence() + 1](quint64 n) {
        // The hook's number was fixed before the typing. If the last search was 4, the first
        // keystroke is 5 and sleeps 80 ms, while the second, 6, passes it.
        if (n == first) QThread::msleep(80);
      });
  EXPECT_EQ(type(QStringLiteral("14")), (QStringList{"1445330000009"}));
  ASSERT_TRUE(list->searchBar()->cancelButton()->isVisible());
  ASSERT_TRUE(list->searchController()->isShowingResults());
  // The row is read from the results table, not from the list's own. The group has no fields, so
  // its id is the name expected.
  const ui::TableViewCell *row =
      list->searchController()->searchResultsTableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(qobject_cast<const ChatListCell *>(row)->name(), QStringLiteral("1445330000009"));

  QTest::mouseClick(list->searchBar()->cancelButton(), Qt::LeftButton);
  EXPECT_EQ(list->searchBar()->text(), QString());
  EXPECT_FALSE(list->searchBar()->cancelButton()->isVisible());
  EXPECT_FALSE(list->searchBar()->isFirstResponder());
}

// The window lost the keyboard while the member searched (another window
// came up); his tap on 取消 activates it again. The bar stays ended: no
// "取消", no editing, and a sign-out leaves the next member a plain bar.
TEST_F(ChatListSearchTest, CancelPressedWhileTheWindowWasInactiveStaysPressed) {
  EMSearchBar *bar = list->searchBar();
  QTest::mouseClick(bar->searchField(), Qt::LeftButton);
  ASSERT_TRUE(bar->isFirstResponder());
  ASSERT_TRUE(bar->cancelButton()->isVisible());
  type(QStringLiteral("c"));
  ASSERT_TRUE(list->searchController()->isShowingResults());

  // Takes the activation away without another window, and the loop then delivers the change. The
  // click on the cancel button must come while the window is inactive.
  QApplication::setActiveWindow(nullptr);
  QCoreApplication::processEvents();
  QTest::mouseClick(bar->cancelButton(), Qt::LeftButton);
  // Activating a window gives the focus back to its last focus widget. The checks come after this,
  // because that is the moment when the bar could start editing again.
  window->activateWindow();
  QApplication::setActiveWindow(window.get());
  QCoreApplication::processEvents();
  EXPECT_FALSE(bar->cancelButton()->isVisible()) << "取消 was pressed";
  EXPECT_FALSE(bar->isFirstResponder());
  EXPECT_EQ(bar->text(), QString());
  EXPECT_FALSE(list->searchController()->isShowingResults());

  // A search left open goes with the member who signs out.
  type(QStringLiteral("c"));
  // Giving up the focus does not end a search: with text in the bar the cancel button stays, which
  // the next line makes sure of before the sign-out.
  bar->resignFirstResponder();
  ASSERT_TRUE(bar->cancelButton()->isVisible());
  // The loop is not turned before the checks, so the bar has to be emptied while the notification
  // is being posted.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("userDidLogOff"), static_cast<QObject *>(nullptr));
  EXPECT_FALSE(bar->cancelButton()->isVisible());
  EXPECT_EQ(bar->text(), QString());
  EXPECT_FALSE(list->searchController()->isShowingResults());
}

TEST_F(ChatListSearchTest, AResultOpensTheChatTitledWithItsName) {
  type(QStringLiteral("c"));
  Screenshots::keep(window->grab().toImage(), QStringLiteral("chat-search-offscreen.png"));
  // Together with the "c" above the field now holds "club", which leaves the one named group.
  type(QStringLiteral("lub"));
  ASSERT_EQ(list->searchController()->resultsSource().size(), 1);
  ui::TableView *table = list->searchController()->searchResultsTableView();
  // The selection goes to the search controller, not to the list, so it takes a different path
  // from a tap on one of the list's own rows.
  list->searchController()->didSelectRowAtIndexPath(table, ui::IndexPath::indexPathForRow(0, 0));
  auto *chat = qobject_cast<ChatViewController *>(nav->topViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), QStringLiteral("1445330000007"));
  EXPECT_EQ(chat->conversationType(), 1);
  EXPECT_EQ(chat->title(), QStringLiteral("credit club"));
  // A chat opened from a result leaves chatter() empty, unlike one opened from a row in the
  // open-chat test.
  EXPECT_TRUE(list->chatter().isEmpty()) << "not the list's own chat";
}

TEST_F(ChatListSearchTest, ARobotResultOpensTheRobotChat) {
  type(QStringLiteral("BOT"));
  ASSERT_EQ(list->searchController()->resultsSource().size(), 1);
  ui::TableView *table = list->searchController()->searchResultsTableView();
  auto *row = qobject_cast<ChatListCell *>(table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->name(), QStringLiteral("信用小助手 Bot"));
  // name() is only the string given to the cell. Laying out the cell fills the label, so the next
  // check would catch a layout that replaced the name with something looked up.
  row->layoutSubviews();
  EXPECT_EQ(row->textLabel()->text(), QStringLiteral("信用小助手 Bot")) << "shown as given, not looked up as an id";
  list->searchController()->didSelectRowAtIndexPath(table, ui::IndexPath::indexPathForRow(0, 0));
  auto *chat = qobject_cast<RobotChatViewController *>(nav->topViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), kRobot);
  EXPECT_EQ(chat->title(), QStringLiteral("信用小助手 Bot"));
}

// The road of the running app: Zhang once wrote to the stand-in's robot; the
// search learns the robots by asking the service, opens the robot chat, and a
// menu choice written there comes back answered.
TEST_F(ChatListAlertsTest, ARobotFoundBySearchOpensItsChatAndAChoiceIsAnswered) {
  const QString robot = QStringLiteral("robot_xiaocheng");
  // Whatever the outcome, the manager lets go of Zhang's service, which dies with the test.
  struct RobotsBack {
    // A destructor, so it also runs when an ASSERT leaves the test early. Searches that may still
    // ask the service end first, then the manager drops its pointer, then its robots.
    ~RobotsBack() {
      RealtimeSearchUtil::currentUtil()->waitForQueuedSearches();
      RobotManager::sharedInstance().setChatService(nullptr);
      RobotManager::sharedInstance().reset();
    }
  } robotsBack;
  RobotManager::sharedInstance().reset();
  RobotManager::sharedInstance().setChatService(&zhang->chatService());
  qsizetype before = zhangLog->received.size();
  // Gives the robot a conversation to be found. The reply is waited for here so that it is not
  // mistaken later for the answer to the choice.
  ChatSendHelper::sendTextMessageWithString(QStringLiteral("你好"), robot, ImChatType::Chat, false, {});
  ASSERT_TRUE(waitFor([&] { return zhangLog->received.size() > before; })) << "the menu";
  QCoreApplication::processEvents();
  // A precondition: if the robots were already known, the test could not show that the search
  // itself has them fetched.
  ASSERT_TRUE(zhang->chatService().robotAccounts().isEmpty()) << "nobody fetched the robots";

  auto results = [&] {
    RealtimeSearchUtil::currentUtil()->waitForQueuedSearches();
    QCoreApplication::processEvents();
    return list->searchController()->resultsSource().size();
  };
  // Typed as a keyboard's input method hands over Chinese: a key with its text.
  auto typeChinese = [&](const QString &t) {
    QTest::sendKeyEvent(QTest::Click, list->searchBar()->searchField(), Qt::Key_unknown, t, Qt::NoModifier);
  };
  list->searchBar()->searchField()->setFocus();
  typeChinese(QStringLiteral("诚"));
  // The first search has no robot names to match, but it sets off the request for them that the
  // next line waits for.
  EXPECT_EQ(results(), 0) << "not yet known as a robot";
  ASSERT_TRUE(waitFor([&] { return !RobotManager::sharedInstance().robotSource().isEmpty(); }));
  // The field now holds both characters, the beginning of the robot's name, and this second search
  // runs with the robots known.
  typeChinese(QStringLiteral("信"));
  ASSERT_EQ(results(), 1);

  ui::TableView *table = list->searchController()->searchResultsTableView();
  list->searchController()->didSelectRowAtIndexPath(table, ui::IndexPath::indexPathForRow(0, 0));
  auto *chat = qobject_cast<RobotChatViewController *>(nav->topViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), robot);
  EXPECT_EQ(chat->title(), QStringLiteral("诚信小助手"));

  before = zhangLog->received.size();
  const ImMessagePtr choice = chat->sendTextMessage(QStringLiteral("积分规则"));
  ASSERT_NE(choice, nullptr);
  // A choice written in the robot chat carries this marker as its custom fields; the caller does
  // not add it.
  EXPECT_EQ(choice->customFields(), RobotMenuExt::sentMarker());
  ImMessagePtr answer;
  ASSERT_TRUE(waitFor([&] {
    // Starts at the count taken before the choice, so the earlier menu is skipped, and the sender
    // check passes over messages from others.
    for (qsizetype i = before; i < zhangLog->received.size(); ++i)
      if (zhangLog->received[i]->sender() == robot) answer = zhangLog->received[i];
    return answer != nullptr;
  }));
  EXPECT_EQ(answer->firstBody().text, QStringLiteral("每日签到得1积分，发布供需信息得2积分。"));
}

// A group its owner dissolves leaves no row without a name: the row goes at
// once (the messages stay in the store); a group he is still in keeps its row.
TEST_F(ChatListAlertsTest, AGroupItsOwnerDissolvesLeavesTheList) {
  ImGroup made;
  bool done = false;
  li->chatService().makeGroupAsync(QStringLiteral("散伙群"), QString(), {imseed::kZhang.cruID}, QString(), ImGroupSettings{},
                                   [&](const ImGroup &g, const ImError &e) {
                                     EXPECT_FALSE(e.isError()) << e.description().toStdString();
                                     made = g;
                                     done = true;
                                   });
  ASSERT_TRUE(waitFor([&] { return done; }));
  ASSERT_FALSE(made.groupId.isEmpty());
  // Both groups need a message to get a row: one is about to be dissolved, the other is the
  // control that must stay.
  liWrites(made.groupId, ImChatType::GroupChat);
  liWrites(kSharedGroup, ImChatType::GroupChat);
  const auto listed = [&](const QString &peer) {
    for (const ImConversationPtr &c : list->dataSource())
      if (c && c->peer() == peer) return true;
    return false;
  };
  ASSERT_TRUE(waitFor([&] { return listed(made.groupId) && listed(kSharedGroup); }));

  done = false;
  li->chatService().dissolveGroupAsync(made.groupId, [&](const ImGroup &, const ImError &) { done = true; });
  ASSERT_TRUE(waitFor([&] { return done; }));
  // Li's callback tells only that the host accepted the request. Zhang's client hears of it
  // separately, and its list can change only after that.
  ASSERT_TRUE(waitFor([&] { return zhangLog->events.contains("groupLeft:" + made.groupId); }));
  EXPECT_TRUE(waitFor([&] { return !listed(made.groupId) && !hasConversation(made.groupId); }));
  EXPECT_TRUE(listed(kSharedGroup));
  // Opened only after the conversation was seen to be gone, as a way to read the store; before
  // that check it could put the conversation back.
  const ImConversationPtr kept = zhang->chatService().openConversation(made.groupId, ImChatType::GroupChat);
  ASSERT_NE(kept, nullptr);
  EXPECT_FALSE(kept->fetchStoredMessages().isEmpty()) << "its messages stay";
}
