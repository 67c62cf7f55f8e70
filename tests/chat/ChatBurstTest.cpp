// Bursts into the messages tab and into an open chat: whatever the loop
// turns in between, the rows end exactly as the messages say.
#include <QTest>

#include "ApiHttpClient.h"
#include "ChatListCell.h"
#include "ChatListScreenFixture.h"
#include "ChatViewController.h"
#include "Clock.h"
#include "HostConfig.h"
#include "TabBarItem.h"
#include "TestSupport.h"

namespace {
ImMessageBody chatBurstText(const QString &t) { return ImMessageBody::createWith(ImTextContent::create(t)); }
}  // namespace

class ChatBurstTest : public ChatListScreenSuite {
 protected:
  void SetUp() override {
    ChatListScreenSuite::SetUp();
    const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
    Preferences::standard().setString(QStringLiteral("token"), token);
    ApiHttpClient::sharedClient()->setValue(token, QStringLiteral("token"));
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
  }
  void TearDown() override {
    Preferences::standard().removeObject(QStringLiteral("token"));
    ApiHttpClient::sharedClient()->setValue(QVariant(), QStringLiteral("token"));
    HostConfig::reset();
    ChatListScreenSuite::TearDown();
  }
  // What each cell on screen shows, against what its row should show.
  struct Expected {
    QString text;
    int unread = 0;
  };
  static void expectCellsShow(ChatListViewController *list, const QHash<QString, Expected> &expected) {
    const QList<ui::IndexPath> paths = list->tableView()->indexPathsForVisibleRows();
    ASSERT_FALSE(paths.isEmpty());
    for (const ui::IndexPath &p : paths) {
      auto *cell = qobject_cast<ChatListCell *>(list->tableView()->cellForRowAtIndexPath(p));
      ASSERT_TRUE(cell);
      const QString peer = list->dataSource().value(p.row)->peer();
      EXPECT_EQ(cell->chatter(), peer) << "row " << p.row;
      EXPECT_EQ(cell->detailMsg(), expected.value(peer).text) << "row " << p.row;
      EXPECT_EQ(cell->unreadCount(), expected.value(peer).unread) << "row " << p.row;
    }
  }
};

// Passes of a burst over many conversations reorder the rows under the cells
// on screen: every cell shows its own row's peer, last text and count, and
// the order is newest first.
TEST_F(ChatBurstTest, ListCellsFollowTheirRowsThroughABurstOverManyConversations) {
  ChatListViewController *list = showList();
  const int peers = 40;
  QHash<QString, Expected> expected;
  qint64 time = t0;
  // Rounds in changing order: the newest message lifts its row to the top.
  const QList<int> strides = {1, 7, 3, 11};
  for (int round = 0; round < strides.size(); ++round) {
    for (int k = 0; k < peers; ++k) {
      const int p = (k * strides[round]) % peers;
      const QString peer = QStringLiteral("77%1").arg(2000 + p);
      const QString text = QStringLiteral("第%1轮-%2").arg(round).arg(p);
      arrive(peer, text, ++time);
      expected[peer].text = text;
      ++expected[peer].unread;
    }
    list->onUnreadCountChanged();
    ASSERT_TRUE(waitFor([&] {
      QCoreApplication::processEvents();
      return list->dataSource().size() == peers &&
             list->unreadMessageCountByConversation(list->dataSource().first()) >= 0 &&
             items.news->badgeValue() == QString::number(peers * (round + 1)) &&
             list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)) &&
             qobject_cast<ChatListCell *>(list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)))
                     ->detailMsg() == expected.value(list->dataSource().first()->peer()).text;
    }));
    SCOPED_TRACE(round);
    // Newest first: the order of the last writes of this round.
    QStringList order;
    for (const ImConversationPtr &c : list->dataSource()) order << c->peer();
    QStringList newest;
    for (int k = peers - 1; k >= 0; --k) newest << QStringLiteral("77%1").arg(2000 + (k * strides[round]) % peers);
    EXPECT_EQ(order, newest);
    expectCellsShow(list, expected);
  }
}

