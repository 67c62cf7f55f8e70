// A send the host refuses for a reason it explains is said on the chat page
// in its words, when it happens and again at a tap on the row's red mark
// while it still holds: Zhang's chat opened through the page opener, on the
// in-process stand-in, what he reads on the window.
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>
#include <functional>
#include <vector>

#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "DXMessageToolBar.h"
#include "EMChatViewBaseCell.h"
#include "ChatInputTextView.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "MediaInfo.h"
#include "MemberLedger.h"
#include "OverlayHud.h"
#include "PageOpener.h"
#include "Screenshots.h"
#include "ShowShowShow.h"
#include "TableView.h"
#include "TestSupport.h"
#include "UnnamedUploads.h"

namespace {
const QString kOverBounds = QStringLiteral("您存放的内容已达上限，请稍后再试");
const QString kSensitive = QStringLiteral("您的信息内有敏感词汇，拒绝发送");
const QString kTooLarge = QStringLiteral("文件过大");
const QString kNotMember = QStringLiteral("您不是该群组成员");
const QString kNoAccount = QStringLiteral("帐号不存在");

// A picture that codes to a JPEG of some size: noise.
QImage refusalPicture(int width, int height) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) img.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
  return img;
}
}  // namespace

class ChatRefusalsTest : public ChatScreenSuite {
 protected:
  enum class Send { Text, Picture };

  void SetUp() override {
    ChatScreenSuite::SetUp();
    window->resize(375, 667);
  }
  void TearDown() override {
    MemberLedger::setBounds({});
    unnameduploads::setBounds({});
    ChatScreenSuite::TearDown();
  }

  // The chat as the app opens it: the page opener's chat pushed on the stack.
  ChatViewController *open(const QString &peer, int type = pages::Chat::kMember) {
    zhang->chatService().removeConversation(peer, true);
    EXPECT_TRUE(pages::push(root, pages::Chat{.chatter = peer, .type = type, .title = QStringLiteral("对话")}, false));
    auto *chat = qobject_cast<ChatViewController *>(nav->topViewController());
    if (chat) settle(chat);
    return chat;
  }
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
  // Typed into the bar and sent with its button; the album's pictures
  // through the preview's 确定.
  static void sendText(ChatViewController *chat, const QString &text) {
    chat->inputTextView()->setText(text);
    chat->chatToolBar()->textViewDidChange(chat->inputTextView());
    QTest::mouseClick(chat->chatToolBar()->sendButton(), Qt::LeftButton);
  }
  static void sendPictures(ChatViewController *chat, const QList<QImage> &pictures) {
    QVariantList picked;
    for (const QImage &p : pictures) picked << MediaInfo::infoForCameraImage(p);
    chat->moreViewPhotoAction(nullptr);
    chat->imagePickerController(nullptr, picked);
    ASSERT_NE(chat->pictureViewer(), nullptr);
    chat->pictureViewer()->yesButtonPressed();
  }
  static void send(ChatViewController *chat, Send what) {
    if (what == Send::Text) return sendText(chat, QStringLiteral("明天上午十点见"));
    sendPictures(chat, {refusalPicture(480, 360)});
  }
  // The outgoing messages of the page, oldest first.
  static ImMessageList outgoing(ChatViewController *chat) {
    ImMessageList out;
    for (const ImMessagePtr &m : chat->messages())
      if (m->isOutgoing()) out << m;
    return out;
  }
  // The hints with these words on the window now.
  int hintsSaying(const QString &words) const {
    int n = 0;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) n += hud->isShowing() && hud->caption() == words;
    return n;
  }
  // The hint's life runs out.
  void hintsGo() {
    clock->advance(2.5);
    QCoreApplication::processEvents();
  }
  // A tap on the red mark of the message's row, in sight at the bottom.
  static void tapMark(ChatViewController *chat, const ImMessagePtr &m) {
    chat->scrollViewToBottom(false);
    QCoreApplication::processEvents();
    const QList<ChatRow> rows = chat->dataSource();
    EMChatViewCell *cell = nullptr;
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].model && rows[i].model->messageId() == m->msgId())
        cell = qobject_cast<EMChatViewCell *>(chat->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(i, 0)));
    ASSERT_NE(cell, nullptr) << "the row is in sight";
    ASSERT_NE(cell->retryButton(), nullptr);
    ASSERT_TRUE(cell->retryButton()->isVisible()) << "the row shows its red mark";
    QTest::mouseClick(cell->retryButton(), Qt::LeftButton);
  }
  // Zhang may store nothing more within his hour.
  void fillZhangsHour() {
    MemberLedger::Bounds b;
    b.windowCount = standin->hub().hubStore().windowOf(imseed::kZhang.cruID).count;
    MemberLedger::setBounds(b);
  }
  // The words are said once, above the input bar, and the row is failed.
  void expectSaid(ChatViewController *chat, const ImMessagePtr &m, const QString &words) {
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hintsSaying(words) > 0; })) << "the hint " << words.toStdString();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return m->sendPhase() == ImSendState::Failed; })) << "the row failed";
    EXPECT_EQ(hintsSaying(words), 1);
    chat->showHint(QStringLiteral("基准"));
    float plain = 0, said = 0;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) {
      if (hud->caption() == QStringLiteral("基准")) plain = hud->verticalOffset();
      if (hud->caption() == words) said = hud->verticalOffset();
    }
    EXPECT_FLOAT_EQ(said - plain, float(50 - chat->chatToolBar()->height())) << "above the input bar";
  }
};

