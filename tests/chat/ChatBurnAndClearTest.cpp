// Burn-after-reading and clearing a chat, between chat screens on the
// in-process stand-in: the mode and its limit, opening and counting down on
// the receiver's side, the sender's copy going with the receipt, and the
// clearing command with the forged ones that must clear nothing.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "AlertController.h"
#include "AlertView.h"
#include "Button.h"
#include "ChatInputTextView.h"
#include "ChatMessageExt.h"
#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "DXChatBarMoreView.h"
#include "ImChatService.h"
#include "ImHub.h"
#include "IndexPath.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "Screen.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "TestSupport.h"
#include "TestVideos.h"
#include "Window.h"

namespace {
// Bar tints the tests compare against: green outside the mode, red while it is on.
const QColor kBurnTestGreen(12, 176, 50);
const QColor kBurnTestRed(205, 48, 48);

// Captions are kept with their repeats, so a test can count one before and after a step and tell a
// new hint from one still showing.
QStringList burnTestHints(QWidget *window) {
  QStringList out;
  for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window)) out << hud->caption();
  return out;
}

// Writes the AMR header line and 320 filler bytes, 326 in all. The path comes back even if the
// file could not be opened, so a failure shows only where the clip is used. The file lives no
// longer than dir, which deletes its contents when destroyed.
QString burnTestVoiceFile(const QTemporaryDir &dir) {
  const QString path = dir.filePath(QStringLiteral("clip.amr"));
  QFile f(path);
  if (f.open(QIODevice::WriteOnly)) {
    f.write("#!AMR\n");
    f.write(QByteArray(320, '\x3c'));
  }
  return path;
}
}  // namespace

// Drives real chat screens for Zhang, and in some tests for Li, in one process. The screens share
// a single chat service and member record, so a test with both members' screens has to call actAs
// each time the acting side changes.
class ChatBurnAndClearTest : public ChatMessagingSuite {
 protected:
  // The base class goes first because zhang, used by actAs at the end, comes from it. The plain
  // root controller lies under every chat, so closing a chat still leaves a page for the
  // navigation controller to show.
  void SetUp() override {
    ChatMessagingSuite::SetUp();
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    window->resize(375, 667);
    root = new ui::ViewController;
    nav = new ui::NavigationController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    actAs(imseed::kZhang, *zhang);
  }
  // Alerts are only marked for deletion here; the explicit DeferredDelete pass carries that out at
  // once, while the base fixture is still up. Without it an alert could survive into the next test
  // and upset its count of visible alerts.
  void TearDown() override {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
    peerWindow.reset();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The member record is process-wide, so it is removed to keep the next test from starting with
    // this one's member.
    Preferences::standard().removeObject(QStringLiteral("userInfo"));
    ChatMessagingSuite::TearDown();
  }

  // Screens use the process's one chat service and member record: switch
  // them to the member whose screen acts next.
  static void actAs(const imseed::Member &m, ImClient &client) {
    // Service and cruID change together: with only one of them switched, a screen would send
    // through one member's client while taking itself for the other.
    ChatSendHelper::setChatService(&client.chatService());
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", m.cruID}});
  }
  // Lets the screen's message queue finish and then handles the events it posted. It repeats four
  // times because handling an event may queue further work. It does not wait for another client or
  // the host; those need waitFor.
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
  // Call actAs for the screen's owner first. With no navigation controller given, the chat goes
  // onto Zhang's. The push is not animated, and settling afterwards lets the first page of
  // messages load before the caller looks at rows or counts.
  ChatViewController *open(const QString &peer, const QString &title, int type = ChatViewController::Chat,
                           ui::NavigationController *in = nullptr) {
    auto *chat = ChatViewController::initWithChatter(peer, type, {});
    chat->setTitle(title);
    (in ? in : nav)->pushViewController(chat, false);
    settle(chat);
    return chat;
  }
  // Closes a screen for good (its back button and release).
  void close(ChatViewController *chat) {
    // The pop takes whatever is on top, so the chat has to be the top page of nav; this does not
    // serve screens on a peer's navigation controller. The delete comes after the pop, and the
    // caller's pointer is dead from then on.
    nav->popViewController(false);
    delete chat;
    QCoreApplication::processEvents();
  }
  // Keeps the order of messages(), so last() is the newest message this member sent.
  static ImMessageList outgoing(ChatViewController *chat) {
    ImMessageList out;
    for (const ImMessagePtr &m : chat->messages())
      if (m->isOutgoing()) out << m;
    return out;
  }
  // Time rows become the word "time" and the others their message ids, so one list comparison
  // checks the order, the grouping under time rows and that nothing extra is there.
  static QStringList rowIds(ChatViewController *chat) {
    QStringList out;
    for (const ChatRow &r : chat->dataSource()) out << (r.isTime() ? QStringLiteral("time") : r.model->messageId());
    return out;
  }
  // Returns the message object the row itself holds, so flags read from it are the screen's own
  // and not those of the sender's copy. Null when no row has the id; time rows are passed over by
  // the check on model.
  static ImMessagePtr rowMessage(ChatViewController *chat, const QString &id) {
    for (const ChatRow &r : chat->dataSource())
      if (r.model && r.model->messageId() == id) return r.model->message;
    return nullptr;
  }
  // Asks the conversation's storage and not the rows: a message gone from the screen but still
  // stored would come back at the next opening.
  static bool stored(ChatViewController *chat, const QString &id) {
    for (const ImMessagePtr &m : chat->conversation()->fetchStoredMessages())
      if (m->msgId() == id) return true;
    return false;
  }
  // Failure to arrive is only an EXPECT, so the test goes on with a null pointer; callers have to
  // assert the result before using it.
  ImMessagePtr received(ImEventLog *log, const QString &id) {
    ImMessagePtr got;
    EXPECT_TRUE(waitFor([&] {
      for (const ImMessagePtr &m : log->received)
        if (m->msgId() == id) got = m;
      return got != nullptr;
    })) << "message " << id.toStdString() << " received";
    return got;
  }
  // Adds one for each matching receipt, so a receipt sent twice gives 2 and the tests can insist
  // on exactly 1.
  static int receiptsFor(ImEventLog *log, const QString &id) {
    int n = 0;
    for (const ImReadReceipt &r : log->receipts) n += r.readMessageId == id;
    return n;
  }
  // Clicks at the widget's centre, mapped to window coordinates and sent to the native window. Qt
  // then picks the widget lying there, so a button that is covered or misplaced does not get the
  // click, which calling its slot directly would hide. Works for Zhang's window only.
  void clickThroughWindow(QWidget *w) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, w->mapTo(window.get(), w->rect().center()));
  }
  QColor barColour() const { return nav->navigationBar()->barTintColor(); }
  // Null when nothing is presented or when the presented page is not an alert, so tests assert it
  // before tapping.
  ui::AlertController *question(ChatViewController *chat) {
    return qobject_cast<ui::AlertController *>(chat->presentedViewController());
  }

  // peerWindow stays null except in the tests that give Li screens of her own.
  std::unique_ptr<ui::Window> window, peerWindow;
  ui::ViewController *root = nullptr;
  ui::NavigationController *nav = nullptr;
};