// A delete button swiped open on one row stays while another conversation's
// row changes in its place; once rows move it goes, and the sheet still
// acts on the conversation that was swiped.
TEST_F(ChatBurstTest, ASwipedRowKeepsItsButtonWhileAnotherRowChangesInPlace) {
  arrive(QString::fromLatin1(imseed::kWang.cruID), QStringLiteral("王的"), t0);
  arrive(QString::fromLatin1(imseed::kLi.cruID), QStringLiteral("李的"), t0 + 1000);
  ChatListViewController *list = showList();
  ASSERT_EQ(list->dataSource().at(1)->peer(), QString::fromLatin1(imseed::kWang.cruID));
  const ui::IndexPath wangRow = ui::IndexPath::indexPathForRow(1, 0);
  list->tableView()->showDeleteConfirmationForRowAtIndexPath(wangRow);
  ASSERT_TRUE(list->tableView()->cellForRowAtIndexPath(wangRow)->isShowingDeleteConfirmation());

  // Li's row, on top already, takes a newer message.
  arrive(QString::fromLatin1(imseed::kLi.cruID), QStringLiteral("李的新消息"), t0 + 2000);
  list->refreshDataSource();
  auto *top = qobject_cast<ChatListCell *>(list->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)));
  ASSERT_TRUE(top);
  EXPECT_EQ(top->detailMsg(), QStringLiteral("李的新消息"));
  EXPECT_TRUE(list->tableView()->cellForRowAtIndexPath(wangRow)->isShowingDeleteConfirmation());

  // Wang's row moves up: its place holds Li now, and the button goes.
  arrive(QString::fromLatin1(imseed::kWang.cruID), QStringLiteral("王的新消息"), t0 + 3000);
  list->refreshDataSource();
  ASSERT_EQ(list->dataSource().at(1)->peer(), QString::fromLatin1(imseed::kLi.cruID));
  EXPECT_FALSE(list->tableView()->cellForRowAtIndexPath(wangRow)->isShowingDeleteConfirmation());
}

// Conversations new to the list whose rows come below the others are added
// there: a delete button swiped open above them stays, and each new row shows
// its own last text and count.
TEST_F(ChatBurstTest, NewConversationsComingBelowASwipedRowLeaveItsButton) {
  arrive(QString::fromLatin1(imseed::kWang.cruID), QStringLiteral("王的"), t0);
  arrive(QString::fromLatin1(imseed::kLi.cruID), QStringLiteral("李的"), t0 + 1000);
  ChatListViewController *list = showList();
  const ui::IndexPath wangRow = ui::IndexPath::indexPathForRow(1, 0);
  list->tableView()->showDeleteConfirmationForRowAtIndexPath(wangRow);
  ASSERT_TRUE(list->tableView()->cellForRowAtIndexPath(wangRow)->isShowingDeleteConfirmation());

  QHash<QString, Expected> expected{{QString::fromLatin1(imseed::kWang.cruID), {QStringLiteral("王的"), 1}},
                                    {QString::fromLatin1(imseed::kLi.cruID), {QStringLiteral("李的"), 1}}};
  QStringList order{QString::fromLatin1(imseed::kLi.cruID), QString::fromLatin1(imseed::kWang.cruID)};
  for (int p = 0; p < 3; ++p) {
    const QString peer = QStringLiteral("77%1").arg(4000 + p);
    arrive(peer, QStringLiteral("早先-%1").arg(p), t0 - 1000 * (p + 1));
    expected[peer] = {QStringLiteral("早先-%1").arg(p), 1};
    order << peer;
  }
  list->refreshDataSource();
  QStringList shown;
  for (const ImConversationPtr &c : list->dataSource()) shown << c->peer();
  EXPECT_EQ(shown, order);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 5);
  EXPECT_TRUE(list->tableView()->cellForRowAtIndexPath(wangRow)->isShowingDeleteConfirmation());
  expectCellsShow(list, expected);
  EXPECT_EQ(items.news->badgeValue(), QStringLiteral("5"));
}

