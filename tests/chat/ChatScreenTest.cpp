// The chat screen on Zhang's signed-in client: history pages and time rows
// from the local store, attachment downloads, the draft and visibility.
#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QWheelEvent>

#include "ChatMessageExt.h"
#include "Clock.h"
#include "Button.h"
#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "DXMessageToolBar.h"
#include "TableView.h"
#include "EMNavigationController.h"
#include "GroupManageViewController.h"
#include "ImChatService.h"
#include "MessageModelManager.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "Application.h"
#include "BarButtonItem.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "PageOpener.h"
#include "PersonShowDetailViewController.h"
#include "Preferences.h"
#include "Screen.h"
#include "Screenshots.h"
#include "Window.h"

namespace {
// The captions of the hints on the window.
QStringList chatScreenHints(QWidget *window) {
  QStringList out;
  for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window)) out << hud->caption();
  return out;
}
QStringList rowShape(const QList<ChatRow> &rows) {
  QStringList out;
  for (const ChatRow &r : rows) out << (r.isTime() ? QStringLiteral("T") : r.model->message->firstBody().text);
  return out;
}
}  // namespace

class ChatScreenTest : public ChatScreenSuite {
 protected:
  // Local text messages from Zhang to a peer, each with its own time; the
  // text is the index.
  ImMessageList store(const QString &peer, const QList<qint64> &timesMs, ImChatType type = ImChatType::Chat) {
    ImMessageList out;
    for (int i = 0; i < timesMs.size(); ++i) {
      ImMessagePtr m = ImMessage::create(peer, {ImMessageBody::createWith(ImTextContent::create(QString::number(i)))});
      m->setChatType(type);
      m->setTimeMs(timesMs[i]);
      EXPECT_TRUE(zhang->chatService().insertLocalMessage(m));
      out << m;
    }
    return out;
  }
  // Lets the history queue and what it hands to the main thread finish.
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
  ChatViewController *open(const QString &peer, int type = ChatViewController::Chat) {
    auto *chat = ChatViewController::initWithChatter(peer, type, {});
    nav->pushViewController(chat, false);
    settle(chat);
    return chat;
  }
  void clearConversation(const QString &peer) { zhang->chatService().removeConversation(peer, true); }

  const qint64 t0 = 1699990000000;  // before the suite clock's now
};

TEST_F(ChatScreenTest, EmptyHistoryAndPullingDownOnlyEndsTheRefresh) {
  clearConversation(imseed::kLi.cruID);
  ChatViewController *chat = open(imseed::kLi.cruID);
  EXPECT_TRUE(chat->dataSource().isEmpty());
  EXPECT_EQ(chat->tableView()->numberOfRowsInSection(0), 0);
  chat->onRefreshStart(chat->slimeView());
  settle(chat);
  EXPECT_TRUE(chat->messages().isEmpty());
  EXPECT_FALSE(chat->slimeView()->isRefreshing());
}