TEST_F(ChatBurnAndClearTest, SwitchingRestoresTheTitleColoursTheBarAndCarriesTheTypedText) {
  // The empty title and the one already ending in the suffix check that the old title is
  // remembered and not rebuilt. "娜娜(阅后即焚)" gets a second suffix in the mode and must come back
  // with one; cutting every suffix off would leave "娜娜".
  const QString titles[] = {QStringLiteral("李娜"), QString(), QStringLiteral("娜娜(阅后即焚)")};
  for (const QString &title : titles) {
    ChatViewController *chat = open(imseed::kLi.cruID, title);
    EXPECT_EQ(barColour(), kBurnTestGreen);
    // Kept only to compare addresses after the switch, which puts a new bar in place; do not read
    // through it later.
    DXMessageToolBar *oldBar = chat->chatToolBar();
    chat->inputTextView()->setText(QStringLiteral("打了一半"));

    // The same action enters and leaves the mode, depending on the state it finds.
    chat->moreViewYHJFAction(nullptr);
    EXPECT_TRUE(chat->isYHJF());
    EXPECT_EQ(chat->title(), title + QStringLiteral("(阅后即焚)"));
    EXPECT_EQ(barColour(), kBurnTestRed);
    EXPECT_TRUE(burnTestHints(window.get()).contains(QStringLiteral("进入阅后即焚模式")));
    DXMessageToolBar *burnBar = chat->chatToolBar();
    EXPECT_NE(burnBar, oldBar);
    EXPECT_TRUE(burnBar->isYHJF());
    // The text was typed into the old bar, so finding it here shows it was carried into the new
    // bar's field.
    EXPECT_EQ(chat->inputTextView()->text(), QStringLiteral("打了一半"));
    auto *more = qobject_cast<DXChatBarMoreView *>(burnBar->moreView());
    ASSERT_NE(more, nullptr);
    // The new bar brings its own panel, which has to report to this screen: the tap on its burn
    // button further down relies on that.
    EXPECT_EQ(more->delegate(), static_cast<DXChatBarMoreViewDelegate *>(chat));
    // The replacement has to sit on the lower edge of the view as the old bar did. QRect::bottom()
    // is one less than top plus height, but on both sides alike, so the comparison holds.
    EXPECT_EQ(burnBar->geometry().bottom(), chat->view()->rect().bottom());
    // The new bar sends, through the window as the member taps it.
    EXPECT_TRUE(burnBar->sendButton()->isVisible()) << "carried text can be sent";
    chat->inputTextView()->setText(QStringLiteral("发出去"));
    // The text was set from code, so the bar is told of the change by hand, as typing would do.
    burnBar->textViewDidChange(chat->inputTextView());
    clickThroughWindow(burnBar->sendButton());
    settle(chat);
    ASSERT_FALSE(outgoing(chat).isEmpty());
    EXPECT_EQ(outgoing(chat).last()->firstBody().text, QStringLiteral("发出去"));
    EXPECT_TRUE(ChatMessageExt::isBurnAfterReading(*outgoing(chat).last()));
    // Sending empties the field, which is why the half-typed text is put back before the next
    // steps.
    EXPECT_TRUE(chat->inputTextView()->text().isEmpty());
    chat->inputTextView()->setText(QStringLiteral("打了一半"));

    // Covered by another page and back: still red.
    auto *page = new ui::ViewController;
    // The navigation bar is shared by all pages of the controller, so the red must give way to
    // green for the plain page and be set again when the chat returns.
    nav->pushViewController(page, false);
    EXPECT_EQ(barColour(), kBurnTestGreen);
    nav->popViewController(false);
    delete page;
    EXPECT_EQ(barColour(), kBurnTestRed);

    // Off again through the new bar's own panel, as the member taps it.
    chat->inputTextView()->setText(QStringLiteral("改了"));
    // The burn button lies on the panel behind the more button, so the panel is opened first; the
    // visibility check then keeps a click from landing on something else.
    clickThroughWindow(chat->chatToolBar()->moreButton());
    QCoreApplication::processEvents();
    ASSERT_TRUE(more->YHJFButton()->isVisible());
    clickThroughWindow(more->YHJFButton());
    EXPECT_FALSE(chat->isYHJF());
    EXPECT_EQ(chat->title(), title);
    EXPECT_EQ(barColour(), kBurnTestGreen);
    EXPECT_TRUE(burnTestHints(window.get()).contains(QStringLiteral("关闭阅后即焚模式")));
    EXPECT_FALSE(chat->chatToolBar()->isYHJF());
    // The text was changed after entering the mode, so this has to be the burn bar's latest text
    // and not the one carried in at the start.
    EXPECT_EQ(chat->inputTextView()->text(), QStringLiteral("改了"));
    close(chat);
  }
}

