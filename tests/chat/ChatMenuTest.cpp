// The long-press menu of Zhang's chat screen: pressed and held on a bubble
// for half a second on the virtual clock, its items by message kind, copy,
// delete with the lone time row, and the input field emptying it.
#include <QImage>
#include <QTemporaryDir>

#include "ChatInputTextView.h"
#include "ChatTapsFixture.h"
#include "DXMessageToolBar.h"
#include "EMChatBaseBubbleView.h"
#include "EMChatViewBaseCell.h"
#include "Pasteboard.h"

class ChatMenuTest : public ChatTapsSuite {
 protected:
  ui::MenuController &menu() { return ui::MenuController::sharedMenuController(); }

  // Holds the mouse on the row's bubble (or the row itself) for `seconds`,
  // then lets go. Answers false when the row is not on screen.
  bool holdRow(ChatViewController *chat, int row, double seconds = 0.5) {
    ui::TableView *table = chat->tableView();
    const ui::IndexPath path = ui::IndexPath::indexPathForRow(row, 0);
    table->scrollToRowAtIndexPath(path, ui::TableView::ScrollPosition::Middle, false);
    QCoreApplication::processEvents();
    QWidget *target = nullptr;
    QPoint at;
    if (auto *cell = qobject_cast<EMChatViewCell *>(table->cellForRowAtIndexPath(path)); cell && cell->bubbleView()) {
      target = cell->bubbleView();
      at = target->rect().center();
    } else {
      target = table->viewport();
      at = table->rectForRowAtIndexPath(path).translated(-table->contentOffset()).center();
    }
    if (!target || !target->isVisible()) return false;
    QTest::mousePress(target, Qt::LeftButton, {}, at);
    clock->advance(seconds);
    QCoreApplication::processEvents();
    QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    QCoreApplication::processEvents();
    return true;
  }