TEST_F(ChatScreenTest, TimeRowsFollowTheSixtySecondRule) {
  struct Case {
    const char *name;
    QList<qint64> offsetsMs;
    QStringList shape;
  };
  const Case cases[] = {
      {"60 seconds share a row", {0, 60000}, {"T", "0", "1"}},
      {"61 seconds get two", {0, 61000}, {"T", "0", "T", "1"}},
      {"out of order gets its own", {600000, 0}, {"T", "0", "T", "1"}},
      {"chains measure from the last row", {0, 50000, 100000}, {"T", "0", "1", "T", "2"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh screen has made no time row yet.
    auto *fresh = ChatViewController::initWithChatter(QStringLiteral("nobody"), 0, {});
    EXPECT_FALSE(fresh->chatTagDate().isValid());
    ImMessageList ordered;
    for (int i = 0; i < c.offsetsMs.size(); ++i) {
      ImMessagePtr m = ImMessage::create("x", {ImMessageBody::createWith(ImTextContent::create(QString::number(i)))});
      m->setTimeMs(t0 + c.offsetsMs[i]);
      ordered << m;
    }
    EXPECT_EQ(rowShape(fresh->formatMessages(ordered)), c.shape);
    delete fresh;
  }
}

TEST_F(ChatScreenTest, FirstPageIsTheNewestTwentyAndOlderPagesKeepTheTopRow) {
  clearConversation(imseed::kLi.cruID);
  QList<qint64> times;
  for (int i = 0; i < 45; ++i) times << t0 + qint64(i) * 120000;  // a time row each
  store(imseed::kLi.cruID, times);
  ChatViewController *chat = open(imseed::kLi.cruID);
  ASSERT_EQ(chat->messages().size(), 20);
  EXPECT_EQ(chat->messages().first()->firstBody().text, QStringLiteral("25"));
  EXPECT_EQ(chat->messages().last()->firstBody().text, QStringLiteral("44"));
  EXPECT_EQ(chat->dataSource().size(), 40);
  // The first page scrolls to the last row.
  const QRect last = chat->tableView()->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(39, 0));
  EXPECT_GE(chat->tableView()->contentOffset().y() + chat->tableView()->viewport()->height(), last.bottom());

  // A pull starts at the top.
  chat->tableView()->setContentOffset(QPoint(0, 0));
  chat->onRefreshStart(chat->slimeView());
  settle(chat);
  ASSERT_EQ(chat->messages().size(), 40);
  EXPECT_EQ(chat->messages().first()->firstBody().text, QStringLiteral("5"));
  ASSERT_EQ(chat->dataSource().size(), 80);
  // The row that was at the top stays at the top, the older page above it.
  const QRect kept = chat->tableView()->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(40, 0));
  EXPECT_EQ(chat->tableView()->contentOffset().y(), kept.top());
  EXPECT_EQ(chat->dataSource()[40].timeText.isEmpty(), false);
  EXPECT_EQ(chat->dataSource()[41].model->message->firstBody().text, QStringLiteral("25"));
  // The tag follows the newest loaded message, so a new one 30 s later shares its row.
  ImMessagePtr next = store(imseed::kLi.cruID, {times.last() + 30000}).first();
  chat->addMessage(next);
  settle(chat);
  EXPECT_EQ(chat->dataSource().size(), 81);
  EXPECT_EQ(chat->messages().last(), next);
}

// A reopened chat shows its newest page; the wheel up to the first row loads
// the older page as the pull does, once per arrival at the top, and the row
// that was in sight stays where it was. Ticks at the top while the page is
// read (the page comes only when the event loop turns) load nothing more,
// nor does a tick down and up again before it came.
TEST_F(ChatScreenTest, TheWheelAtTheTopLoadsTheOlderPageOnceKeepingTheRowInSight) {
  clearConversation(imseed::kLi.cruID);
  QList<qint64> times;
  for (int i = 0; i < 45; ++i) times << t0 + qint64(i) * 120000;  // a time row each
  store(imseed::kLi.cruID, times);
  auto *chat = qobject_cast<ChatViewController *>(pages::make(pages::Chat{imseed::kLi.cruID}));
  ASSERT_NE(chat, nullptr);
  nav->pushViewController(chat, false);
  settle(chat);
  ASSERT_EQ(chat->messages().size(), 20);
  ui::TableView *table = chat->tableView();
  const auto wheel = [table](int dy) {
    const QPoint inside = table->viewport()->rect().center();
    QWheelEvent event(inside, table->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(table->viewport(), &event);
  };
  // Where the row of a message lies in the list's view.
  const auto shownAt = [chat, table](const QString &text) {
    const QList<ChatRow> rows = chat->dataSource();
    for (int row = 0; row < rows.size(); ++row) {
      const ChatRow &r = rows[row];
      if (!r.isTime() && r.model->message->firstBody().text == text)
        return table->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)).top() - table->contentOffset().y();
    }
    return -1000000;
  };
  // Up to the first row, tick by tick: nothing older comes on the way.
  const auto wheelToTheTop = [&](int loaded) {
    for (int ticks = 0; table->contentOffset().y() > 0 && ticks < 200; ++ticks) {
      settle(chat);
      ASSERT_EQ(chat->messages().size(), loaded) << "before the top, at " << table->contentOffset().y();
      wheel(120);
    }
    ASSERT_EQ(table->contentOffset().y(), 0);
  };
  ASSERT_GT(table->contentOffset().y(), 0) << "the chat opens at its newest message";
  wheelToTheTop(20);
  const int firstShownAt = shownAt(QStringLiteral("25"));
  ASSERT_GE(firstShownAt, 0);
  wheel(120);
  wheel(120);
  wheel(-120);
  wheel(120);
  ASSERT_EQ(table->contentOffset().y(), 0);
  settle(chat);
  ASSERT_EQ(chat->messages().size(), 40) << "one older page";
  EXPECT_EQ(chat->messages().first()->firstBody().text, QStringLiteral("5"));
  EXPECT_EQ(shownAt(QStringLiteral("25")), firstShownAt) << "the row in sight stays where it was";
  EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(40, 0)).top(), table->contentOffset().y())
      << "its time row still at the top";

  // The next arrival at the top brings the next page, the last five.
  wheelToTheTop(40);
  const int fifthShownAt = shownAt(QStringLiteral("5"));
  settle(chat);
  ASSERT_EQ(chat->messages().size(), 45);
  EXPECT_EQ(chat->messages().first()->firstBody().text, QStringLiteral("0"));
  EXPECT_EQ(shownAt(QStringLiteral("5")), fifthShownAt);
}