// 14 unopened: the 15th goes out marked and ends the mode; at 15 the next
// goes out plain and ends it. The count survives closing the chat.
TEST_F(ChatBurnAndClearTest, TheFifteenthUnopenedTextEndsTheModeAndOnePastTheLimitGoesOutPlain) {
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  chat->moreViewYHJFAction(nullptr);
  // Fourteen is the highest count that leaves the mode on: the texts go out in a row and none is
  // opened, so each adds one.
  for (int i = 1; i <= 14; ++i) chat->sendTextMessage(QStringLiteral("第%1条").arg(i));
  settle(chat);
  EXPECT_EQ(chat->YHJFTimes(), 14);
  EXPECT_TRUE(chat->isYHJF());
  close(chat);

  struct Case {
    qint64 unopenedBefore;
    bool marked;
    qint64 unopenedAfter;
  };
  // The order matters, because both cases use the same stored chat. The first starts from the 14
  // sent above and its marked text makes 15, which the second needs as its starting count; the
  // plain text sent there leaves it at 15.
  const Case cases[] = {{14, true, 15}, {15, false, 15}};
  for (const Case &c : cases) {
    chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
    EXPECT_EQ(chat->YHJFTimes(), c.unopenedBefore);
    EXPECT_FALSE(chat->isYHJF()) << "the mode is off whenever a chat opens";
    chat->moreViewYHJFAction(nullptr);
    // Taken after entering, so the hint for entering is already in the number and only one shown
    // on leaving would change it.
    const int hints = int(burnTestHints(window.get()).size());
    // Sent from the bar as the member does: the new bar starts empty.
    const int before = int(outgoing(chat).size());
    chat->inputTextView()->setText(QStringLiteral("到头了"));
    chat->chatToolBar()->textViewDidChange(chat->inputTextView());
    clickThroughWindow(chat->chatToolBar()->sendButton());
    settle(chat);
    ASSERT_EQ(outgoing(chat).size(), before + 1);
    const ImMessagePtr sent = outgoing(chat).last();
    EXPECT_EQ(sent->firstBody().text, QStringLiteral("到头了"));
    EXPECT_EQ(ChatMessageExt::isBurnAfterReading(*sent), c.marked) << c.unopenedBefore;
    EXPECT_EQ(chat->YHJFTimes(), c.unopenedAfter);
    EXPECT_FALSE(chat->isYHJF());
    EXPECT_EQ(chat->title(), QStringLiteral("李娜"));
    EXPECT_EQ(barColour(), kBurnTestGreen);
    EXPECT_FALSE(chat->chatToolBar()->isYHJF());
    EXPECT_TRUE(chat->inputTextView()->text().isEmpty());
    EXPECT_EQ(burnTestHints(window.get()).size(), hints) << "leaving at the limit shows no hint";
    // The sender's flag alone would not show what the peer gets, so the mark is checked on Li's
    // copy as well.
    const ImMessagePtr atLi = deliveredToLi(sent);
    ASSERT_TRUE(atLi);
    EXPECT_EQ(ChatMessageExt::isBurnAfterReading(*atLi), c.marked);
    close(chat);
  }
}