  // Texts a minute and more apart get a time row each; closer ones share one.
  struct Thread {
    ImMessagePtr alone, firstOfTwo, secondOfTwo, picture, burn, link;
  };
  Thread seed() {
    const QString peer = imseed::kLi.cruID;
    const qint64 t = nowMs() - 3600 * 1000;
    Thread th;
    th.alone = local(peer, text("独自一条"), t);
    th.firstOfTwo = local(peer, text("两条中的第一条"), t + 600000);
    th.secondOfTwo = local(peer, text("两条中的第二条"), t + 610000);
    QImage img(30, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    pictures = std::make_unique<QTemporaryDir>();
    const QString path = pictures->filePath("p.png");
    img.save(path);
    ImMessageBody pic;
    pic.bodyKind = ImBodyType::Image;
    pic.localFile = path;
    pic.size = QSizeF(30, 30);
    th.picture = local(peer, pic, t + 1200000);
    th.burn = local(peer, text("阅后即焚的字"), t + 1800000, {{"isYHJF", "1"}});
    th.link = local(peer, text("http://a.example/"), t + 2400000);
    return th;
  }
  std::unique_ptr<QTemporaryDir> pictures;
};

TEST_F(ChatMenuTest, ItemsFollowTheMessageKind) {
  const Thread th = seed();
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  struct Case {
    const char *name;
    ImMessagePtr message;
    QStringList items;
  };
  const Case cases[] = {
      {"text", th.alone, {"复制", "删除"}},
      {"picture", th.picture, {"删除"}},
      {"burn-after-reading text", th.burn, {"删除"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    menu().setMenuVisible(false, false);
    const int row = rowOf(chat, c.message->msgId());
    ASSERT_TRUE(holdRow(chat, row));
    EXPECT_TRUE(menu().isMenuVisible());
    EXPECT_EQ(menu().visibleTitles(), c.items);
    EXPECT_EQ(chat->longPressIndexPath(), row);
    // The menu points at the bubble: its bar touches the bubble's top or bottom edge.
    auto *cell = qobject_cast<EMChatViewCell *>(chat->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)));
    ASSERT_NE(cell, nullptr);
    const QRect bubble(cell->bubbleView()->mapTo(window.get(), QPoint(0, 0)), cell->bubbleView()->size());
    const QRect bar = menu().menuView()->geometry();
    EXPECT_TRUE(bar.bottom() + 1 == bubble.top() || bar.top() == bubble.bottom() + 1)
        << bar.y() << " " << bar.height() << " " << bubble.y() << " " << bubble.height();
  }

  // A press shorter than half a second, or on a time row, shows nothing.
  menu().setMenuVisible(false, false);
  ASSERT_TRUE(holdRow(chat, rowOf(chat, th.alone->msgId()), 0.4));
  EXPECT_FALSE(menu().isMenuVisible());
  ASSERT_TRUE(chat->dataSource()[0].isTime());
  ASSERT_TRUE(holdRow(chat, 0));
  EXPECT_FALSE(menu().isMenuVisible());
}

// As the window is resized the menu stays with its bubble, or goes when the
// bubble no longer shows; it never stands where no bubble is. Its items still
// act on the message pressed.
TEST_F(ChatMenuTest, TheMenuFollowsItsBubbleThroughAResize) {
  const Thread th = seed();
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  const int row = rowOf(chat, th.secondOfTwo->msgId());
  ASSERT_TRUE(holdRow(chat, row));
  ASSERT_TRUE(menu().isMenuVisible());
  // Once it went it stays away.
  bool open = true;
  for (const QSize size : {QSize(690, 950), QSize(320, 480), QSize(375, 667)}) {
    SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    window->resize(size);
    settle(chat);
    // Where the bubble shows in the window, inside the list.
    QRect shown;
    ui::TableView *table = chat->tableView();
    auto *cell = qobject_cast<EMChatViewCell *>(table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)));
    if (cell && cell->isVisible() && cell->bubbleView()->isVisible()) {
      const QWidget *bubble = cell->bubbleView();
      shown = QRect(bubble->mapTo(window.get(), QPoint(0, 0)), bubble->size()) &
              QRect(table->viewport()->mapTo(window.get(), QPoint(0, 0)), table->viewport()->size());
    }
    // Six short messages fit the large window whole.
    if (size.height() > 667) ASSERT_FALSE(shown.isEmpty()) << "the bubble shows";
    if (shown.isEmpty() || !open) {
      EXPECT_FALSE(menu().isMenuVisible()) << "a menu pointing at a bubble out of sight";
      open = false;
      continue;
    }
    ASSERT_TRUE(menu().isMenuVisible());
    const QRect bar = menu().menuView()->geometry();
    EXPECT_TRUE(window->rect().contains(bar)) << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height();
    EXPECT_TRUE(bar.bottom() + 1 == shown.top() || bar.top() == shown.bottom() + 1)
        << bar.y() << " " << bar.height() << " " << shown.y() << " " << shown.height();
    EXPECT_TRUE(bar.left() < shown.right() && shown.left() < bar.right()) << "the bar stands over the bubble";
  }
  if (!menu().isMenuVisible()) ASSERT_TRUE(holdRow(chat, row));
  ui::Pasteboard::general().setString(QStringLiteral("旧"));
  ASSERT_TRUE(menu().tapItem(QStringLiteral("复制")));
  EXPECT_EQ(ui::Pasteboard::general().string(), QStringLiteral("两条中的第二条"));
}

