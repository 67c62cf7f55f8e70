// Sending from the chat screen on Zhang's client to Li over the in-process
// stand-in, and the screen's events: receipts, read marking, refusals.
#include <QCoreApplication>
#include <map>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "AlertView.h"
#include "AudioDevices.h"
#include "Button.h"
#include "DXMessageToolBar.h"
#include "EMChatBaseBubbleView.h"
#include "EMChatViewBaseCell.h"
#include "CameraPicker.h"
#include "ChatInputTextView.h"
#include "ChatListViewController.h"
#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "CreateGroupChooseFriendsViewController.h"
#include "EMCDDeviceManager.h"
#include "ImChatService.h"
#include "ImHub.h"
#include "ImageView.h"
#include "MediaInfo.h"
#include "Application.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "Screen.h"
#include "ShowShowShow.h"
#include "TestSupport.h"
#include "TestVideos.h"
#include "voice/VoiceTestFiles.h"
#include "Window.h"

namespace {
// Drives the chat screen through its own entry points (tool bar, picker callbacks, recorder
// actions, event handlers) and checks the rows and messages it holds, the hint captions over the
// window, and what arrives at Li. A case starts with open(), which gives an emptied conversation,
// lets queued work finish with settle(), reads the screen with outgoing() and rowOf(), and waits
// for Li's copy with atLi(). Time moves by the fixture's clock, and the microphone and camera are
// replaced through process-wide settings that TearDown() puts back.
QStringList chatSendingHints(QWidget *window) {
  QStringList out;
  for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window)) out << hud->caption();
  return out;
}
}  // namespace

class ChatSendingEventsTest : public ChatScreenSuite {
 protected:
  void SetUp() override {
    ChatScreenSuite::SetUp();
  }
  // The microphone factory and the camera override are static and would outlive the test, so both
  // are reset here. Otherwise a later case would record from this one's simulated microphone or
  // find no camera.
  void TearDown() override {
    AudioDevices::setMicrophoneFactory(nullptr);
    CameraPicker::setCameraAvailableOverride(std::nullopt);
    ChatScreenSuite::TearDown();
  }
  // Work on the message queue can post events to the main thread, and handling those can queue
  // more work, so the two are drained in turn, four times. This does not wait for the network: a
  // delivery, a refusal or a receipt still needs waitFor().
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
  ChatViewController *open(const QString &peer, int type = ChatViewController::Chat) {
    // The stored conversation goes before the screen is made, so the screen loads an empty history
    // and counts such as outgoing(chat).size() start at zero. Opening the same peer again within a
    // test therefore discards what was stored before.
    zhang->chatService().removeConversation(peer, true);
    auto *chat = ChatViewController::initWithChatter(peer, type, {});
    nav->pushViewController(chat, false);
    settle(chat);
    return chat;
  }
  // The messages Zhang's screen sent, oldest first.
  static ImMessageList outgoing(ChatViewController *chat) {
    ImMessageList out;
    // Reads the list the screen holds, not the store, so a message that was sent but not yet added
    // is missing here. Call settle() first when the exact count matters.
    for (const ImMessagePtr &m : chat->messages())
      if (m->isOutgoing()) out << m;
    return out;
  }
  // Li's copy of a message, once it arrived.
  ImMessagePtr atLi(const QString &id) {
    ImMessagePtr got;
    // A timeout is recorded as a failure but does not stop the test, and the result is then null.
    // Callers must assert the pointer before they read from it.
    EXPECT_TRUE(waitFor([&] {
      for (const ImMessagePtr &m : liLog->received)
        if (m->msgId() == id) got = m;
      return got != nullptr;
    })) << "message " << id.toStdString() << " at Li";
    return got;
  }
  // Finds the row by message id and returns null if there is none. Time rows have no model and are
  // passed over. The index is written only on a hit, so a caller's starting value of -1 survives a
  // miss.
  static const ChatRow *rowOf(ChatViewController *chat, const QString &id, int *index = nullptr) {
    const QList<ChatRow> rows = chat->dataSource();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].model && rows[i].model->messageId() == id) {
        if (index) *index = i;
        // dataSource() is held in a local list that ends with this call, so the row is copied to a
        // static that outlives it. The next successful call overwrites that copy: use the result
        // at once, and do not keep two of them to compare.
        static ChatRow copy;
        copy = rows[i];
        return &copy;
      }
    return nullptr;
  }

};

// Blanks and line breaks are no text: 发送 sends no empty bubble to the
// peer; a word between blanks goes as typed.
TEST_F(ChatSendingEventsTest, BlankTextsSendNothing) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  settle(chat);
  // The count is taken before the blanks are sent, so the comparison at the end also catches a
  // stray time row that outgoing() would not show.
  const qsizetype rows = chat->dataSource().size();
  DXMessageToolBar *bar = chat->chatToolBar();
  // The blanks cover plain spaces, line breaks mixed with a space, and the wide ideographic space
  // (U+3000) with a tab, so a check for the ASCII space alone would not pass.
  for (const QString &blank : {QStringLiteral("   "), QStringLiteral("\n \n"), QStringLiteral("\u3000\t")}) {
    chat->inputTextView()->setText(blank);
    bar->textViewDidChange(chat->inputTextView());  // as typing tells the bar
    ASSERT_TRUE(bar->sendButton()->isVisibleTo(bar));
    QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
    settle(chat);
    // The input box is emptied although nothing was sent, so the blanks do not stay in front of
    // the next text.
    EXPECT_EQ(chat->inputTextView()->text(), QString());
  }
  EXPECT_TRUE(outgoing(chat).isEmpty());
  EXPECT_EQ(chat->dataSource().size(), rows);

  // The blank check decides whether to send but does not trim: the text must arrive at the message
  // with both of its outer spaces.
  chat->inputTextView()->setText(QStringLiteral(" 好 "));
  bar->textViewDidChange(chat->inputTextView());
  QTest::mouseClick(bar->sendButton(), Qt::LeftButton);
  settle(chat);
  const ImMessageList sent = outgoing(chat);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_EQ(sent.first()->firstBody().text, QStringLiteral(" 好 "));
}