TEST_F(ChatScreenTest, TheSeamShowsOneTimeRowForTheSameMinute) {
  clearConversation(imseed::kLi.cruID);
  // 21 messages: the oldest and the next one fall in the same minute, so
  // both pages start with the same time text.
  const qint64 minute = t0 - t0 % 60000;
  QList<qint64> times{minute};
  for (int i = 1; i <= 20; ++i) times << minute + 20000 + qint64(i - 1) * 1000;
  store(imseed::kLi.cruID, times);
  ChatViewController *chat = open(imseed::kLi.cruID);
  ASSERT_EQ(chat->dataSource().size(), 21);
  ASSERT_TRUE(chat->dataSource().first().isTime());
  const QString onScreen = chat->dataSource().first().timeText;
  ui::TableView *table = chat->tableView();
  table->setContentOffset(QPoint(0, 0));
  const int firstAt = table->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(1, 0)).top();
  chat->onRefreshStart(chat->slimeView());
  settle(chat);
  const QStringList shape = rowShape(chat->dataSource());
  ASSERT_EQ(shape.size(), 22);
  EXPECT_EQ(shape.mid(0, 3), (QStringList{"T", "0", "1"}));
  EXPECT_EQ(shape.count("T"), 1);
  EXPECT_EQ(chat->dataSource().first().timeText, onScreen);
  // The time row in sight went with the seam: the message under it stays put.
  EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(2, 0)).top() - table->contentOffset().y(),
            firstAt);
}

TEST_F(ChatScreenTest, RowRebuildsOnlyForItsOwnConversation) {
  clearConversation(imseed::kLi.cruID);
  const ImMessageList stored = store(imseed::kLi.cruID, {t0});
  ChatViewController *chat = open(imseed::kLi.cruID);
  ASSERT_EQ(chat->dataSource().size(), 2);
  const MessageModelPtr before = chat->dataSource()[1].model;

  // A message of another conversation with the same id changes nothing.
  ImMessagePtr other = ImMessage::create(imseed::kWang.cruID, {ImMessageBody::createWith(ImTextContent::create("x"))});
  other->setTimeMs(t0);
  zhang->chatService().insertLocalMessage(other);
  chat->reloadTableViewDataWithMessage(other);
  settle(chat);
  EXPECT_EQ(chat->dataSource()[1].model, before);

  chat->reloadTableViewDataWithMessage(stored.first());
  settle(chat);
  EXPECT_NE(chat->dataSource()[1].model, before);
  EXPECT_EQ(chat->dataSource()[1].model->messageId(), stored.first()->msgId());
}