TEST_F(ChatMenuTest, HoldingALinkShowsTheMenuWithoutOpeningTheLink) {
  const Thread th = seed();
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  ASSERT_TRUE(holdRow(chat, rowOf(chat, th.link->msgId())));
  EXPECT_TRUE(menu().isMenuVisible());
  EXPECT_TRUE(AddressOpener::requested().isEmpty());
  // A press elsewhere puts the menu away.
  QTest::mousePress(chat->chatToolBar(), Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseRelease(chat->chatToolBar(), Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_FALSE(menu().isMenuVisible());
}

TEST_F(ChatMenuTest, CopyPutsTheTextOnThePasteboard) {
  const Thread th = seed();
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  ui::Pasteboard::general().setString(QStringLiteral("旧"));
  ASSERT_TRUE(holdRow(chat, rowOf(chat, th.secondOfTwo->msgId())));
  ASSERT_TRUE(menu().tapItem(QStringLiteral("复制")));
  EXPECT_EQ(ui::Pasteboard::general().string(), QStringLiteral("两条中的第二条"));
  EXPECT_EQ(chat->longPressIndexPath(), -1);
  EXPECT_FALSE(menu().isMenuVisible());
  EXPECT_EQ(rowOf(chat, th.secondOfTwo->msgId()) > 0, true);
}

TEST_F(ChatMenuTest, DeleteTakesTheTimeRowOnlyWithItsLastMessage) {
  const Thread th = seed();
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  const int rowsBefore = int(chat->dataSource().size());

  // One of two under a time row: the time row stays.
  int row = rowOf(chat, th.secondOfTwo->msgId());
  ASSERT_TRUE(chat->dataSource()[row - 2].isTime());
  ASSERT_TRUE(holdRow(chat, row));
  ASSERT_TRUE(menu().tapItem(QStringLiteral("删除")));
  EXPECT_EQ(rowOf(chat, th.secondOfTwo->msgId()), -1);
  EXPECT_EQ(chat->dataSource().size(), rowsBefore - 1);
  row = rowOf(chat, th.firstOfTwo->msgId());
  EXPECT_TRUE(chat->dataSource()[row - 1].isTime());
  EXPECT_EQ(chat->longPressIndexPath(), -1);

  // The first now alone: it goes with its time row.
  ASSERT_TRUE(holdRow(chat, row));
  ASSERT_TRUE(menu().tapItem(QStringLiteral("删除")));
  EXPECT_EQ(rowOf(chat, th.firstOfTwo->msgId()), -1);
  EXPECT_EQ(chat->dataSource().size(), rowsBefore - 3);
  EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), chat->dataSource().size());

  // Gone from the store and from the loaded messages too.
  for (const ImMessagePtr &gone : {th.firstOfTwo, th.secondOfTwo}) {
    for (const ImMessagePtr &m : chat->conversation()->fetchStoredMessages()) EXPECT_NE(m->msgId(), gone->msgId());
    for (const ImMessagePtr &m : chat->messages()) EXPECT_NE(m->msgId(), gone->msgId());
  }
  // No two time rows in a row are left behind.
  const QList<ChatRow> rows = chat->dataSource();
  for (int i = 1; i < rows.size(); ++i) EXPECT_FALSE(rows[i].isTime() && rows[i - 1].isTime()) << i;
  EXPECT_FALSE(rows.last().isTime());
}

TEST_F(ChatMenuTest, RowZeroIsNeitherCopiedNorDeletedAndNothingActsWithoutAPress) {
  const Thread th = seed();
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  ui::Pasteboard::general().setString(QStringLiteral("不变"));
  const int rows = int(chat->dataSource().size());
  ASSERT_TRUE(holdRow(chat, 0));
  EXPECT_EQ(chat->longPressIndexPath(), -1);
  chat->copyMenuAction();
  chat->deleteMenuAction();
  EXPECT_EQ(ui::Pasteboard::general().string(), QStringLiteral("不变"));
  EXPECT_EQ(chat->dataSource().size(), rows);
  EXPECT_EQ(chat->conversation()->fetchStoredMessages().size(), 6);
}