TEST_F(ChatBurnAndClearTest, PicturesVoiceVideosAndPositionsGoOutMarkedWithoutCounting) {
  QTemporaryDir dir;
  const QString clip = burnTestVoiceFile(dir);
  const QString movie = dir.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(TestVideos::write(movie, {.seconds = 1, .fps = 5, .width = 64, .height = 48}));
  QImage picture(40, 30, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so it is filled before being sent.
  picture.fill(Qt::blue);

  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  chat->moreViewYHJFAction(nullptr);
  struct Case {
    const char *kind;
    // The callbacks hold the screen, picture and paths by reference, so they have to run while
    // this test's locals, the temporary directory among them, are alive.
    std::function<ImMessagePtr()> send;
    ImBodyType body;
  };
  const Case cases[] = {
      {"picture", [&] { return chat->sendImageMessage(picture); }, ImBodyType::Image},
      {"voice", [&] { return chat->sendAudioMessage(ImVoiceContent::fromPath(clip, "audio", 2)); }, ImBodyType::Voice},
      {"video", [&] { return chat->sendVideoMessage(ImVideoContent::fromPath(movie, "video.mp4")); }, ImBodyType::Video},
      {"position", [&] { return chat->sendLocationMessage(39.9087, 116.3975, QStringLiteral("天安门")); },
       ImBodyType::Location},
  };
  for (const Case &c : cases) {
    const ImMessagePtr sent = c.send();
    ASSERT_TRUE(sent) << c.kind;
    settle(chat);
    EXPECT_TRUE(ChatMessageExt::isBurnAfterReading(*sent)) << c.kind;
    // While the chat stays open only texts raise the count, so it stays at 0 through all four
    // kinds and the mode never reaches its limit.
    EXPECT_EQ(chat->YHJFTimes(), 0) << c.kind;
    EXPECT_TRUE(chat->isYHJF()) << c.kind;
    const ImMessagePtr atLi = deliveredToLi(sent);
    ASSERT_TRUE(atLi) << c.kind;
    EXPECT_EQ(atLi->firstBody().bodyKind, c.body) << c.kind;
    EXPECT_TRUE(ChatMessageExt::isBurnAfterReading(*atLi)) << c.kind;
  }
  chat->sendTextMessage(QStringLiteral("这条算数"));
  EXPECT_EQ(chat->YHJFTimes(), 1);
  close(chat);
  // Every kind counts when the chat opens again.
  chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  // Reopening counts the stored unopened burn messages afresh: four attachments and one text make
  // 5, where the open screen said 1.
  EXPECT_EQ(chat->YHJFTimes(), 5);
}

TEST_F(ChatBurnAndClearTest, OnlyThePeersReceiptRemovesAnOwnBurnMessageAndOneOpenedMeanwhileIsGoneAtTheNextOpening) {
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  chat->moreViewYHJFAction(nullptr);
  // These two are sent without moving the clock, so they share one time row. That lets the test
  // remove one of them and see the time row stay for the other.
  const ImMessagePtr early = chat->sendTextMessage(QStringLiteral("关着时看的"));
  const ImMessagePtr open1 = chat->sendTextMessage(QStringLiteral("开着时看的"));
  settle(chat);
  const ImMessagePtr earlyAtLi = deliveredToLi(early), openAtLi = deliveredToLi(open1);
  // Two minutes later: a time row of its own.
  clock->advance(120);
  const ImMessagePtr alone = chat->sendTextMessage(QStringLiteral("单独一行时间"));
  settle(chat);
  const ImMessagePtr aloneAtLi = deliveredToLi(alone);
  ASSERT_TRUE(earlyAtLi && openAtLi && aloneAtLi);
  EXPECT_EQ(chat->YHJFTimes(), 3);
  // Two time rows and three messages: the 120 seconds put the last message under a time row of its
  // own.
  EXPECT_EQ(rowIds(chat), (QStringList{"time", early->msgId(), open1->msgId(), "time", alone->msgId()}));

  // Someone else's receipt (the host would never pass it on) changes nothing.
  chat->onReadReceipt(ImReadReceipt{open1->msgId(), imseed::kWang.cruID, 0});
  EXPECT_EQ(rowIds(chat).size(), 5);
  EXPECT_EQ(chat->YHJFTimes(), 3);

  // The peer opens one while the chat is open: its row goes, the shared time row stays.
  ASSERT_TRUE(li->chatService().sendReadReceipt(openAtLi));
  // The receipt travels from Li's client through the host, so the row goes some time after the
  // call and has to be waited for.
  ASSERT_TRUE(waitFor([&] { return rowIds(chat).size() == 4; }));
  EXPECT_EQ(rowIds(chat), (QStringList{"time", early->msgId(), "time", alone->msgId()}));
  EXPECT_FALSE(stored(chat, open1->msgId()));
  EXPECT_EQ(chat->YHJFTimes(), 2);
  // One alone under its time row takes the row with it.
  ASSERT_TRUE(li->chatService().sendReadReceipt(aloneAtLi));
  ASSERT_TRUE(waitFor([&] { return rowIds(chat).size() == 2; }));
  EXPECT_EQ(rowIds(chat), (QStringList{"time", early->msgId()}));
  EXPECT_EQ(chat->YHJFTimes(), 1);

  // Opened while the chat is closed: gone when it opens again.
  close(chat);
  ASSERT_TRUE(li->chatService().sendReadReceipt(earlyAtLi));
  // The chat is reopened only once Zhang's client has the receipt; opened sooner, it could load
  // the message before anything said it was read.
  ASSERT_TRUE(waitFor([&] { return receiptsFor(zhangLog, early->msgId()) == 1; }));
  chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  // With its only message gone the time row must go as well, leaving no rows at all.
  EXPECT_TRUE(rowIds(chat).isEmpty());
  EXPECT_FALSE(stored(chat, early->msgId()));
  EXPECT_EQ(chat->YHJFTimes(), 0);
}

TEST_F(ChatBurnAndClearTest, OpeningSendsOneReceiptEvenWhileTheChatIsCoveredAndTheCountdownRemovesTheRow) {
  // Wang signs in last here, so logs.back() below is the log of Wang's client.
  ImClient &wang = signedIn(imseed::kWang);
  // An empty map of extras makes a plain message, so burn and plain texts differ in nothing but
  // the mark.
  const auto burnText = [](const char *text, bool burn) {
    return std::make_pair(ImMessageBody::createWith(ImTextContent::create(text)),
                          burn ? ChatMessageExt::sendExtras(true) : QVariantMap{});
  };
  const auto send = [&](ImClient &from, const char *text, bool burn) {
    const auto [body, ext] = burnText(text, burn);
    return sendAndWait(from, imseed::kZhang.cruID, body, ImChatType::Chat, ext);
  };
  // Moves the clock one second at a time and handles events in between, so each tick is dealt with
  // before the next. A text's countdown has to fit into these twelve steps; if it is ever made
  // longer, the loop has to grow or the waits after it run out.
  const auto countdown = [&](ChatViewController *chat) {
    chat->tableView()->reloadData();
    for (int s = 0; s < 12; ++s) {
      clock->advance(1);
      QCoreApplication::processEvents();
    }
  };

  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  chat->setIsInvisible(true);  // a picker covers the chat: no bulk receipts
  const ImMessagePtr shared = send(*li, "和别人共用时间", true);
  const ImMessagePtr plain = send(*li, "普通的一条", false);
  ASSERT_TRUE(waitFor([&] { return rowIds(chat).size() == 3; }));
  settle(chat);
  EXPECT_EQ(rowIds(chat), (QStringList{"time", shared->msgId(), plain->msgId()}));
  ImMessagePtr sharedHere = rowMessage(chat, shared->msgId());
  EXPECT_FALSE(sharedHere->read());

  // A plain message does not open this way.
  chat->chatYHJFCellPressed(rowMessage(chat, plain->msgId()));
  settle(chat);
  // Bulk receipts are off while the chat is covered, so a set flag here could only come from the
  // press.
  EXPECT_FALSE(rowMessage(chat, plain->msgId())->readReceiptSent());

  // Pressed twice in a row, as a double tap would do; the second press must not send a second
  // receipt.
  chat->chatYHJFCellPressed(sharedHere);
  chat->chatYHJFCellPressed(sharedHere);
  settle(chat);
  ASSERT_TRUE(waitFor([&] { return receiptsFor(liLog, shared->msgId()) >= 1; }));
  // The wait above ends at the first receipt. This pause gives a duplicate time to arrive, so the
  // exact count after it means something.
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_EQ(receiptsFor(liLog, shared->msgId()), 1);
  EXPECT_EQ(receiptsFor(liLog, plain->msgId()), 0);
  EXPECT_TRUE(rowMessage(chat, shared->msgId())->read());

  // The opened bubble counts down and goes; the time row stays for the
  // plain message under it.
  clock->advance(1);
  QCoreApplication::processEvents();
  EXPECT_TRUE(stored(chat, shared->msgId())) << "still counting";
  EXPECT_EQ(rowIds(chat).size(), 3);
  countdown(chat);
  ASSERT_TRUE(waitFor([&] { return rowIds(chat).size() == 2; }));
  EXPECT_EQ(rowIds(chat), (QStringList{"time", plain->msgId()}));
  EXPECT_FALSE(stored(chat, shared->msgId()));
  EXPECT_FALSE(Preferences::standard().objectForKey(shared->msgId()).isValid()) << "its countdown goes with it";

  // A countdown's end for a plain message only sets its receipt flag.
  MessageModelPtr plainModel = chat->dataSource().last().model;
  // Cleared first, so that a true flag afterwards can only come from the call and not from an
  // earlier receipt.
  plainModel->message->setReadReceiptSent(false);
  chat->shouldDeleteCellModel(plainModel);
  EXPECT_TRUE(plainModel->message->readReceiptSent());
  EXPECT_EQ(rowIds(chat).size(), 2);

  // Alone under its time row: both go.
  ChatViewController *withWang = open(imseed::kWang.cruID, QStringLiteral("王芳"));
  const ImMessagePtr alone = send(wang, "独占时间", true);
  ASSERT_TRUE(waitFor([&] { return rowIds(withWang).size() == 2; }));
  settle(withWang);
  withWang->chatYHJFCellPressed(rowMessage(withWang, alone->msgId()));
  settle(withWang);
  countdown(withWang);
  // The message was the only one under its time row, so the list has to be empty and not merely
  // one row shorter.
  ASSERT_TRUE(waitFor([&] { return rowIds(withWang).isEmpty(); }));
  EXPECT_FALSE(stored(withWang, alone->msgId()));
  // The receipt crosses the host to Wang's client: it arrives, once.
  EXPECT_TRUE(waitFor([&] { return receiptsFor(logs.back().get(), alone->msgId()) >= 1; }));
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_EQ(receiptsFor(logs.back().get(), alone->msgId()), 1);
}

TEST_F(ChatBurnAndClearTest, ClearingEmptiesBothSidesAndLeavesThePeersOtherChatAlone) {
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  // Li's chat with Wang must hold something of its own, or finding it untouched at the end would
  // prove nothing.
  const ImMessagePtr other = sendAndWait(*li, imseed::kWang.cruID, ImMessageBody::createWith(ImTextContent::create("给王芳")));

  // Li's own screens in a window of her own: with Wang and with Zhang.
  actAs(imseed::kLi, *li);
  peerWindow = std::make_unique<ui::Window>();
  auto *peerRoot = new ui::ViewController;
  auto *peerNav = new ui::NavigationController(peerRoot);
  peerWindow->setRootViewController(peerNav);
  ChatViewController *liWithWang = open(imseed::kWang.cruID, QStringLiteral("王芳"), ChatViewController::Chat, peerNav);
  ChatViewController *liWithZhang = open(imseed::kZhang.cruID, QStringLiteral("张伟"), ChatViewController::Chat, peerNav);
  ASSERT_EQ(liWithWang->messages().size(), 1);

  actAs(imseed::kZhang, *zhang);
  const ImMessagePtr mine = chat->sendTextMessage(QStringLiteral("要清掉的"));
  settle(chat);
  // Switched before the wait and not after it, because Li's screen handles the arriving message
  // during the wait.
  actAs(imseed::kLi, *li);
  ASSERT_TRUE(waitFor([&] { return liWithZhang->messages().size() == 1; }));
  settle(liWithZhang);
  EXPECT_EQ(liWithZhang->messages().first()->msgId(), mine->msgId());

  actAs(imseed::kZhang, *zhang);
  // "不": nothing happens.
  chat->moreViewCleanAction(nullptr);
  ASSERT_NE(question(chat), nullptr);
  EXPECT_EQ(question(chat)->message(), QStringLiteral("是否确定清除对方与自己的聊天记录？(对方设备信息记录也会删除,请谨慎操作)"));
  ASSERT_TRUE(question(chat)->tapButton(QStringLiteral("不")));
  EXPECT_EQ(chat->messages().size(), 1);

  chat->moreViewCleanAction(nullptr);
  ASSERT_NE(question(chat), nullptr);
  ASSERT_TRUE(question(chat)->tapButton(QStringLiteral("好的")));
  // Checked with no wait: the member's own rows, messages and storage are emptied by the tap
  // itself, while the peer's side has to wait for the command.
  EXPECT_TRUE(chat->dataSource().isEmpty());
  EXPECT_TRUE(chat->messages().isEmpty());
  EXPECT_FALSE(chat->chatTagDate().isValid());
  EXPECT_TRUE(chat->conversation()->fetchStoredMessages().isEmpty());

  actAs(imseed::kLi, *li);
  ASSERT_TRUE(waitFor([&] { return liWithZhang->dataSource().isEmpty(); }));
  settle(liWithZhang);
  EXPECT_TRUE(liWithZhang->messages().isEmpty());
  EXPECT_TRUE(liWithZhang->conversation()->fetchStoredMessages().isEmpty());
  // Both the screen and the storage of the other chat are checked, since the command must reach
  // neither.
  EXPECT_EQ(liWithWang->messages().size(), 1);
  EXPECT_EQ(liWithWang->messages().first()->msgId(), other->msgId());
  EXPECT_EQ(liWithWang->conversation()->fetchStoredMessages().size(), 1);
  // The command carried Zhang's id as the host stamped him.
  ASSERT_FALSE(liLog->commands.isEmpty());
  EXPECT_EQ(liLog->commands.last()->sender(), imseed::kZhang.cruID);
  // The sender and deleteID agree here. The next test shows that a command in which they differ,
  // or which lacks deleteID, clears nothing.
  EXPECT_EQ(liLog->commands.last()->customFields().value("deleteID").toString(), imseed::kZhang.cruID);
  actAs(imseed::kZhang, *zhang);
}

TEST_F(ChatBurnAndClearTest, ForgedOrForeignClearingCommandsClearNothing) {
  ImClient &wang = signedIn(imseed::kWang);
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  const ImMessagePtr kept = chat->sendTextMessage(QStringLiteral("留着"));
  settle(chat);
  ASSERT_TRUE(deliveredToLi(kept));
  const auto command = [](const QString &text) { return ImMessageBody::createWith(ImCommandContent::create(text)); };
  const QString lina = imseed::kLi.cruID;

  struct Case {
    const char *what;
    ImClient *from;
    QString to;
    ImChatType type;
    QString text;
    // A null string leaves the field out of the command altogether, which is the "missing" case.
    QString deleteID;
  };
  // The genuine command has the exact text, is one-to-one, comes from Li and names Li. Most rows
  // spoil one of these. Wang naming Wang is consistent in itself but belongs to another chat; Wang
  // naming Li has the right id from the wrong sender.
  const Case cases[] = {
      {"text one character off", li, imseed::kZhang.cruID, ImChatType::Chat, "delete all message", lina},
      {"trailing blank", li, imseed::kZhang.cruID, ImChatType::Chat, "delete all messages ", lina},
      {"group type", li, kSharedGroup, ImChatType::GroupChat, "delete all messages", lina},
      {"deleteID names another member", li, imseed::kZhang.cruID, ImChatType::Chat, "delete all messages",
       imseed::kWang.cruID},
      {"deleteID missing", li, imseed::kZhang.cruID, ImChatType::Chat, "delete all messages", QString()},
      {"another peer clearing its own chat", &wang, imseed::kZhang.cruID, ImChatType::Chat, "delete all messages",
       imseed::kWang.cruID},
      {"another peer naming this chat's peer", &wang, imseed::kZhang.cruID, ImChatType::Chat, "delete all messages",
       lina},
  };
  for (const Case &c : cases) {
    const int before = int(zhangLog->commands.size());
    QVariantMap ext;
    if (!c.deleteID.isNull()) ext.insert(QStringLiteral("deleteID"), c.deleteID);
    sendAndWait(*c.from, c.to, command(c.text), c.type, ext);
    // The command has to reach Zhang's client before the chat is checked; otherwise a row would
    // pass merely because nothing had arrived yet.
    ASSERT_TRUE(waitFor([&] { return zhangLog->commands.size() > before; })) << c.what;
    settle(chat);
    EXPECT_EQ(chat->messages().size(), 1) << c.what;
    EXPECT_FALSE(chat->dataSource().isEmpty()) << c.what;
    EXPECT_EQ(chat->conversation()->fetchStoredMessages().size(), 1) << c.what;
  }

  // Addressed to another member: Li's genuine command to Wang, handed to this screen.
  const int wangBefore = int(logs.back()->commands.size());
  sendAndWait(*li, imseed::kWang.cruID, command("delete all messages"), ImChatType::Chat, {{"deleteID", lina}});
  ASSERT_TRUE(waitFor([&] { return logs.back()->commands.size() > wangBefore; }));
  // Sender, text and deleteID all fit this chat and only the addressee is wrong, so the screen has
  // to look at the recipient too. It is handed over directly because the host would deliver it to
  // Wang alone.
  chat->didReceiveCmdMessage(logs.back()->commands.last());
  EXPECT_EQ(chat->messages().size(), 1);

  // The genuine one clears: the table above is not empty by accident.
  sendAndWait(*li, imseed::kZhang.cruID, command("delete all messages"), ImChatType::Chat, {{"deleteID", lina}});
  ASSERT_TRUE(waitFor([&] { return chat->dataSource().isEmpty(); }));
  EXPECT_TRUE(chat->conversation()->fetchStoredMessages().isEmpty());
}

TEST_F(ChatBurnAndClearTest, RemoveAllMessagesByNotificationOnlyInTheNamedGroupAndByCallOnlyAfterConfirming) {
  const ImMessagePtr groupText =
      sendAndWait(*li, kSharedGroup, ImMessageBody::createWith(ImTextContent::create("群里的话")), ImChatType::GroupChat);
  ChatViewController *group = open(kSharedGroup, QStringLiteral("群聊"), ChatViewController::GroupChat);
  // The group's rows load from storage, so the test waits for them: an empty list here would make
  // the cases that must not clear fail.
  ASSERT_TRUE(waitFor([&] { return !group->dataSource().isEmpty(); }));

  struct Case {
    const char *what;
    QVariant object;
    bool clears;
  };
  // The clearing case has to stay last: once the group is empty, the two that expect messages to
  // remain could not pass.
  const Case cases[] = {
      {"another group", QStringLiteral("1445330000002"), false},
      {"no object", QVariant(), false},
      {"this group", kSharedGroup, true},
  };
  for (const Case &c : cases) {
    // Hints from earlier steps may still be showing, so each case compares with the number just
    // before it.
    const int hints = int(burnTestHints(window.get()).count(QStringLiteral("没有消息了")));
    NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("RemoveAllMessages"), c.object);
    EXPECT_EQ(group->dataSource().isEmpty(), c.clears) << c.what;
    EXPECT_EQ(group->conversation()->fetchStoredMessages().isEmpty(), c.clears) << c.what;
    EXPECT_EQ(burnTestHints(window.get()).count(QStringLiteral("没有消息了")), hints + (c.clears ? 1 : 0)) << c.what;
  }
  // Nothing left: only the hint.
  const int hints = int(burnTestHints(window.get()).count(QStringLiteral("没有消息了")));
  group->removeAllMessages();
  // With nothing to delete there is nothing to confirm, so no question may appear.
  EXPECT_TRUE(ui::AlertView::visibleAlerts().isEmpty());
  EXPECT_EQ(burnTestHints(window.get()).count(QStringLiteral("没有消息了")), hints + 1);

  // A one-to-one chat ignores the notification; a direct call asks first.
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  chat->sendTextMessage(QStringLiteral("别删"));
  settle(chat);
  // The notification names this chat's own peer, so it is the kind of chat and not a differing id
  // that keeps the messages.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("RemoveAllMessages"),
                                                           QVariant(imseed::kLi.cruID));
  EXPECT_FALSE(chat->dataSource().isEmpty());
  // Cancel comes first, because the second round needs messages left to delete. The loop also
  // shows that a cancelled question is gone before the next is asked, since exactly one alert may
  // be visible each time.
  for (const QString &button : {QStringLiteral("取消"), QStringLiteral("确定")}) {
    chat->removeAllMessages();
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1);
    ui::AlertView *alert = ui::AlertView::visibleAlerts().first();
    EXPECT_EQ(alert->title(), QStringLiteral("提示"));
    EXPECT_EQ(alert->message(), QStringLiteral("确定删除吗"));
    ASSERT_TRUE(alert->tapButton(button));
    EXPECT_EQ(chat->dataSource().isEmpty(), button == QStringLiteral("确定")) << button.toStdString();
  }
  EXPECT_TRUE(chat->conversation()->fetchStoredMessages().isEmpty());
  Q_UNUSED(groupText);
}