TEST_F(ChatScreenTest, PicturesWithoutThumbnailDownloadAndFailuresShowTheHint) {
  // Li sends a picture: Zhang's copy starts without its thumbnail (state 3).
  // The host stamps it with the real time, which the screen's "now" must pass.
  clock->setNow(double(QDateTime::currentSecsSinceEpoch() + 3600));
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkCyan);
  ChatSendHelper::setChatService(&li->chatService());
  const ImMessagePtr sent = ChatSendHelper::sendImageMessageWithImage(picture, imseed::kZhang.cruID, false, false, {});
  ChatSendHelper::setChatService(&zhang->chatService());
  ASSERT_TRUE(waitFor([&] {
    for (const ImMessagePtr &m : zhangLog->received)
      if (m->msgId() == sent->msgId()) return true;
    return false;
  }));
  ImConversationPtr withLi = zhang->chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat);
  ASSERT_EQ(withLi->lastMessage()->firstBody().thumbnailState, ImAttachmentState::NotDownloaded);

  ChatViewController *chat = open(imseed::kLi.cruID);
  const bool shown = waitFor([&] {
    settle(chat);
    const ImMessagePtr last = withLi->lastMessage();
    return last && last->firstBody().thumbnailState == ImAttachmentState::Done &&
           !chat->dataSource().last().model->thumbnailFromFile().isNull();
  });
  ASSERT_TRUE(shown) << int(withLi->lastMessage()->firstBody().thumbnailState) << " "
                     << chat->dataSource().size() << " " << chatScreenHints(window.get()).join(",").toStdString();
  EXPECT_FALSE(chatScreenHints(window.get()).contains(QStringLiteral("缩略图下载失败")));
  nav->popToRootViewController(false);

  // A thumbnail that cannot be fetched (state 2) tries again and fails with the hint.
  ImMessagePtr broken = ImMessage::create(imseed::kWang.cruID, {ImMessageBody::createWith(ImTextContent::create("p"))});
  ImMessageBody body = sent->firstBody();
  body.thumbnailState = ImAttachmentState::Failed;
  body.thumbnailRemoteUrl = QStringLiteral("http://127.0.0.1:%1/im/files/00000000000000000000000000000000").arg(standin->httpPort());
  body.remoteUrl = body.thumbnailRemoteUrl;
  body.thumbnailFile.clear();
  broken->setBody(0, body);
  broken->setTimeMs(t0);
  ASSERT_TRUE(zhang->chatService().insertLocalMessage(broken));
  ChatViewController *wang = open(imseed::kWang.cruID);
  ASSERT_TRUE(waitFor([&] {
    settle(wang);
    return chatScreenHints(window.get()).contains(QStringLiteral("缩略图下载失败"));
  }));
}

TEST_F(ChatScreenTest, DraftIsShownOnceGrownStoredOnLeavingAndKeptOnOtherExits) {
  const QString key = ChatDraft::keyForChatter(imseed::kLi.cruID);
  EXPECT_EQ(key, QStringLiteral("chatter:100231_1002417"));
  Preferences::standard().setString(key, QStringLiteral("第一行\n第二行\n第三行"));
  ChatViewController *chat = open(imseed::kLi.cruID);
  EXPECT_EQ(chat->inputTextView()->toPlainText(), QStringLiteral("第一行\n第二行\n第三行"));
  EXPECT_GT(chat->chatToolBar()->height(), int(ChatViewController::kToolBarDefaultHeight));
  EXPECT_EQ(chat->chatToolBar()->geometry().bottom() + 1, chat->view()->height());
  // Consumed on opening.
  EXPECT_EQ(Preferences::standard().stringForKey(key), QString());

  // The back button stores what is typed.
  chat->inputTextView()->setPlainText(QStringLiteral("还没发"));
  chat->navigationItem()->leftBarButtonItem()->trigger();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Preferences::standard().stringForKey(key), QStringLiteral("还没发"));

  // An empty input replaces the older draft.
  chat = open(imseed::kLi.cruID);
  EXPECT_EQ(chat->inputTextView()->toPlainText(), QStringLiteral("还没发"));
  // One line: the bar at its default height at the bottom, the table above it.
  EXPECT_EQ(chat->chatToolBar()->height(), int(DXMessageToolBar::defaultHeight()));
  EXPECT_EQ(chat->chatToolBar()->delegate(), chat);
  auto *more = qobject_cast<DXChatBarMoreView *>(chat->chatToolBar()->moreView());
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->delegate(), chat);
  EXPECT_EQ(chat->tableView()->QWidget::geometry().bottom() + 1, chat->chatToolBar()->geometry().top());
  // A restored text can be sent at once: its send button shows.
  EXPECT_FALSE(chat->chatToolBar()->sendButton()->isHidden());
  chat->inputTextView()->clear();
  chat->pop();
  EXPECT_EQ(Preferences::standard().stringForKey(key), QString());

  // Closed without the back button (popped to an earlier page): still kept.
  chat = open(imseed::kLi.cruID);
  chat->inputTextView()->setPlainText(QStringLiteral("切走了"));
  nav->popToRootViewController(false);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(Preferences::standard().stringForKey(key), QStringLiteral("切走了"));
}