TEST_F(ChatSendingEventsTest, TextsUpToFifteenHundredUnitsGoOutAndLongerOnesAreRefused) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  // A null string takes the same quiet way out as blanks.
  chat->didSendText(QString());
  settle(chat);
  EXPECT_TRUE(outgoing(chat).isEmpty());

  // The box gets the focus first, because the check that the refusal takes it away would otherwise
  // pass without having shown anything.
  chat->inputTextView()->setFocus();
  chat->sendTextMessage(QString(1501, QLatin1Char('x')));
  settle(chat);
  EXPECT_TRUE(outgoing(chat).isEmpty());
  EXPECT_TRUE(chatSendingHints(window.get()).contains(QStringLiteral("字太多啦")));
  EXPECT_FALSE(chat->inputTextView()->hasFocus());

  chat->didSendText(QString(1500, QLatin1Char('y')) + QStringLiteral("😀"));  // 1502 units: refused too
  // Length is counted in UTF-16 units, and 😀 takes two of them. 1500 letters plus the emoji make
  // 1502 and are refused, while 1498 plus the emoji make exactly 1500 and go out, so the limit
  // itself is still allowed.
  chat->didSendText(QString(1498, QLatin1Char('y')) + QStringLiteral("😀"));  // 1500 units
  settle(chat);
  // Of the four attempts so far (null, 1501, 1502 and 1500 units) one may have become a message.
  const ImMessageList sent = outgoing(chat);
  ASSERT_EQ(sent.size(), 1);
  EXPECT_TRUE(sent.first()->customFields().isEmpty());
  // The row shows at once, then the host's answer: 1 -> 2.
  ASSERT_NE(rowOf(chat, sent.first()->msgId()), nullptr);
  ASSERT_TRUE(waitFor([&] { return sent.first()->sendPhase() == ImSendState::Delivered; }));
  const ImMessagePtr got = atLi(sent.first()->msgId());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->firstBody().text.size(), 1500);
}

TEST_F(ChatSendingEventsTest, MentionsOnlyInGroupsAndTheChosenNamesFollowTheTrigger) {
  ChatViewController *single = open(imseed::kLi.cruID);
  // In a single chat the call must do nothing, which shows in the chat itself still being the top
  // screen.
  single->should_AT_SomeBody();
  EXPECT_EQ(nav->topViewController(), single);

  ChatViewController *group = open(kSharedGroup, ChatViewController::GroupChat);
  // The @ is already in the box when the chooser opens, just as typing it would leave it.
  group->inputTextView()->setText(QStringLiteral("看这里@"));
  group->should_AT_SomeBody();
  auto *chooser = qobject_cast<CreateGroupChooseFriendsViewController *>(nav->topViewController());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->type(), CreateGroupChooseFriendsViewController::Mention);
  EXPECT_EQ(chooser->group().groupId, kSharedGroup);
  // The chooser's callback is called directly, in place of tapping rows. An empty choice must
  // leave the typed @ alone.
  chooser->atSomebodyBlock()(QVariantList{});  // nothing chosen: nothing added
  EXPECT_EQ(group->inputTextView()->text(), QStringLiteral("看这里@"));
  // The first name completes the @ already typed, and the later ones bring their own. Each ends in
  // a space: 看这里@ plus "A " plus "@B " gives 看这里@A @B followed by a space.
  chooser->atSomebodyBlock()(QVariantList{QVariantMap{{"yl3", "A"}}, QVariantMap{{"yl3", "B"}}});
  EXPECT_EQ(group->inputTextView()->text(), QStringLiteral("看这里@A @B "));
}

TEST_F(ChatSendingEventsTest, SensitiveWordFailsTheRowWithTheHintAndResendLeavesTheFailedState) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  chat->sendTextMessage(QStringLiteral("帮你开fapiao"));
  settle(chat);
  ASSERT_EQ(outgoing(chat).size(), 1);
  const ImMessagePtr refused = outgoing(chat).first();
  // The refusal comes back from the host after the row is already shown, so both the failed state
  // and the hint have to be waited for.
  ASSERT_TRUE(waitFor([&] { return refused->sendPhase() == ImSendState::Failed; }));
  ASSERT_TRUE(waitFor([&] { return chatSendingHints(window.get()).contains(QStringLiteral("您的信息内有敏感词汇，拒绝发送")); }));
  // Above the bar: 50 - bar height from where a plain hint sits.
  chat->showHint(QStringLiteral("基准"));
  // A plain hint shown in the same window serves as the zero point, so the check does not depend
  // on where hints sit by default. With a bar 46 high, for example, the sensitive-word hint would
  // have to lie 4 away from it.
  float plain = 0, sensitive = 0;
  for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) {
    if (hud->caption() == QStringLiteral("基准")) plain = hud->verticalOffset();
    if (hud->caption() == QStringLiteral("您的信息内有敏感词汇，拒绝发送")) sensitive = hud->verticalOffset();
  }
  EXPECT_FLOAT_EQ(sensitive - plain, float(50 - chat->chatToolBar()->height()));
  int index = -1;
  ASSERT_NE(rowOf(chat, refused->msgId(), &index), nullptr);
  EXPECT_EQ(rowOf(chat, refused->msgId())->model->status(), ImSendState::Failed);

  // Another refusal code fails the row without the hint; another peer's changes nothing.
  chat->sendTextMessage(QStringLiteral("普通"));
  settle(chat);
  const ImMessagePtr other = outgoing(chat).last();
  ASSERT_TRUE(waitFor([&] { return other->sendPhase() == ImSendState::Delivered; }));
  // The message id is right but the peer is not the one this screen talks to, so the row must stay
  // Delivered. The same call with Li's account then fails it, which shows that the peer made the
  // difference.
  chat->onSendRefused(other->msgId(), QStringLiteral("someoneelse"), ImError::make(ImError::Refused));
  EXPECT_EQ(rowOf(chat, other->msgId())->model->status(), ImSendState::Delivered);
  // The hint from the first refusal may still be on the window, so the test compares the number of
  // such hints before and after rather than looking for their absence.
  const int hintsBefore = int(chatSendingHints(window.get()).count(QStringLiteral("您的信息内有敏感词汇，拒绝发送")));
  chat->onSendRefused(other->msgId(), imseed::kLi.cruID, ImError::make(ImError::Refused));
  EXPECT_EQ(rowOf(chat, other->msgId())->model->status(), ImSendState::Failed);
  EXPECT_EQ(chatSendingHints(window.get()).count(QStringLiteral("您的信息内有敏感词汇，拒绝发送")), hintsBefore);

  // A failed message the host accepts: resent from its cell, it arrives.
  other->setSendPhase(ImSendState::Failed);
  ASSERT_NE(rowOf(chat, other->msgId(), &index), nullptr);
  // The cell is requested from the screen's data source method, not from the table, so the test
  // does not depend on the row being scrolled into view.
  ui::TableViewCell *cell = chat->cellForRowAtIndexPath(chat->tableView(), ui::IndexPath::indexPathForRow(index, 0));
  auto *chatCell = qobject_cast<EMChatViewCell *>(cell);
  ASSERT_NE(chatCell, nullptr);
  ASSERT_EQ(chatCell->messageModel()->messageId(), other->msgId());
  // The resend event carries the cell itself, wrapped as a QObject pointer, and the screen finds
  // the message through it. That is why the cell's model id is checked first.
  chat->routerEventWithName(QString::fromLatin1(kResendButtonTapEventName),
                            {{QString::fromLatin1(kShouldResendCell), QVariant::fromValue<QObject *>(chatCell)}});
  // The row has to leave the failed state as soon as the event is handled, before the host
  // answers. Delivery follows and is waited for separately.
  EXPECT_NE(rowOf(chat, other->msgId())->model->status(), ImSendState::Failed);
  EXPECT_TRUE(waitFor([&] { return other->sendPhase() == ImSendState::Delivered; }));
}