// Messages that arrive while a chat covers the list reach its rows once it
// shows again.
TEST_F(ChatBurstTest, RowsWrittenUnderAnOpenChatShowWhenTheListReturns) {
  arrive(QString::fromLatin1(imseed::kWang.cruID), QStringLiteral("王的"), t0);
  ChatListViewController *list = showList();
  auto *chat = ChatViewController::initWithChatter(QString::fromLatin1(imseed::kLi.cruID), 0, {});
  nav->pushViewController(chat, false);
  QHash<QString, Expected> expected{{QString::fromLatin1(imseed::kWang.cruID), {QStringLiteral("王的"), 1}}};
  for (int p = 0; p < 12; ++p) {
    const QString peer = QStringLiteral("77%1").arg(3000 + p);
    arrive(peer, QStringLiteral("新-%1").arg(p), t0 + 1000 + p);
    expected[peer] = {QStringLiteral("新-%1").arg(p), 1};
  }
  list->onUnreadCountChanged();
  ASSERT_TRUE(waitFor([&] { return items.news->badgeValue() == QStringLiteral("13"); }));
  nav->popViewController(false);
  QCoreApplication::processEvents();
  ASSERT_EQ(list->dataSource().size(), 13);
  EXPECT_EQ(list->dataSource().first()->peer(), QStringLiteral("773011"));
  expectCellsShow(list, expected);
}

// A burst from the peer into his open chat: every message shows once, in
// the order sent, all are read, and each one's receipt reaches him once.
TEST_F(ChatBurstTest, AnOpenChatShowsABurstOnceInOrderReadWithOneReceiptEach) {
  auto *chat = ChatViewController::initWithChatter(QString::fromLatin1(imseed::kLi.cruID), 0, {});
  nav->pushViewController(chat, false);
  QCoreApplication::processEvents();
  const int n = 180;
  QStringList sent;
  for (int i = 0; i < n; ++i) {
    ImMessagePtr m = ImMessage::create(QString::fromLatin1(imseed::kZhang.cruID), {chatBurstText(QString::number(i))});
    li->chatService().sendMessageAsync(m);
    sent << m->msgId();
    // Zhang sends one of his own in the middle of it.
    if (i == n / 2) chat->sendTextMessage(QStringLiteral("我在"));
  }
  auto shown = [&] {
    QStringList ids;
    for (const ChatRow &row : chat->dataSource())
      if (!row.isTime()) ids << row.model->messageId();
    return ids;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown().size() == n + 1; }, 20000)) << shown().size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return liLog->receipts.size() >= n; }, 20000)) << liLog->receipts.size();
  TestSupport::pauseThenCheckNothing(300);  // a second copy of any would have come with the rest
  QStringList fromLi = shown();
  fromLi.removeIf([&](const QString &id) { return !sent.contains(id); });
  EXPECT_EQ(fromLi, sent);
  EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), chat->dataSource().size());
  EXPECT_EQ(liLog->receipts.size(), n);
  for (const QString &id : sent) EXPECT_EQ(liLog->events.count("receipt:" + id), 1) << id.toStdString();
  EXPECT_EQ(zhang->chatService().openConversation(QString::fromLatin1(imseed::kLi.cruID), ImChatType::Chat)->unreadTotal(), 0);
}

// A message stored before the open chat reads its page and told to the chat
// after: whether the page shows before the telling or after it, the message
// has one row.
TEST_F(ChatBurstTest, AMessageStoredBeforeThePageAndToldAfterHasOneRow) {
  for (const bool pageShownFirst : {false, true}) {
    SCOPED_TRACE(pageShownFirst);
    const QString peer = QStringLiteral("77%1").arg(pageShownFirst ? 5001 : 5000);
    const qint64 now = qint64(Clock::instance().now() * 1000.0);
    const ImMessagePtr first = arrive(peer, QStringLiteral("先到"), now - 1000);
    auto *chat = ChatViewController::initWithChatter(peer, 0, {});
    nav->pushViewController(chat, false);
    auto rowsOf = [&](const ImMessagePtr &m) {
      int n = 0;
      for (const ChatRow &row : chat->dataSource()) n += row.model && row.model->messageId() == m->msgId();
      return n;
    };
    if (pageShownFirst) ASSERT_TRUE(QTest::qWaitFor([&] { return rowsOf(first) == 1; }, 5000));
    chat->onMessageReceived(first);
    // A later one told after it: once its row shows, the first's has come too.
    const ImMessagePtr later = arrive(peer, QStringLiteral("后到"), now);
    chat->onMessageReceived(later);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowsOf(later) == 1; }, 5000));
    chat->waitForMessageQueue();
    EXPECT_EQ(rowsOf(first), 1);
    EXPECT_EQ(rowsOf(later), 1);
    EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), chat->dataSource().size());
    nav->popViewController(false);
    QCoreApplication::processEvents();
  }
}