TEST_F(ChatScreenTest, VisibilityMarksReadAndFollowsCalls) {
  // Li's message waits unread in Zhang's store.
  const ImMessagePtr sent = sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("在吗")));
  ASSERT_TRUE(waitFor([&] { return zhangLog->received.size() >= 1; }));
  ImConversationPtr withLi = zhang->chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat);
  ASSERT_GT(withLi->unreadTotal(), 0);

  ChatViewController *chat = open(imseed::kLi.cruID);
  EXPECT_EQ(withLi->unreadTotal(), 0);
  EXPECT_FALSE(chat->isInvisible());

  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("callOutWithChatter"),
                                                           QVariant(QVariantMap{{"chatter", "x"}}));
  EXPECT_TRUE(chat->isInvisible());
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("callControllerClose"));
  EXPECT_FALSE(chat->isInvisible());

  // Covered by another page: invisible until it comes back.
  auto *other = new ui::ViewController;
  nav->pushViewController(other, false);
  EXPECT_TRUE(chat->isInvisible());
  nav->popViewController(false);
  EXPECT_FALSE(chat->isInvisible());
}

TEST_F(ChatScreenTest, ProfileButtonOpensThePeerWithoutItsChatButtonAndGroupsGetTheirPage) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  ui::BarButtonItem *right = chat->navigationItem()->rightBarButtonItem();
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(right->title(), QStringLiteral("资料"));
  right->trigger();
  auto *page = qobject_cast<PersonShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->userCRUID(), imseed::kLi.cruID);
  EXPECT_TRUE(page->donotShowChatButton());
  nav->popToRootViewController(false);

  ChatViewController *group = open(kSharedGroup, ChatViewController::GroupChat);
  group->setIsQZQ(true);
  group->setCircleID(QStringLiteral("301"));
  EXPECT_TRUE(group->navigationItem()->rightBarButtonItem()->title().isEmpty());
  group->navigationItem()->rightBarButtonItem()->trigger();
  auto *manage = qobject_cast<GroupManageViewController *>(nav->topViewController());
  ASSERT_NE(manage, nullptr);
  EXPECT_EQ(manage->groupID(), kSharedGroup);
  EXPECT_TRUE(manage->isQZQ());
  EXPECT_EQ(manage->circleID(), QStringLiteral("301"));
  ASSERT_TRUE(waitFor([&] { return manage->group().memberAccounts.size() == 2; }));
  ASSERT_TRUE(waitFor([&] { return manage->title() == QStringLiteral("诚信商友会"); }));
  EXPECT_EQ(manage->dataSource(), QStringList({"查看群成员(2人)", "免打扰模式", "进入圈子"}));
  // The rename notification retitles the chat.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("didChangeGroupName"), QVariant(QStringLiteral("新群名")));
  EXPECT_EQ(group->title(), QStringLiteral("新群名"));
}

