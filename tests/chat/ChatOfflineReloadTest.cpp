// An open chat reloaded for an offline batch while live messages still wait
// for their turn: every stored message shows once, none drops out.
#include <QCoreApplication>

#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "Clock.h"

namespace {
ImMessagePtr chatOfflineReloadStored(ImClient &client, const QString &text, qint64 timeMs) {
  ImMessagePtr m = ImMessage::createLocalFromPeer(QString::fromLatin1(imseed::kLi.cruID),
                                                  QString::fromLatin1(imseed::kZhang.cruID),
                                                  {ImMessageBody::createWith(ImTextContent::create(text))});
  m->setTimeMs(timeMs);
  EXPECT_TRUE(client.chatService().insertLocalMessage(m));
  return m;
}
}  // namespace

class ChatOfflineReloadTest : public ChatScreenSuite {
 protected:
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
  static QStringList shownIds(ChatViewController *chat) {
    QStringList ids;
    for (const ChatRow &row : chat->dataSource())
      if (!row.isTime()) ids << row.model->messageId();
    return ids;
  }
};

TEST_F(ChatOfflineReloadTest, ALiveMessageWaitingWhenAnOfflineBatchReloadsShowsOnceAndNoOlderOneDrops) {
  const QString li = QString::fromLatin1(imseed::kLi.cruID);
  zhang->chatService().removeConversation(li, true);
  const qint64 t0 = qint64(Clock::instance().now() * 1000.0) - 600000;
  QStringList all;
  for (int i = 0; i < 3; ++i) all << chatOfflineReloadStored(*zhang, QStringLiteral("早先%1").arg(i), t0 + i)->msgId();
  auto *chat = ChatViewController::initWithChatter(li, ChatViewController::Chat, {});
  nav->pushViewController(chat, false);
  settle(chat);
  ASSERT_EQ(shownIds(chat), all);

  // In one turn: two arrive in the offline batch, and one live message is
  // stored and handed to the screen, which takes it on its next turn.
  ImMessageList offline;
  for (int i = 0; i < 2; ++i) offline << chatOfflineReloadStored(*zhang, QStringLiteral("离线%1").arg(i), t0 + 10 + i);
  const ImMessagePtr live = chatOfflineReloadStored(*zhang, QStringLiteral("在线"), t0 + 20);
  chat->onMessageReceived(live);
  chat->onOfflineMessagesReceived(offline);
  settle(chat);

  for (const ImMessagePtr &m : offline) all << m->msgId();
  all << live->msgId();
  EXPECT_EQ(shownIds(chat), all);
  QStringList held;
  for (const ImMessagePtr &m : chat->messages()) held << m->msgId();
  EXPECT_EQ(held, all);
  EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), chat->dataSource().size());
}

// An offline batch into the open chat is marked read in one store write: the
// conversation changes once (one pass of the messages tab, one wait for the
// store), never once a message, and every message of the batch reads read.
TEST_F(ChatOfflineReloadTest, AnOfflineBatchIsMarkedReadInOneStoreWrite) {
  const QString li = QString::fromLatin1(imseed::kLi.cruID);
  zhang->chatService().removeConversation(li, true);
  auto *chat = ChatViewController::initWithChatter(li, ChatViewController::Chat, {});
  nav->pushViewController(chat, false);
  settle(chat);
  const qint64 t0 = qint64(Clock::instance().now() * 1000.0) - 600000;
  const int n = 100;
  ImMessageList offline;
  for (int i = 0; i < n; ++i) offline << chatOfflineReloadStored(*zhang, QStringLiteral("离线%1").arg(i), t0 + i);
  const ImConversationPtr conversation = zhang->chatService().openConversation(li, ImChatType::Chat);
  ASSERT_NE(conversation, nullptr);
  ASSERT_EQ(conversation->unreadTotal(), n);

  const quint64 before = zhang->chatService().changeVersion();
  chat->onOfflineMessagesReceived(offline);
  settle(chat);
  EXPECT_EQ(conversation->unreadTotal(), 0);
  EXPECT_EQ(zhang->chatService().changeVersion() - before, 1u) << "store writes for the read marks of " << n;
  EXPECT_EQ(shownIds(chat).size(), n);
}