// Pictures and voice go out without counting: their opening takes nothing
// off, so the limit still stops the texts at 15.
TEST_F(ChatBurnAndClearTest, OpenedBurnPicturesAndVoiceTakeNothingOffTheCountOfTexts) {
  QTemporaryDir dir;
  const QString clip = burnTestVoiceFile(dir);
  QImage picture(40, 30, QImage::Format_RGB32);
  picture.fill(Qt::red);
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  chat->moreViewYHJFAction(nullptr);
  const ImMessagePtr image = chat->sendImageMessage(picture);
  const ImMessagePtr voice = chat->sendAudioMessage(ImVoiceContent::fromPath(clip, "audio", 2));
  ASSERT_TRUE(image && voice);
  // Fifteen marked messages are out by now, but the two attachments do not count, so the number is
  // 13 and the mode stays on.
  for (int i = 1; i <= 13; ++i) chat->sendTextMessage(QStringLiteral("第%1条").arg(i));
  settle(chat);
  ASSERT_EQ(chat->YHJFTimes(), 13);

  for (const ImMessagePtr &sent : {image, voice}) {
    const ImMessagePtr atLi = deliveredToLi(sent);
    ASSERT_TRUE(atLi);
    ASSERT_TRUE(li->chatService().sendReadReceipt(atLi));
    ASSERT_TRUE(waitFor([&] { return !rowIds(chat).contains(sent->msgId()); }));
  }
  // Taking one off for each opened attachment would give 11 and let two more marked texts out than
  // the limit allows. At 13, the next text makes 14 and keeps the mode, and the one after makes 15
  // and ends it.
  EXPECT_EQ(chat->YHJFTimes(), 13);
  chat->sendTextMessage(QStringLiteral("第14条"));
  EXPECT_TRUE(chat->isYHJF());
  const ImMessagePtr fifteenth = chat->sendTextMessage(QStringLiteral("第15条"));
  EXPECT_TRUE(ChatMessageExt::isBurnAfterReading(fifteenth));
  EXPECT_FALSE(chat->isYHJF()) << "the 15th unopened text ends the mode";
  // The mode can be entered again at 15, but the next text goes out plain, ends it and leaves the
  // count as it was.
  chat->moreViewYHJFAction(nullptr);
  const ImMessagePtr over = chat->sendTextMessage(QStringLiteral("超出的"));
  EXPECT_FALSE(ChatMessageExt::isBurnAfterReading(over));
  EXPECT_EQ(chat->YHJFTimes(), 15);
  settle(chat);
  close(chat);

  // Counted at the opening, a picture opened later comes off; the count
  // never goes below 0.
  chat = open(imseed::kWang.cruID, QStringLiteral("王芳"));
  chat->moreViewYHJFAction(nullptr);
  const ImMessagePtr toWang = chat->sendImageMessage(picture);
  settle(chat);
  close(chat);
  chat = open(imseed::kWang.cruID, QStringLiteral("王芳"));
  // Unlike in the screen that sent it, the picture is in the count now, because the opening
  // counted the stored messages.
  EXPECT_EQ(chat->YHJFTimes(), 1);
  ASSERT_TRUE(waitFor([&] { return toWang->sendPhase() == ImSendState::Delivered; }));
  // The same receipt is told twice: the first takes the count from 1 to 0, and the second finds
  // the message gone and must not take it to -1.
  for (int i = 0; i < 2; ++i) chat->onReadReceipt(ImReadReceipt{toWang->msgId(), imseed::kWang.cruID, 0});
  settle(chat);
  EXPECT_FALSE(rowIds(chat).contains(toWang->msgId()));
  EXPECT_EQ(chat->YHJFTimes(), 0);
}