TEST_F(ChatSendingEventsTest, ReceiptsFollowVisibilityKindAndConversation) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  ImClient &liClient = *li;
  // A text while visible: acknowledged at once and read.
  const ImMessagePtr text = sendAndWait(liClient, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("你好")));
  ASSERT_TRUE(waitFor([&] { return rowOf(chat, text->msgId()) != nullptr; }));
  settle(chat);
  ImMessagePtr mine = rowOf(chat, text->msgId())->model->message;
  EXPECT_TRUE(mine->readReceiptSent());
  // The flag on Zhang's side says only that a receipt was sent. Li's log shows that it crossed to
  // the other client.
  ASSERT_TRUE(waitFor([&] {
    for (const ImReadReceipt &r : liLog->receipts)
      if (r.readMessageId == text->msgId()) return true;
    return false;
  }));

  // A picture is acknowledged only when opened.
  QImage img(8, 8, QImage::Format_RGB32);
  img.fill(Qt::red);
  const ImMessagePtr picture = sendAndWait(liClient, imseed::kZhang.cruID,
                                           ImMessageBody::createWithImage(ImImageContent::fromImage(img, "image")));
  ASSERT_TRUE(waitFor([&] { return rowOf(chat, picture->msgId()) != nullptr; }));
  settle(chat);
  ImMessagePtr pictureHere = rowOf(chat, picture->msgId())->model->message;
  EXPECT_FALSE(pictureHere->readReceiptSent());
  // The second argument tells whether the message was opened. With false the picture is held back,
  // with true it may be acknowledged.
  EXPECT_FALSE(chat->shouldAckMessage(pictureHere, false));
  EXPECT_TRUE(chat->shouldAckMessage(pictureHere, true));
  EXPECT_FALSE(chat->shouldAckMessage(mine, false));  // already acknowledged

  // Covered by a picker: neither acknowledged nor marked; then one list.
  chat->setIsInvisible(true);
  const ImMessagePtr covered = sendAndWait(liClient, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("在吗")));
  ASSERT_TRUE(waitFor([&] { return rowOf(chat, covered->msgId()) != nullptr; }));
  settle(chat);
  ImMessagePtr coveredHere = rowOf(chat, covered->msgId())->model->message;
  EXPECT_FALSE(coveredHere->readReceiptSent());
  EXPECT_FALSE(coveredHere->read());
  // Coming back into view makes up for what was skipped while covered: the receipt goes out and
  // the message is marked read.
  chat->setIsInvisible(false);
  settle(chat);
  EXPECT_TRUE(coveredHere->readReceiptSent());
  // The picture was not opened and has no receipt, yet the store holds no unread message. Being
  // marked read and being acknowledged are separate things, and code that changes one must not
  // assume the other.
  EXPECT_TRUE(chat->conversation()->fetchStoredMessagesWithRead(false).isEmpty());

  // Another conversation's message changes nothing.
  const int rows = int(chat->dataSource().size());
  ImMessagePtr elsewhere = ImMessage::create(QStringLiteral("x"), {ImMessageBody::createWith(ImTextContent::create("x"))});
  // The handler is called directly with a message for another peer, since the screen may be told
  // of messages for other conversations and has to filter them itself.
  chat->onMessageReceived(elsewhere);
  settle(chat);
  EXPECT_EQ(chat->dataSource().size(), rows);
}

TEST_F(ChatSendingEventsTest, OnlyThePeersReceiptMarksTheRow) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  chat->sendTextMessage(QStringLiteral("读了吗"));
  settle(chat);
  const ImMessagePtr sent = outgoing(chat).first();
  const ImMessagePtr atLiSide = deliveredToLi(sent);
  ASSERT_TRUE(atLiSide);
  // This receipt names the right message but comes from account 1000001, who is not the peer, so
  // it must not mark the row.
  chat->onReadReceipt(ImReadReceipt{sent->msgId(), QStringLiteral("1000001"), 0});
  EXPECT_FALSE(rowOf(chat, sent->msgId())->model->message->readReceiptSent());
  // Li's client needs its own copy of the message to answer it, hence deliveredToLi() above. On an
  // outgoing message the readReceiptSent flag then means that the peer has read it.
  EXPECT_TRUE(li->chatService().sendReadReceipt(atLiSide));
  EXPECT_TRUE(waitFor([&] { return rowOf(chat, sent->msgId())->model->message->readReceiptSent(); }));
}