TEST_F(ChatScreenTest, ReleasingAChatRoomScreenRemovesItsConversationOthersKeepTheirs) {
  store(QStringLiteral("room42"), {t0}, ImChatType::ChatRoom);
  store(imseed::kLi.cruID, {t0});
  for (int type : {int(ChatViewController::ChatRoom), int(ChatViewController::Chat)}) {
    const QString peer = type == ChatViewController::ChatRoom ? QStringLiteral("room42") : imseed::kLi.cruID;
    SCOPED_TRACE(peer.toStdString());
    auto *chat = ChatViewController::initWithChatter(peer, type);
    chat->loadViewIfNeeded();
    settle(chat);
    EXPECT_EQ(EMCDDeviceManager::sharedInstance().delegate(), chat);
    delete chat;
    EXPECT_EQ(EMCDDeviceManager::sharedInstance().delegate(), nullptr);
    const auto gone = [&] {
      for (const ImConversationPtr &c : zhang->chatService().conversationList())
        if (c->peer() == peer) return false;
      return true;
    };
    if (type == ChatViewController::ChatRoom) {
      EXPECT_TRUE(waitFor(gone));
    } else {
      QCoreApplication::processEvents();
      EXPECT_FALSE(gone());
    }
  }
}

TEST_F(ChatScreenTest, BecomingActiveRebuildsTheRows) {
  clearConversation(imseed::kLi.cruID);
  store(imseed::kLi.cruID, {t0, t0 + 1000});
  ChatViewController *chat = open(imseed::kLi.cruID);
  ASSERT_EQ(chat->dataSource().size(), 3);
  const MessageModelPtr before = chat->dataSource()[1].model;
  const MessageModelPtr unchanged = chat->dataSource()[2].model;
  ui::Application::shared().setApplicationState(ui::Application::State::Background);
  // Changed meanwhile: its row is rebuilt; the other keeps its model.
  chat->messages()[0]->setRead(!before->isRead);
  ui::Application::shared().setApplicationState(ui::Application::State::Active);
  EXPECT_EQ(chat->dataSource().size(), 3);
  EXPECT_NE(chat->dataSource()[1].model, before);
  EXPECT_EQ(chat->dataSource()[1].model->isRead, chat->messages()[0]->read());
  EXPECT_EQ(chat->dataSource()[2].model, unchanged);
}

// One model a message: rebuilding the rows, by reloadData or by a reload
// from the store, keeps the model of every unchanged message; a receipt, a
// download, a burn mark or a read flag gives that row a new model.
TEST_F(ChatScreenTest, ReloadsKeepTheModelsOfUnchangedMessagesOnly) {
  clearConversation(imseed::kLi.cruID);
  store(imseed::kLi.cruID, {t0, t0 + 1000, t0 + 2000});
  ChatViewController *chat = open(imseed::kLi.cruID);
  ASSERT_EQ(chat->dataSource().size(), 4);
  const auto models = [&] {
    QList<MessageModelPtr> out;
    for (const ChatRow &r : chat->dataSource())
      if (r.model) out << r.model;
    return out;
  };
  const QList<MessageModelPtr> first = models();
  const qint64 made = MessageModelManager::modelsMade();
  chat->reloadData();
  EXPECT_EQ(models(), first);
  chat->loadMessagesBefore(nullptr, 3, false);
  settle(chat);
  EXPECT_EQ(models(), first) << "a reload from the store keeps the models of unchanged messages";
  EXPECT_EQ(MessageModelManager::modelsMade(), made);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(chat->messages()[i], first[i]->message) << "the kept model's own message";

  struct Change {
    const char *what;
    std::function<void(const ImMessagePtr &)> apply;
    std::function<bool(const MessageModel &)> shown;
  };
  const QList<Change> changes = {
      {"read flag", [](const ImMessagePtr &m) { m->setRead(!m->read()); },
       [](const MessageModel &model) { return model.isRead == model.message->read(); }},
      {"thumbnail download",
       [](const ImMessagePtr &m) {
         ImMessageBody body = m->firstBody();
         body.thumbnailState = ImAttachmentState::Failed;
         m->setBody(0, body);
       },
       [](const MessageModel &model) { return model.messageBody.thumbnailState == ImAttachmentState::Failed; }},
      {"burn mark", [](const ImMessagePtr &m) { m->setCustomFields(ChatMessageExt::sendExtras(true)); },
       [](const MessageModel &model) { return ChatMessageExt::isBurnAfterReading(model.messageExtras); }},
  };
  for (const Change &change : changes) {
    const QList<MessageModelPtr> before = models();
    change.apply(chat->messages()[1]);
    chat->reloadData();
    const QList<MessageModelPtr> after = models();
    ASSERT_EQ(after.size(), 3) << change.what;
    EXPECT_EQ(after[0], before[0]) << change.what;
    EXPECT_NE(after[1], before[1]) << change.what;
    EXPECT_TRUE(change.shown(*after[1])) << change.what;
    EXPECT_EQ(after[2], before[2]) << change.what;
  }

  // A send state or receipt changes the live message the store hands out
  // again: the row shows it after a reload from the store.
  const QList<MessageModelPtr> before = models();
  ASSERT_NE(before[2]->status(), ImSendState::Failed);
  before[2]->message->setSendPhase(ImSendState::Failed);
  chat->loadMessagesBefore(nullptr, 3, false);
  settle(chat);
  const QList<MessageModelPtr> after = models();
  ASSERT_EQ(after.size(), 3);
  EXPECT_EQ(after[2]->status(), ImSendState::Failed);
  EXPECT_EQ(after[0], before[0]);
}