// At a reconnection the reload of the page is queued before the offline
// receipts are told; a page read before a receipt removed an own burn
// message must not bring it back.
TEST_F(ChatBurnAndClearTest, AReceiptToldAfterTheReconnectionReloadWasQueuedKeepsTheOpenedMessageGone) {
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  chat->moreViewYHJFAction(nullptr);
  const ImMessagePtr burn = chat->sendTextMessage(QStringLiteral("看完就没"));
  settle(chat);
  const ImMessagePtr atLi = deliveredToLi(burn);
  ASSERT_TRUE(atLi);
  ASSERT_EQ(chat->YHJFTimes(), 1);

  // Away: the receipt and a new text reach the service, not yet the screen.
  zhang->chatService().detachListener(chat);
  ASSERT_TRUE(li->chatService().sendReadReceipt(atLi));
  ASSERT_TRUE(waitFor([&] { return receiptsFor(zhangLog, burn->msgId()) == 1; }));
  const ImMessagePtr text = sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("回来了")));
  // The batch is built from Zhang's own copy of the text, as his service would hand it over, and
  // not from Li's object.
  const ImMessagePtr textHere = received(zhangLog, text->msgId());
  ASSERT_TRUE(textHere);
  zhang->chatService().attachListener(chat);

  // As the service tells them: the batch (the page is read on the screen's
  // queue meanwhile), then the receipt.
  chat->onOfflineMessagesReceived({textHere});
  // A plain sleep, since no events may be handled here: the screen's queue reads the page, still
  // holding the burn message, but the result stays pending. Waiting with the event loop running
  // would apply the page before the receipt and miss the case.
  QThread::msleep(300);
  chat->onReadReceipt(ImReadReceipt{burn->msgId(), imseed::kLi.cruID, 0});
  // Only now is the page read earlier applied, after the receipt has removed the message, and it
  // must not bring the row back.
  settle(chat);
  EXPECT_FALSE(rowIds(chat).contains(burn->msgId()));
  EXPECT_FALSE(stored(chat, burn->msgId()));
  EXPECT_EQ(chat->YHJFTimes(), 0);
}