// The peer reading back sends one receipt a message: each refills its own row
// and leaves the other rows' cells where they are (a reload of the whole
// table for each would refill every row on screen, a burst of them the list).
TEST_F(ChatSendingEventsTest, AReceiptRefillsOnlyTheRowItReads) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  for (int i = 0; i < 4; ++i) chat->sendTextMessage(QStringLiteral("第%1条").arg(i));
  settle(chat);
  const ImMessageList sent = outgoing(chat);
  ASSERT_EQ(sent.size(), 4);
  ui::TableView *table = chat->tableView();
  // The cell pointers are kept by path, so the comparison at the end is one of identity: a reload
  // that drew the same content in other cells would still fail.
  std::map<ui::IndexPath, ui::TableViewCell *> shown;
  for (const ui::IndexPath &p : table->indexPathsForVisibleRows()) shown[p] = table->cellForRowAtIndexPath(p);
  // At least four visible cells are needed. If the messages were off screen, there would be no
  // cells to compare and the loop would pass for nothing.
  ASSERT_GE(shown.size(), 4u);
  int read = -1;
  ASSERT_TRUE(rowOf(chat, sent[1]->msgId(), &read));

  chat->onReadReceipt(ImReadReceipt{sent[1]->msgId(), imseed::kLi.cruID, 0});
  EXPECT_TRUE(rowOf(chat, sent[1]->msgId())->model->message->readReceiptSent());
  EXPECT_FALSE(rowOf(chat, sent[2]->msgId())->model->message->readReceiptSent());
  ASSERT_NE(table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(read, 0)), nullptr);
  // The row that was read is left out, because it may be given a different cell when it is
  // refilled. It only has to have one.
  for (const auto &[path, cell] : shown)
    if (path.row != read) EXPECT_EQ(table->cellForRowAtIndexPath(path), cell) << "row " << path.row;
}

TEST_F(ChatSendingEventsTest, GroupMessagesAndBurnMessagesAreNeverAcknowledgedInBulk) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  ImMessagePtr group = ImMessage::create(kSharedGroup, {ImMessageBody::createWith(ImTextContent::create("g"))});
  group->setChatType(ImChatType::GroupChat);
  // The flag for an opened message is true here, so the refusal comes from the message being a
  // group one and not from its being unopened.
  EXPECT_FALSE(chat->shouldAckMessage(group, true));
  const ImMessagePtr burn = sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("b")),
                                        ImChatType::Chat, {{"isYHJF", "1"}});
  ASSERT_TRUE(waitFor([&] { return rowOf(chat, burn->msgId()) != nullptr; }));
  settle(chat);
  ImMessagePtr here = rowOf(chat, burn->msgId())->model->message;
  EXPECT_FALSE(here->readReceiptSent());
  // Both bulk ways are tried, marking the whole conversation and passing the burn message
  // explicitly. Each has to skip it, so that a burn message does not count as read merely because
  // its chat was on screen.
  chat->_markAllMessageAsRead(true);
  chat->markMessagesAsRead({here});
  settle(chat);
  EXPECT_FALSE(here->read());
}

// What came while the chat was covered (or in an offline batch, thousands
// at once) is marked read in one store write, not one a message.
TEST_F(ChatSendingEventsTest, AllUnreadAreMarkedReadInOneStoreWrite) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  // While the screen is invisible, arriving messages are neither acknowledged nor marked, which
  // lets twelve unread ones build up for the single call below.
  chat->setIsInvisible(true);
  ImMessageList sent;
  for (int i = 0; i < 12; ++i)
    sent << sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create(QStringLiteral("第%1条").arg(i))));
  ASSERT_TRUE(waitFor([&] { return chat->conversation()->fetchStoredMessagesWithRead(false).size() == sent.size(); }));
  settle(chat);
  // The version is read after the queue has settled, as storing the arriving messages changes it
  // too. From here on the difference counts the writes of the marking alone: 1 for all 12
  // messages, where one write a message would give 12.
  const quint64 before = zhang->chatService().changeVersion();
  chat->_markAllMessageAsRead(true);
  EXPECT_TRUE(chat->conversation()->fetchStoredMessagesWithRead(false).isEmpty());
  EXPECT_EQ(chat->conversation()->fetchStoredMessagesWithRead(true).size(), sent.size());
  EXPECT_EQ(zhang->chatService().changeVersion() - before, 1u) << "store writes for " << sent.size() << " marks";
}

TEST_F(ChatSendingEventsTest, AlbumPicturesGoOutInOrderOnlyWhenConfirmed) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  QVariantList picked;
  // The widths run from 40 to 44, so each picture can be recognised by its size and the order
  // checked after sending.
  for (int i = 0; i < 5; ++i) {
    QImage img(40 + i, 30, QImage::Format_RGB32);
    img.fill(QColor(i * 40, 0, 0));
    picked << MediaInfo::infoForCameraImage(img);
  }
  chat->moreViewPhotoAction(nullptr);
  // Opening the picker does two things that have to be undone later: it hides the chat, so that
  // messages arriving behind it stay unread, and it sets the isShowPicker preference.
  EXPECT_TRUE(chat->isInvisible());
  EXPECT_TRUE(Preferences::standard().boolForKey(QStringLiteral("isShowPicker")));
  // Picking does not send. The pictures go to a viewer first, and answering no there drops them
  // all. The chat already counts as visible again at this point.
  chat->imagePickerController(nullptr, picked);
  ASSERT_NE(chat->pictureViewer(), nullptr);
  EXPECT_FALSE(chat->isInvisible());
  chat->pictureViewer()->noButtonPressed();
  settle(chat);
  EXPECT_TRUE(outgoing(chat).isEmpty());

  chat->imagePickerController(nullptr, picked);
  ASSERT_NE(chat->pictureViewer(), nullptr);
  chat->pictureViewer()->yesButtonPressed();
  settle(chat);
  const ImMessageList sent = outgoing(chat);
  ASSERT_EQ(sent.size(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(sent[i]->firstBody().bodyKind, ImBodyType::Image);
    EXPECT_EQ(sent[i]->firstBody().size.width(), 40 + i);
  }
  const ImMessagePtr last = atLi(sent.last()->msgId());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->firstBody().bodyKind, ImBodyType::Image);
}