TEST_F(ChatScreenTest, OperationsNothingReachesDoWhatTheySay) {
  // back: a conversation without messages is removed, its stack popped.
  clearConversation(QStringLiteral("300001"));
  ChatViewController *chat = open(QStringLiteral("300001"));
  EXPECT_EQ(chat->conversationType(), 0);
  chat->back();
  EXPECT_EQ(nav->viewControllers().size(), 1);
  for (const ImConversationPtr &c : zhang->chatService().conversationList()) EXPECT_NE(c->peer(), QStringLiteral("300001"));

  auto *robot = ChatViewController::initWithChatterIsGroup(QStringLiteral("robot_xiaocheng"), true);
  EXPECT_TRUE(robot->isChatGroup());
  EXPECT_EQ(robot->messageType(), ImChatType::GroupChat);
  robot->setIsInvisible(true);
  robot->hideImagePicker();
  EXPECT_FALSE(robot->isInvisible());
  delete robot;
  auto *room = ChatViewController::initWithChatter(QStringLiteral("room7"), 5);
  EXPECT_EQ(room->messageType(), ImChatType::Chat);
  delete room;

  EMNavigationController stack(new ui::ViewController);
  stack.pushViewController(new ui::ViewController, false);
  EXPECT_EQ(stack.viewControllers().size(), 2);
}

// Opening the "+" panel raises the bar over the table's foot: once the table
// has its new height, the last message is scrolled back above the panel.
TEST_F(ChatScreenTest, TheLastMessageStaysAboveTheMorePanel) {
  clearConversation(imseed::kWang.cruID);
  QList<qint64> times;
  for (int i = 0; i < 20; ++i) times << t0 + i * 1000;
  store(imseed::kWang.cruID, times);
  ChatViewController *chat = open(imseed::kWang.cruID);
  ui::TableView *table = chat->tableView();
  const int before = table->height();
  QWidget *more = chat->chatToolBar()->moreButton();
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, more->mapTo(window.get(), more->rect().center()));
  for (int i = 0; i < 10; ++i) {
    clock->advance(0.1);
    QCoreApplication::processEvents();
  }
  ASSERT_LT(table->height(), before) << "the panel did not open";
  const int last = int(chat->dataSource().size()) - 1;
  const QRect row = table->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(last, 0));
  EXPECT_LE(row.bottom() - table->contentOffset().y(), table->viewport()->height() - 1);
  EXPECT_LE(table->QWidget::geometry().bottom(), chat->chatToolBar()->geometry().top());
  Screenshots::keep(window->grab().toImage(), QStringLiteral("chat-more-panel-last-message-offscreen.png"));
}