// With the member's own connection down, the clearing command waits and
// goes when the connection returns; the peer's copy is cleared then.
TEST_F(ChatBurnAndClearTest, ClearingWhileTheConnectionIsDownClearsThePeerWhenItComesBack) {
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  actAs(imseed::kLi, *li);
  peerWindow = std::make_unique<ui::Window>();
  auto *peerNav = new ui::NavigationController(new ui::ViewController);
  peerWindow->setRootViewController(peerNav);
  ChatViewController *liWithZhang = open(imseed::kZhang.cruID, QStringLiteral("张伟"), ChatViewController::Chat, peerNav);

  actAs(imseed::kZhang, *zhang);
  const ImMessagePtr mine = chat->sendTextMessage(QStringLiteral("断网前说的"));
  settle(chat);
  ASSERT_TRUE(deliveredToLi(mine));
  ASSERT_TRUE(waitFor([&] { return liWithZhang->messages().size() == 1; }));

  standin->hub().dropAll();
  // Each client hears of the drop on its own thread: both must have heard
  // before the clock moves, or a late one waits on a retry never reached.
  ASSERT_TRUE(waitFor([&] {
    return zhang->chatService().state() == ImChatService::State::Reconnecting &&
           li->chatService().state() == ImChatService::State::Reconnecting;
  }));
  // After a reconnection the command may arrive live or as an offline one, so both lists are added
  // up.
  const int commandsBefore = int(liLog->commands.size() + liLog->offlineCommands.size());
  chat->moreViewCleanAction(nullptr);
  ASSERT_NE(question(chat), nullptr);
  ASSERT_TRUE(question(chat)->tapButton(QStringLiteral("好的")));
  settle(chat);
  EXPECT_TRUE(chat->dataSource().isEmpty());
  EXPECT_TRUE(chat->conversation()->fetchStoredMessages().isEmpty());
  // Zhang's side is already empty while Li's still has the message, because the command cannot
  // leave without a connection.
  EXPECT_EQ(liWithZhang->messages().size(), 1) << "nothing went yet";

  // Back: the command goes, and Li's copy is cleared.
  actAs(imseed::kLi, *li);
  // Each round moves the clock by the longest retry delay, so a waiting retry falls due whichever
  // step it is at, and then gives the client threads real time to connect. It stops once both are
  // logged in, or after four rounds, when the wait below reports the failure.
  for (int i = 0; i < 4 && !(zhang->chatService().state() == ImChatService::State::LoggedIn &&
                              li->chatService().state() == ImChatService::State::LoggedIn);
       ++i) {
    clock->advance(ImChatService::kLastRetrySeconds);
    QTest::qWait(200);
  }
  ASSERT_TRUE(waitFor([&] { return liWithZhang->dataSource().isEmpty(); }));
  EXPECT_TRUE(liWithZhang->conversation()->fetchStoredMessages().isEmpty());
  // Exactly one more: waiting out the lost connection must not send the command twice.
  EXPECT_EQ(liLog->commands.size() + liLog->offlineCommands.size(), commandsBefore + 1);
  actAs(imseed::kZhang, *zhang);
}