TEST_F(ChatSendingEventsTest, FifteenLargeAlbumPicturesShowTheirRowsAtOnceAndArriveInOrder) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  QVariantList pictures;
  for (int i = 0; i < 15; ++i) {
    // Widths from 1600 to 1614 identify the pictures through sending and arrival, and the size
    // makes scaling and coding heavy enough to resemble photos from an album.
    QImage img(1600 + i, 1200, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 20, 200, 200));
    pictures << img;
  }
  chat->yesButtonPressedWithImages(pictures);
  // The first at once; the others one an event-loop turn, so the window is
  // never held for the whole batch. Each is there, being sent, with the
  // thumbnail its row draws, as soon as its turn has come.
  ASSERT_EQ(outgoing(chat).size(), 1);
  EXPECT_EQ(outgoing(chat)[0]->sendPhase(), ImSendState::Sending);
  // The first picture is already there, so the count starts at turn 1. After turn 3 at least four
  // must be listed; more are allowed, as one processEvents() call can run more than one step.
  for (int turn = 1; turn < 15; ++turn) {
    QCoreApplication::processEvents();
    const ImMessageList now = outgoing(chat);
    ASSERT_GE(now.size(), turn + 1);
    // The test asks only that the send has not failed, since a quick one may already be past
    // Sending when it is looked at.
    EXPECT_NE(now[turn]->sendPhase(), ImSendState::Failed) << turn;
    // The thumbnail file must be on disk and 200 wide by the time the message is listed, because
    // the row draws from it. A missing file would load as a null image of width 0.
    EXPECT_EQ(QImage(now[turn]->firstBody().thumbnailFile).width(), 200) << turn;
  }
  const ImMessageList sent = outgoing(chat);
  ASSERT_EQ(sent.size(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(sent[i]->firstBody().size.width(), 1600 + i) << "in the order chosen";
  settle(chat);
  int rows = 0;
  for (const ChatRow &r : chat->dataSource())
    if (r.model && r.model->isSender) {
      EXPECT_FALSE(r.model->thumbnailFromFile().isNull());
      ++rows;
    }
  EXPECT_EQ(rows, 15);
  // Thirty seconds are allowed for fifteen large pictures. The wait ends once Li has fifteen
  // messages and none is still Sending. A failed send ends it as well and is then reported by the
  // loop below, with its number from SCOPED_TRACE.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    if (liLog->received.size() < 15) return false;
    for (const ImMessagePtr &m : sent)
      if (m->sendPhase() == ImSendState::Sending) return false;
    return true;
  }, 30000));
  for (int i = 0; i < 15; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(sent[i]->sendPhase(), ImSendState::Delivered);
    EXPECT_EQ(liLog->received[i]->msgId().toStdString(), sent[i]->msgId().toStdString());
    EXPECT_EQ(liLog->received[i]->firstBody().size.width(), 1600 + i);
  }
}

// A picture added or a send ending changes its own row only: the rows on
// screen keep their cells and decoded pictures (refilling all of them for
// each picture held the window while a batch went out), two pictures sent at
// once arrive in order, and a send that fails shows its retry mark.
TEST_F(ChatSendingEventsTest, NewAndEndedSendsLeaveTheOtherRowsAsShownAndAFailedOneShowsItsRetryMark) {
  window->resize(375, 667);
  ChatViewController *chat = open(imseed::kLi.cruID);
  // Wide pictures keep the rows low, so that all of them stay on screen.
  const auto picture = [](int i) {
    QImage img(320 + i, 60, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(i * 60, 200, 200));
    return img;
  };
  // Asks the table for the cell on display, unlike a call to the data source method, which could
  // hand out a fresh one. A message without a row gives null.
  const auto cellOf = [&](const ImMessagePtr &m) -> EMChatViewCell * {
    int row = -1;
    if (!rowOf(chat, m->msgId(), &row)) return nullptr;
    return dynamic_cast<EMChatViewCell *>(chat->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)));
  };
  const auto shownPicture = [](EMChatViewCell *cell) {
    auto *bubble = cell ? dynamic_cast<EMChatImageBubbleView *>(cell->bubbleView()) : nullptr;
    return bubble ? bubble->imageView()->image() : QImage();
  };

  const ImMessagePtr first = chat->sendImageMessage(picture(0));
  ASSERT_TRUE(first);
  ASSERT_TRUE(waitFor([&] { return first->sendPhase() == ImSendState::Delivered; }));
  settle(chat);
  EMChatViewCell *firstCell = cellOf(first);
  ASSERT_NE(firstCell, nullptr);
  // QImage copies share their data and their cacheKey(), while a picture decoded again gets a new
  // key. Keeping this copy lets the test notice a refill even if the cell and its pixels stayed
  // the same.
  const QImage shown = shownPicture(firstCell);
  ASSERT_FALSE(shown.isNull());

  // The two are sent one right after the other, with no wait for the first, so that an order kept
  // by chance through slow sending does not hide a mix-up.
  const ImMessagePtr second = chat->sendImageMessage(picture(1)), third = chat->sendImageMessage(picture(2));
  ASSERT_TRUE(second && third);
  ASSERT_TRUE(waitFor([&] {
    return second->sendPhase() == ImSendState::Delivered && third->sendPhase() == ImSendState::Delivered;
  }));
  settle(chat);
  EXPECT_EQ(cellOf(first), firstCell);
  EXPECT_EQ(shownPicture(firstCell).cacheKey(), shown.cacheKey()) << "the first row was filled again";
  for (const ImMessagePtr &m : {second, third}) {
    EMChatViewCell *cell = cellOf(m);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(shownPicture(cell).isNull());
    ASSERT_TRUE(cell->activityView() && cell->retryButton());
    EXPECT_TRUE(cell->retryButton()->isHidden()) << "delivered";
    // The activity view stays in place after delivery, so it is the marks inside it that have to
    // be hidden, along with the retry button.
    for (QWidget *mark : cell->activityView()->findChildren<QWidget *>()) EXPECT_TRUE(mark->isHidden());
  }
  ASSERT_NE(atLi(third->msgId()), nullptr);
  QStringList order;
  for (const ImMessagePtr &m : liLog->received) order << m->msgId();
  EXPECT_LT(order.indexOf(second->msgId()), order.indexOf(third->msgId()));

  // The connection goes: the next picture fails, and only its row changes.
  standin->hub().dropAll();
  // The client has to notice the loss before the next send. Otherwise the picture could start out
  // on a connection still taken for a live one, and the case would test something else.
  ASSERT_TRUE(waitFor([&] { return zhang->chatService().state() != ImChatService::State::LoggedIn; }));
  const ImMessagePtr failed = chat->sendImageMessage(picture(3));
  ASSERT_TRUE(failed);
  ASSERT_TRUE(waitFor([&] { return failed->sendPhase() == ImSendState::Failed; }));
  settle(chat);
  EMChatViewCell *failedCell = cellOf(failed);
  ASSERT_NE(failedCell, nullptr);
  ASSERT_NE(failedCell->retryButton(), nullptr);
  EXPECT_FALSE(failedCell->retryButton()->isHidden());
  // Even a failing send may not touch the first row: same cell, same decoded picture as at the
  // start.
  EXPECT_EQ(cellOf(first), firstCell);
  EXPECT_EQ(shownPicture(firstCell).cacheKey(), shown.cacheKey());
}