// Beyond his hour's bounds a text and a picture (refused at its upload) each
// say the host's words; tapped again while the bounds hold, they say them
// again; once room comes, a tap sends and says nothing.
TEST_F(ChatRefusalsTest, ATextAndAPictureBeyondTheBoundsSayTheHostsWordsAndSayThemAgainAtTheTap) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  ASSERT_NE(chat, nullptr);
  fillZhangsHour();
  for (const Send what : {Send::Text, Send::Picture}) {
    SCOPED_TRACE(what == Send::Text ? "text" : "picture");
    send(chat, what);
    settle(chat);
    const ImMessagePtr m = outgoing(chat).last();
    expectSaid(chat, m, kOverBounds);
    hintsGo();
    ASSERT_EQ(hintsSaying(kOverBounds), 0);

    tapMark(chat, m);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hintsSaying(kOverBounds) == 1; })) << "said again at the tap";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return m->sendPhase() == ImSendState::Failed; })) << "still refused";
    Screenshots::keep(window->grab().toImage(), what == Send::Text ? QStringLiteral("chat-refused-text.png")
                                                                  : QStringLiteral("chat-refused-picture.png"));
    hintsGo();
  }
  MemberLedger::setBounds({});
  for (const ImMessagePtr &m : outgoing(chat)) {
    tapMark(chat, m);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return m->sendPhase() == ImSendState::Delivered; })) << "sent once room came";
  }
  EXPECT_EQ(hintsSaying(kOverBounds), 0);
}

// Forty album pictures refused in a row put up one hint, not forty; another
// kind of refusal meanwhile says its own words beside it.
TEST_F(ChatRefusalsTest, ARunOfRefusalsPutsUpOneHintOfEachKind) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  ASSERT_NE(chat, nullptr);
  fillZhangsHour();
  QList<QImage> pictures;
  for (int i = 0; i < 40; ++i) pictures << refusalPicture(64 + i, 48);
  sendPictures(chat, pictures);
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    settle(chat);
    const ImMessageList sent = outgoing(chat);
    return sent.size() == 40 && std::all_of(sent.begin(), sent.end(), [](const ImMessagePtr &m) {
             return m->sendPhase() == ImSendState::Failed;
           });
  }, 30000)) << "all forty refused";
  EXPECT_EQ(hintsSaying(kOverBounds), 1);

  sendText(chat, QStringLiteral("帮你开fapiao"));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return hintsSaying(kSensitive) == 1; })) << "the other kind's words";
  EXPECT_EQ(hintsSaying(kOverBounds), 1);
}

// The other refusals the host explains share the shape: said when they
// happen, in their words above the bar, and again at the tap while they hold.
TEST_F(ChatRefusalsTest, EachRefusalTheHostExplainsIsSaidAndSaidAgainAtTheTap) {
  const SeedData::Group others =
      standin->hub().createGroup(imseed::kLi.cruID, QStringLiteral("读书会"), {}, 500, true).group;
  ASSERT_FALSE(others.groupId.isEmpty());
  struct Row {
    const char *what;
    QString peer;
    int type;
    Send send;
    QString words;
    std::function<void()> bound;
  };
  const std::vector<Row> rows{
      {"sensitive words", imseed::kLi.cruID, pages::Chat::kMember, Send::Text, kSensitive, {}},
      {"a picture larger than he may hold", imseed::kLi.cruID, pages::Chat::kMember, Send::Picture, kTooLarge,
       [] { unnameduploads::setBounds({.perMember = 50, .bytesPerMember = 4096, .bytesInAll = 512ll * 1024 * 1024}); }},
      {"a text to a group he is not in", others.groupId, pages::Chat::kGroup, Send::Text, kNotMember, {}},
      {"a picture to a group he is not in", others.groupId, pages::Chat::kGroup, Send::Picture, kNotMember, {}},
      {"a text to a member without an account", QStringLiteral("1009999"), pages::Chat::kMember, Send::Text, kNoAccount, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    unnameduploads::setBounds({});
    if (row.bound) row.bound();
    ChatViewController *chat = open(row.peer, row.type);
    ASSERT_NE(chat, nullptr);
    if (row.send == Send::Text) {
      sendText(chat, row.words == kSensitive ? QStringLiteral("帮你开fapiao") : QStringLiteral("大家好"));
    } else {
      send(chat, Send::Picture);
    }
    settle(chat);
    ASSERT_FALSE(outgoing(chat).isEmpty());
    const ImMessagePtr m = outgoing(chat).last();
    expectSaid(chat, m, row.words);
    hintsGo();
    ASSERT_EQ(hintsSaying(row.words), 0);
    tapMark(chat, m);
    ASSERT_TRUE(TestSupport::waitUntil([&] { return hintsSaying(row.words) == 1; })) << "said again at the tap";
    ASSERT_TRUE(TestSupport::waitUntil([&] { return m->sendPhase() == ImSendState::Failed; })) << "still refused";
    hintsGo();
    nav->popToRootViewController(false);
    QCoreApplication::processEvents();
  }
}