// The cells of burn messages look like every other: clear, no selection.
TEST_F(ChatBurnAndClearTest, BurnCellsAreClearAndUnselectableAsEveryOtherCell) {
  ChatViewController *chat = open(imseed::kLi.cruID, QStringLiteral("李娜"));
  // Sent before the mode is entered, so the chat holds one plain and one burn message to compare.
  chat->sendTextMessage(QStringLiteral("普通"));
  chat->moreViewYHJFAction(nullptr);
  chat->sendTextMessage(QStringLiteral("阅后即焚"));
  settle(chat);
  int burnCells = 0, plainCells = 0;
  for (int row = 0; row < chat->dataSource().size(); ++row) {
    const ChatRow r = chat->dataSource()[row];
    if (r.isTime()) continue;
    // Painted at once, not merely scheduled, so the table has its cells before one is asked for.
    chat->tableView()->viewport()->repaint();
    ui::TableViewCell *cell = chat->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0));
    ASSERT_TRUE(cell) << row;
    (ChatMessageExt::isBurnAfterReading(r.model->message) ? burnCells : plainCells)++;
    EXPECT_EQ(cell->backgroundColor(), QColor(Qt::transparent)) << row;
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCell::SelectionStyle::None) << row;
  }
  // These counts show that the loop met one cell of each kind; had it skipped the burn message,
  // the checks inside would have passed without testing it.
  EXPECT_EQ(burnCells, 1);
  EXPECT_EQ(plainCells, 1);
}