TEST_F(ChatSendingEventsTest, CameraVideosAreConvertedSentAndTheirSourceRemoved) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  QTemporaryDir dir;
  const QString mov = dir.filePath(QStringLiteral("camera.mov"));
  ASSERT_TRUE(TestVideos::write(mov, {.seconds = 30, .fps = 10, .width = 160, .height = 120}));
  chat->imagePickerController(nullptr, MediaInfo::infoForMovie(QUrl::fromLocalFile(mov)));
  // The conversion runs in the background, so the message appears some time after the callback
  // returns. By then the recorded .mov must be gone, because the message lives on its converted
  // copy.
  ASSERT_TRUE(waitFor([&] { return !outgoing(chat).isEmpty(); }));
  EXPECT_FALSE(QFile::exists(mov));
  const ImMessagePtr sent = outgoing(chat).first();
  EXPECT_EQ(sent->firstBody().bodyKind, ImBodyType::Video);
  EXPECT_EQ(sent->firstBody().displayName, QStringLiteral("video.mp4"));
  const ImMessagePtr got = atLi(sent->msgId());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->firstBody().displayName, QStringLiteral("video.mp4"));

  // A recording that is no video: nothing sent, a hint.
  const QString broken = dir.filePath(QStringLiteral("broken.mov"));
  QFile f(broken);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("not a movie");
  // Closing writes the buffered text to disk. Without it the converter could meet an empty file
  // instead of one with the wrong content.
  f.close();
  chat->imagePickerController(nullptr, MediaInfo::infoForMovie(QUrl::fromLocalFile(broken)));
  ASSERT_TRUE(waitFor([&] { return chatSendingHints(window.get()).contains(QStringLiteral("视频转换失败，未能发送")); }));
  // The count is still the one from the good video: a failed conversion leaves neither a message
  // nor a failed row behind.
  EXPECT_EQ(outgoing(chat).size(), 1);
}

TEST_F(ChatSendingEventsTest, NoCameraShowsTheAlertAndLeavesNoPickerFlag) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  CameraPicker::setCameraAvailableOverride(false);
  chat->moreViewTakePicAction(nullptr);
  EXPECT_FALSE(ui::AlertView::visibleAlerts().isEmpty());
  EXPECT_EQ(chat->presentedViewController(), nullptr);
  // Both traces of opening a picker are checked. Had the screen stayed marked as invisible, it
  // would go on treating incoming messages as unseen with no picker to close.
  EXPECT_FALSE(Preferences::standard().boolForKey(QStringLiteral("isShowPicker")));
  EXPECT_FALSE(chat->isInvisible());
  // Alerts are listed process-wide, so they are disposed of here and do not show up in a later
  // test's visibleAlerts().
  for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
}

TEST_F(ChatSendingEventsTest, VoiceTooShortBlocksTheButtonASecondAndARecordingArrives) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  // No microphone: nothing starts.
  AudioDevices::setMicrophoneFactory([] { return std::unique_ptr<AudioInputDevice>(); });
  // A factory that returns null stands for a device without a microphone, and the start action
  // must then leave the recorder idle.
  EXPECT_FALSE(chat->canRecord());
  chat->didStartRecordingVoiceAction(nullptr);
  EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isRecording());

  const QVector<qint16> speech = VoiceTestFiles::speechSamples(8000 * 6);
  // The lambda captures the samples by value, since the factory stays installed until TearDown(),
  // after the local vector is gone.
  AudioDevices::setMicrophoneFactory([speech] { return std::make_unique<SimulatedMicrophone>(speech); });
  ASSERT_TRUE(chat->canRecord());
  chat->didStartRecordingVoiceAction(nullptr);
  ASSERT_TRUE(EMCDDeviceManager::sharedInstance().isRecording());
  // The recording's length follows the fixture's clock, so half a second passes here without any
  // waiting.
  clock->advance(0.5);
  chat->didFinishRecoingVoiceAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return chat->HUD() && chat->HUD()->caption() == QStringLiteral("录音时间太短啦"); }));
  EXPECT_FALSE(chat->chatToolBar()->recordButton()->isEnabled());
  // The button is blocked for one second of clock time: at 0.9 it is still off, and 0.2 more makes
  // 1.1 and turns it on. Keep the steps on either side of 1 if the block is ever changed.
  clock->advance(0.9);
  EXPECT_FALSE(chat->chatToolBar()->recordButton()->isEnabled());
  clock->advance(0.2);
  EXPECT_TRUE(chat->chatToolBar()->recordButton()->isEnabled());
  // The button can be free again while the recorder is still stopping on its own thread, and the
  // next start needs it idle.
  EXPECT_TRUE(waitFor([] { return !EMCDDeviceManager::sharedInstance().isRecording(); }));

  chat->didStartRecordingVoiceAction(nullptr);
  ASSERT_TRUE(EMCDDeviceManager::sharedInstance().isRecording());
  // 3.2 seconds are long enough to be sent, and the message carries whole seconds with the rest
  // dropped, so both sides must show 3.
  clock->advance(3.2);
  chat->didFinishRecoingVoiceAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return !outgoing(chat).isEmpty(); }));
  const ImMessagePtr sent = outgoing(chat).first();
  EXPECT_EQ(sent->firstBody().bodyKind, ImBodyType::Voice);
  EXPECT_EQ(sent->firstBody().duration, 3);
  const ImMessagePtr got = atLi(sent->msgId());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->firstBody().duration, 3);
  EXPECT_EQ(got->firstBody().displayName, QStringLiteral("audio"));
}

