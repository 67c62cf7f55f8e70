// The chat page's older pages at their seams: a burst of messages stamped
// with one millisecond, scrolled back with the wheel as a member does, shows
// every message once and in order; so does a page whose first message left
// the store behind the page's back; and the newest messages show at the
// opening whatever the sender's clock said.
#include <QCoreApplication>
#include <QMap>
#include <QWheelEvent>

#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "Clock.h"
#include "EMChatBaseBubbleView.h"
#include "EMChatViewBaseCell.h"
#include "ImChatService.h"
#include "PageOpener.h"
#include "TableView.h"

class ChatPageSeamTest : public ChatScreenSuite {
 protected:
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
  // Texts from Li stored in Zhang's copy in arrival order, each with its own time.
  ImMessageList receive(const QStringList &texts, const QList<qint64> &timesMs) {
    ImMessageList out;
    for (int i = 0; i < texts.size(); ++i) {
      ImMessagePtr m = ImMessage::createLocalFromPeer(QString::fromLatin1(imseed::kLi.cruID),
                                                      QString::fromLatin1(imseed::kZhang.cruID),
                                                      {ImMessageBody::createWith(ImTextContent::create(texts[i]))});
      m->setTimeMs(timesMs[i]);
      EXPECT_TRUE(zhang->chatService().insertLocalMessage(m));
      out << m;
    }
    return out;
  }
  // The chat with Li, opened through the page opener.
  ChatViewController *openWithLi() {
    auto *chat = qobject_cast<ChatViewController *>(pages::make(pages::Chat{imseed::kLi.cruID}));
    EXPECT_NE(chat, nullptr);
    if (!chat) return nullptr;
    nav->pushViewController(chat, false);
    settle(chat);
    return chat;
  }
  static void wheel(ui::TableView *table, int dy) {
    const QPoint inside = table->viewport()->rect().center();
    QWheelEvent event(inside, table->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(table->viewport(), &event);
  }
  // Wheels up to the first row and once more there, as often as an older
  // page comes; answers how many pages came.
  static int wheelBackThroughTheHistory(ChatViewController *chat) {
    ui::TableView *table = chat->tableView();
    int pages = 0;
    for (int arrivals = 0; arrivals < 50; ++arrivals) {
      for (int ticks = 0; table->contentOffset().y() > 0 && ticks < 400; ++ticks) wheel(table, 120);
      const qsizetype loaded = chat->messages().size();
      wheel(table, 120);
      settle(chat);
      if (chat->messages().size() == loaded) break;
      ++pages;
    }
    return pages;
  }
  // The texts of the message bubbles, top to bottom, as the list shows them
  // while it is scrolled from its first row to its last.
  static QStringList textsShown(ChatViewController *chat) {
    ui::TableView *table = chat->tableView();
    QMap<int, QString> byRow;
    const int step = std::max(1, table->viewport()->height() / 2);
    for (int y = 0;; y += step) {
      table->setContentOffset(QPoint(0, y));
      QCoreApplication::processEvents();
      for (const ui::IndexPath &p : table->indexPathsForVisibleRows()) {
        auto *cell = qobject_cast<EMChatViewCell *>(table->cellForRowAtIndexPath(p));
        auto *bubble = cell ? qobject_cast<EMChatTextBubbleView *>(cell->bubbleView()) : nullptr;
        if (bubble) byRow.insert(p.row, bubble->textLabel()->text());
      }
      if (y + table->viewport()->height() >= table->contentHeight()) break;
    }
    return byRow.values();
  }
  // One line of texts, so a failure reads as what the member would see.
  static std::string line(const QStringList &texts) { return texts.join(QLatin1Char(' ')).toStdString(); }
  static QStringList loadedTexts(ChatViewController *chat) {
    QStringList out;
    for (const ImMessagePtr &m : chat->messages()) out << m->firstBody().text;
    return out;
  }
  static QStringList texts(const QString &prefix, int from, int to) {
    QStringList out;
    for (int i = from; i < to; ++i) out << prefix + QString::number(i);
    return out;
  }

  const qint64 t0 = qint64(Clock::instance().now() * 1000.0) - 3600000;
};

// 60 texts: 15 a second apart, 30 stamped with one millisecond (a script's
// burst: the newest page starts inside it, and the page before lies wholly
// in it), then 15 more. Every one shows once, in the order it came.
TEST_F(ChatPageSeamTest, ABurstOfOneMillisecondScrollsBackWholeAndInOrder) {
  zhang->chatService().removeConversation(imseed::kLi.cruID, true);
  QList<qint64> times;
  for (int i = 0; i < 60; ++i) times << (i < 15 ? t0 + i * 1000 : i < 45 ? t0 + 20000 : t0 + 20000 + (i - 44) * 1000);
  const QStringList all = texts(QStringLiteral("W-"), 0, 60);
  receive(all, times);

  ChatViewController *chat = openWithLi();
  ASSERT_TRUE(chat);
  ASSERT_EQ(chat->messages().size(), ChatViewController::kPageSize);
  EXPECT_EQ(chat->messages().first()->firstBody().text, QStringLiteral("W-40")) << "the newest page starts in the burst";

  EXPECT_EQ(wheelBackThroughTheHistory(chat), 2);
  EXPECT_EQ(line(loadedTexts(chat)), line(all));
  EXPECT_EQ(line(textsShown(chat)), line(all));
}

// Two copies of one conversation: the message at the top of Zhang's chat is
// deleted from the store by another holder while the chat still shows it.
// The older page skips none of its millisecond and repeats none it shows.
TEST_F(ChatPageSeamTest, AnOlderPageWhoseFirstMessageLeftTheStoreSkipsAndRepeatsNothing) {
  zhang->chatService().removeConversation(imseed::kLi.cruID, true);
  QList<qint64> times;
  for (int i = 0; i < 30; ++i) times << (i < 5 ? t0 + i * 1000 : t0 + 20000);
  const QStringList all = texts(QStringLiteral("B-"), 0, 30);
  const ImMessageList stored = receive(all, times);

  ChatViewController *chat = openWithLi();
  ASSERT_TRUE(chat);
  ASSERT_EQ(chat->messages().size(), ChatViewController::kPageSize);
  ASSERT_EQ(chat->messages().first()->firstBody().text, QStringLiteral("B-10"));
  ImConversationPtr other = zhang->chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat);
  ASSERT_TRUE(other->deleteMessage(stored[10]->msgId()));

  EXPECT_GE(wheelBackThroughTheHistory(chat), 1);
  EXPECT_EQ(line(loadedTexts(chat)), line(all)) << "B-10 stays on the page that showed it";
  EXPECT_EQ(line(textsShown(chat)), line(all));
}

// A sender's clock an hour ahead of this one: his messages are the newest
// and show when the chat opens, and after an offline batch reloads it.
TEST_F(ChatPageSeamTest, MessagesStampedAfterThisClocksNowShowAtTheOpening) {
  zhang->chatService().removeConversation(imseed::kLi.cruID, true);
  const qint64 now = qint64(Clock::instance().now() * 1000.0);
  receive({QStringLiteral("早"), QStringLiteral("快一小时的钟")}, {now - 60000, now + 3600000});
  ChatViewController *chat = openWithLi();
  ASSERT_TRUE(chat);
  EXPECT_EQ(line(textsShown(chat)), "早 快一小时的钟");

  const ImMessageList batch = receive({QStringLiteral("离线")}, {now + 3600001});
  chat->onOfflineMessagesReceived(batch);
  settle(chat);
  EXPECT_EQ(line(textsShown(chat)), "早 快一小时的钟 离线");
}