TEST_F(ChatMenuTest, DeleteActsOnThePressedMessageEvenAfterOlderHistoryCameIn) {
  const QString peer = imseed::kLi.cruID;
  const qint64 t = nowMs() - 7200 * 1000;
  // More than one page, so an older page can come in above.
  ImMessageList all;
  for (int i = 0; i < ChatViewController::kPageSize + 5; ++i)
    all << local(peer, text(QStringLiteral("第%1条").arg(i)), t + qint64(i) * 120000);
  ChatViewController *chat = open(peer, ChatViewController::Chat, false);
  // The first message of the page shown: the older page comes in above it and
  // the list keeps it in sight, its row moved down; the menu stays with it (a
  // menu whose message scrolled out of sight goes away).
  const ImMessagePtr pressed = all[5];
  const int rowBefore = rowOf(chat, pressed->msgId());
  ASSERT_TRUE(holdRow(chat, rowBefore));
  ASSERT_TRUE(menu().isMenuVisible());
  chat->onRefreshStart(chat->slimeView());
  settle(chat);
  ASSERT_EQ(chat->messages().size(), all.size());
  const int rowAfter = rowOf(chat, pressed->msgId());
  ASSERT_GT(rowAfter, rowBefore);
  auto *cell = qobject_cast<EMChatViewCell *>(chat->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(rowAfter, 0)));
  ASSERT_NE(cell, nullptr);
  ASSERT_TRUE(menu().isMenuVisible());
  EXPECT_EQ(menu().targetView(), cell->bubbleView()) << "the menu points at the pressed message";
  ASSERT_TRUE(menu().tapItem(QStringLiteral("删除")));
  EXPECT_EQ(rowOf(chat, pressed->msgId()), -1);
  EXPECT_EQ(chat->messages().size(), all.size() - 1);
  for (const ImMessagePtr &m : all)
    if (m != pressed) EXPECT_GE(rowOf(chat, m->msgId()), 0) << m->firstBody().text.toStdString();
}

TEST_F(ChatMenuTest, EditingTheInputEmptiesTheMenu) {
  const Thread th = seed();
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  ASSERT_TRUE(holdRow(chat, rowOf(chat, th.alone->msgId())));
  ASSERT_FALSE(menu().menuItems().isEmpty());
  chat->inputTextViewWillBeginEditing(chat->inputTextView());
  EXPECT_TRUE(menu().menuItems().isEmpty());
  menu().setMenuVisible(false, false);
  menu().setMenuVisible(true, false);
  EXPECT_FALSE(menu().isMenuVisible());
}

TEST_F(ChatMenuTest, AMessageAfterTheNewestTimeRowWentIsTimedAgain) {
  const QString peer = imseed::kLi.cruID;
  zhang->chatService().removeConversation(peer, true);
  const qint64 t = nowMs() - 3600 * 1000;
  const ImMessagePtr older = local(peer, text(QStringLiteral("一小时前")), t);
  const ImMessagePtr newest = local(peer, text(QStringLiteral("五分钟后")), t + 5 * 60 * 1000);
  ChatViewController *chat = open(peer, ChatViewController::Chat, false);
  ASSERT_EQ(chat->dataSource().size(), 4);

  ASSERT_TRUE(holdRow(chat, rowOf(chat, newest->msgId())));
  ASSERT_TRUE(menu().tapItem(QStringLiteral("删除")));
  ASSERT_EQ(chat->dataSource().size(), 2);
  EXPECT_EQ(chat->chatTagDate().toMSecsSinceEpoch(), older->timeMs());

  // Ten seconds after the removed one, more than a minute after the one left.
  ImMessagePtr next = ImMessage::create(peer, {text(QStringLiteral("又来一条"))});
  next->setTimeMs(newest->timeMs() + 10 * 1000);
  chat->addMessage(next);
  settle(chat);
  const QList<ChatRow> rows = chat->dataSource();
  ASSERT_EQ(rows.size(), 4);
  EXPECT_TRUE(rows[2].isTime());
  EXPECT_EQ(rows[3].model->messageId(), next->msgId());
}