// Each kind sent from the screen arrives at Li with its body; a refused text
// keeps its retry button. Kept as chat-sent.png when UI_SCREENSHOT_DIR is set.
TEST_F(ChatSendingEventsTest, EachKindArrivesAndTheFailedRowOffersResend) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  chat->sendTextMessage(QStringLiteral("明天见😀"));
  QImage img(320, 240, QImage::Format_RGB32);
  img.fill(QColor(80, 150, 220));
  chat->sendImageMessage(img);
  chat->sendLocationLatitude(31.2304, 121.4737, QStringLiteral("上海市黄浦区人民广场"));
  // This text contains a word the host refuses. It is sent last, so sent[3] is the failed one and
  // the three before it must be unaffected.
  chat->sendTextMessage(QStringLiteral("代开发票"));
  settle(chat);
  const ImMessageList sent = outgoing(chat);
  ASSERT_EQ(sent.size(), 4);
  ASSERT_TRUE(waitFor([&] { return sent[3]->sendPhase() == ImSendState::Failed; }));
  const ImMessagePtr text = atLi(sent[0]->msgId()), picture = atLi(sent[1]->msgId()), place = atLi(sent[2]->msgId());
  ASSERT_TRUE(text && picture && place);
  EXPECT_EQ(text->firstBody().text, QStringLiteral("明天见😀"));
  EXPECT_EQ(picture->firstBody().size, QSizeF(320, 240));
  EXPECT_DOUBLE_EQ(place->firstBody().latitude, 31.2304);
  EXPECT_DOUBLE_EQ(place->firstBody().longitude, 121.4737);
  EXPECT_EQ(place->firstBody().address, QStringLiteral("上海市黄浦区人民广场"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sent[i]->sendPhase(), ImSendState::Delivered);
  EXPECT_TRUE(liLog->received.size() >= 3);
  // Failed on Zhang's side must also mean not delivered: Li's log may not contain the id.
  for (const ImMessagePtr &m : liLog->received) EXPECT_NE(m->msgId(), sent[3]->msgId());

  window->resize(375, 667);
  // Reloading at the new window size and scrolling to the end bring the last row, the refused one,
  // into the picture.
  chat->tableView()->reloadData();
  chat->scrollViewToBottom(false);
  QTest::qWait(50);
  int index = -1;
  ASSERT_NE(rowOf(chat, sent[3]->msgId(), &index), nullptr);
  EXPECT_EQ(rowOf(chat, sent[3]->msgId())->model->status(), ImSendState::Failed);
  const QImage shot = window->grab().toImage();
  EXPECT_FALSE(shot.isNull());
  // The picture is written only if the variable is set, so an ordinary run leaves no file.
  const QByteArray dir = qgetenv("UI_SCREENSHOT_DIR");
  if (!dir.isEmpty()) shot.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("chat-sent.png")));
}

TEST_F(ChatSendingEventsTest, OfflineMessagesReloadAndTheBackgroundMarksAllButBurn) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  // Two arrived while offline: stored unread, then the one delivery.
  ImMessageList offline;
  // Both messages arrive in the normal way first and are then passed to the offline handler by
  // hand, so the screen already holds what the batch brings.
  for (const char *text : {"离线一", "离线二"}) {
    const ImMessagePtr m = sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create(text)));
    ASSERT_TRUE(waitFor([&] { return rowOf(chat, m->msgId()) != nullptr; }));
    offline << m;
  }
  settle(chat);
  const int before = int(chat->messages().size());
  // An empty batch must not disturb the page.
  chat->onOfflineMessagesReceived({});
  settle(chat);
  EXPECT_EQ(chat->messages().size(), before);
  chat->onOfflineMessagesReceived(offline);
  settle(chat);
  // The page is loaded again with room for them: the same messages, once each.
  EXPECT_EQ(chat->messages().size(), before);
  // Beside the unchanged count, the newest message must still be at the end, which a reload that
  // appended or reordered the batch would break.
  EXPECT_EQ(chat->messages().last()->msgId(), offline.last()->msgId());

  // In the background: nothing acknowledged; the notification marks all but burn.
  ui::Application::shared().setApplicationState(ui::Application::State::Background);
  const ImMessagePtr late = sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("晚了")));
  const ImMessagePtr burn = sendAndWait(*li, imseed::kZhang.cruID, ImMessageBody::createWith(ImTextContent::create("阅后")),
                                        ImChatType::Chat, {{"isYHJF", "1"}});
  // The messages still get their rows in the background. Only the receipt and the read mark are
  // held back, as the checks below show.
  ASSERT_TRUE(waitFor([&] { return rowOf(chat, burn->msgId()) != nullptr && rowOf(chat, late->msgId()) != nullptr; }));
  settle(chat);
  ImMessagePtr lateHere = rowOf(chat, late->msgId())->model->message;
  EXPECT_FALSE(lateHere->readReceiptSent());
  EXPECT_FALSE(lateHere->read());
  // The notification is posted while the state is still Background, as it would be in use. The
  // state is shared by the whole process and is set back to Active right after, before the checks
  // that could end the test early.
  NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("applicationDidEnterBackground"), static_cast<QObject *>(nullptr));
  ui::Application::shared().setApplicationState(ui::Application::State::Active);
  const ImMessageList unread = chat->conversation()->fetchStoredMessagesWithRead(false);
  // The plain text has been marked and the burn message is the one left unread, so the bulk
  // marking on this path skips it too.
  ASSERT_EQ(unread.size(), 1);
  EXPECT_EQ(unread.first()->msgId(), burn->msgId());
}

TEST_F(ChatSendingEventsTest, CameraPhotoGoesThroughTheViewerCancelClearsThePickerFlagAndPositionsOpenTheirPage) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  // A cancelled pick: flag off, visible again.
  chat->moreViewPhotoAction(nullptr);
  ASSERT_TRUE(Preferences::standard().boolForKey(QStringLiteral("isShowPicker")));
  // Cancelling has to undo the same two things as picking, the preference and the invisible state.
  chat->imagePickerControllerDidCancel(nullptr);
  EXPECT_FALSE(Preferences::standard().boolForKey(QStringLiteral("isShowPicker")));
  EXPECT_FALSE(chat->isInvisible());

  QImage photo(64, 48, QImage::Format_RGB32);
  photo.fill(Qt::darkGreen);
  // A camera photo comes as a single info map, where the album passes a list. Both go through the
  // same viewer and need a yes before anything is sent.
  chat->imagePickerController(nullptr, MediaInfo::infoForCameraImage(photo));
  ASSERT_NE(chat->pictureViewer(), nullptr);
  EXPECT_EQ(chat->pictureViewer()->images().size(), 1);
  chat->pictureViewer()->yesButtonPressed();
  settle(chat);
  ASSERT_EQ(outgoing(chat).size(), 1);
  EXPECT_EQ(outgoing(chat).first()->firstBody().size, QSizeF(64, 48));

  chat->moreViewLocationAction(nullptr);
  auto *page = qobject_cast<LocationViewController *>(nav->topViewController());
  ASSERT_NE(page, nullptr);
  // The cast converts the chat to its delegate base before comparing, so both sides are pointers
  // of the same type. With the chat as delegate, the page can hand the chosen position back to it.
  EXPECT_EQ(page->delegate(), static_cast<LocationViewDelegate *>(chat));
}

namespace {
// A microphone that opens and hears nothing at all.
class ChatSendingDeafMicrophone : public AudioInputDevice {
 public:
  // Reports success but drops the callback, so the recorder believes it is running and gets no
  // samples at all.
  bool start(int, std::function<void(const qint16 *, int)>) override { return true; }
  void stop() override {}
};
}  // namespace

// A recording that cannot become a clip says so (not "too short"), and no
// empty voice message goes out.
TEST_F(ChatSendingEventsTest, AVoiceThatCannotBeConvertedShowsTheConversionFailureAndSendsNothing) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  AudioDevices::setMicrophoneFactory([] { return std::make_unique<ChatSendingDeafMicrophone>(); });
  chat->didStartRecordingVoiceAction(nullptr);
  ASSERT_TRUE(EMCDDeviceManager::sharedInstance().isRecording());
  // 3.2 seconds is past the too-short limit, so the failure can only come from the recording
  // having no content.
  clock->advance(3.2);
  chat->didFinishRecoingVoiceAction(nullptr);
  ASSERT_TRUE(waitFor([&] { return chat->HUD() && chat->HUD()->caption() == QStringLiteral("文件转换失败"); }));
  // The conversion failure blocks the button for the same second as a recording that is too short,
  // and it is free again after 1.1.
  EXPECT_FALSE(chat->chatToolBar()->recordButton()->isEnabled());
  clock->advance(1.1);
  EXPECT_TRUE(chat->chatToolBar()->recordButton()->isEnabled());
  // The pause gives a late send time to show itself before the test concludes that there was none.
  TestSupport::pauseThenCheckNothing(100);
  settle(chat);
  EXPECT_TRUE(outgoing(chat).isEmpty());
  // The store is checked as well as the screen, so that no failed voice message turns up when the
  // chat is opened again.
  EXPECT_TRUE(chat->conversation()->fetchStoredMessages().isEmpty());
}

// The screen goes while its recording is being stopped and converted on the
// recorder's thread: nothing touches it, nothing is sent (run under
// scripts/sanitize too).
TEST_F(ChatSendingEventsTest, AScreenClosedWhileItsRecordingEndsIsLeftAlone) {
  const QVector<qint16> speech = VoiceTestFiles::speechSamples(8000 * 6);
  AudioDevices::setMicrophoneFactory([speech] { return std::make_unique<SimulatedMicrophone>(speech); });
  // Which step the recorder's thread has reached when the screen goes differs from run to run, so
  // the sequence is repeated to meet more of them.
  for (int round = 0; round < 3; ++round) {
    ChatViewController *chat = open(imseed::kLi.cruID);
    chat->didStartRecordingVoiceAction(nullptr);
    ASSERT_TRUE(EMCDDeviceManager::sharedInstance().isRecording());
    clock->advance(2.2);
    chat->didFinishRecoingVoiceAction(nullptr);
    // The screen is taken off the navigation stack first and deleted at once after that, without
    // an event-loop turn, while the stop is still under way.
    nav->popViewController(false);
    delete chat;
    // The recorder is shared by the process and outlives the screen. It must be idle before the
    // next round starts, and the pause and processEvents() then give a late callback the chance to
    // run against the deleted chat.
    ASSERT_TRUE(waitFor([] { return !EMCDDeviceManager::sharedInstance().isRecording(); }));
    TestSupport::pauseThenCheckNothing(100);
    QCoreApplication::processEvents();
  }
  // No screen is left to ask, so the conversation is opened from the service and its stored
  // messages are read directly.
  ImConversationPtr c = zhang->chatService().openConversation(imseed::kLi.cruID, ImChatType::Chat);
  EXPECT_TRUE(c->fetchStoredMessages().isEmpty()) << "no screen was left to send it";
}

// One recording check: the chat screen and the conversation list answer
// alike, by the microphone.
TEST_F(ChatSendingEventsTest, TheChatAndTheConversationListAskTheOneMicrophoneCheck) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  // The list is not put into a window or a navigation controller, so the test owns it and frees it
  // itself.
  auto list = std::make_unique<ChatListViewController>();
  struct Case {
    const char *what;
    AudioDevices::MicrophoneFactory factory;
    bool canRecord;
  };
  const Case cases[] = {
      {"no microphone", [] { return std::unique_ptr<AudioInputDevice>(); }, false},
      {"a microphone", [] { return std::make_unique<ChatSendingDeafMicrophone>(); }, true},
  };
  // The factory is changed under both living screens. An answer remembered from the first case
  // would still be false in the second, so each call has to ask again. A microphone that delivers
  // no sound counts as present.
  for (const Case &c : cases) {
    AudioDevices::setMicrophoneFactory(c.factory);
    EXPECT_EQ(chat->canRecord(), c.canRecord) << c.what;
    EXPECT_EQ(list->canRecord(), c.canRecord) << c.what;
  }
}
