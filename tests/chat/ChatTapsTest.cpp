// Taps on messages in Zhang's chat screen: links, numbers, circle post
// announcements, voice, pictures, positions, videos and avatars, with Li's
// client and the stand-in on the other side.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>

#include "AlertController.h"
#include "AudioDevices.h"
#include "AudioSession.h"
#include "ChatTapsFixture.h"
#include "CircleShuoShuoDetailAndPLViewController.h"
#include "EMCDDeviceManager.h"
#include "EMChatBaseBubbleView.h"
#include "EMChatViewBaseCell.h"
#include "EMVoiceConverter.h"
#include "LocationViewController.h"
#include "LoginManager.h"
#include "MessageReadManager.h"
#include "OLDVideoPlayViewController.h"
#include "Pasteboard.h"
#include "PersonShowDetailViewController.h"
#include "PhotoViewer.h"
#include "Screenshots.h"
#include "WFHudView.h"
#include "voice/VoiceTestFiles.h"

namespace {
// Looks through the widgets of the whole application, not just this window. A toast that is
// waiting for its deferred deletion is still found, so those deletions must be run before checking
// that none is left.
QList<WFHudView *> chatTapsToasts() {
  QList<WFHudView *> out;
  for (QWidget *w : QApplication::allWidgets())
    if (auto *t = qobject_cast<WFHudView *>(w)) out << t;
  return out;
}
}  // namespace

// Adds a simulated speaker and a temporary folder for media files, so voice taps can be checked
// without sound hardware and attachments have real paths to point at.
class ChatTapsTest : public ChatTapsSuite {
 protected:
  void SetUp() override {
    ChatTapsSuite::SetUp();
    // Speakers made by the factory write to this one log, so its start count runs over the whole
    // test even if a new speaker is made for each clip. The factory's lambda holds a share of the
    // log and keeps it alive.
    speaker = std::make_shared<SimulatedSpeakerLog>();
    AudioDevices::setSpeakerFactory([log = speaker] { return std::make_unique<SimulatedSpeaker>(log); });
    files = std::make_unique<QTemporaryDir>();
  }
  void TearDown() override {
    // The player, the read manager and the picture browser are shared by the whole process.
    // Playback, sheets and the browser are ended here while the window and the chat still exist,
    // before the base TearDown destroys them.
    EMCDDeviceManager::sharedInstance().stopPlaying();
    MessageReadManager::defaultManager().stopMessageAudioModel();
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    if (MessageReadManager::defaultManager().photoNavigationController()->presentingViewController())
      MessageReadManager::defaultManager().photoNavigationController()->dismissViewController(false);
    // Drops the factory together with its share of the speaker log, so later suites do not get
    // this test's speaker.
    AudioDevices::setSpeakerFactory(nullptr);
    ChatTapsSuite::TearDown();
  }

  // An AMR clip of the given seconds in the test's folder.
  QString amrClip(const QString &name, double seconds) {
    const QString wav = files->filePath(name + ".wav");
    // 8000 samples make one second, so a clip of 2 seconds is written from 16000 samples.
    VoiceTestFiles::writeFile(wav, VoiceTestFiles::wavBytes(VoiceTestFiles::speechSamples(int(8000 * seconds))));
    const QString amr = files->filePath(name + ".amr");
    // The converter returns 0 on success. A failure is reported here, but the path is still
    // returned and the test goes on.
    EXPECT_EQ(EMVoiceConverter::wavToAmr(wav, amr), 0);
    return amr;
  }
  // One flat colour is enough, since the tests tell pictures apart by file name and only need the
  // file to decode.
  QString picture(const QString &name, QSize size = QSize(40, 30)) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString path = files->filePath(name + ".png");
    EXPECT_TRUE(img.save(path));
    return path;
  }
  // Filled in by hand so that a test can combine a path, a download state and a remote address
  // freely, including a path that is empty or whose file is not a picture. The file is not opened
  // here, and the size is the default size of picture().
  static ImMessageBody pictureBody(const QString &path, ImAttachmentState state = ImAttachmentState::Done,
                                   const QString &remote = {}) {
    ImMessageBody b;
    b.bodyKind = ImBodyType::Image;
    b.localFile = path;
    b.remoteUrl = remote;
    b.size = QSizeF(40, 30);
    b.downloadState = state;
    return b;
  }
  static ImMessageBody voiceBody(const QString &path, ImAttachmentState state = ImAttachmentState::Done) {
    ImMessageBody b = ImMessageBody::createWith(ImVoiceContent::fromPath(path, "voice.amr", 1));
    b.downloadState = state;
    // Points at a local port where no host is expected, so a clip that is not on the device cannot
    // be fetched from there.
    b.remoteUrl = QStringLiteral("http://127.0.0.1:1/voice/1.amr");
    return b;
  }
  // Whether Li got Zhang's receipt for a message, after a round trip.
  [[nodiscard]] bool liGotReceiptFor(const QString &id) {
    // The probe leaves after any receipt already sent, so once Li has it the receipts can be read
    // without guessing a delay. This relies on delivery in order. Every call adds one more text to
    // the conversation with Li.
    const ImMessagePtr probe = sendAndWait(*zhang, imseed::kLi.cruID, text("探针"));
    EXPECT_TRUE(waitFor([&] {
      for (const ImMessagePtr &m : liLog->received)
        if (m->msgId() == probe->msgId()) return true;
      return false;
    }));
    // Goes over everything Li received in this test, so a receipt from before the call counts too.
    for (const ImReadReceipt &r : liLog->receipts)
      if (r.readMessageId == id) return true;
    return false;
  }

  std::shared_ptr<SimulatedSpeakerLog> speaker;
  std::unique_ptr<QTemporaryDir> files;
};

// ---------------------------------------------------------------- links and numbers

TEST_F(ChatTapsTest, OnlyWebLinksReachTheOpener) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  struct Case {
    const char *name;
    QUrl tapped;
    QString opened;  // empty: nothing opens
  };
  const Case cases[] = {
      {"http", QUrl("http://news.example.com/a?b=1"), "http://news.example.com/a?b=1"},
      {"https", QUrl("https://bank.example.com/"), "https://bank.example.com/"},
      {"www. without a scheme", QUrl("www.example.com/p"), "http://www.example.com/p"},
      {"HTTPS in capitals", QUrl("HTTPS://example.com/"), "https://example.com/"},
      {"javascript", QUrl("javascript:alert(1)"), ""},
      {"file", QUrl("file:///etc/passwd"), ""},
      {"custom scheme", QUrl("weixin://dl/scan"), ""},
      {"tel inside a link", QUrl("tel:10086"), ""},
      {"http without a host", QUrl("http:///etc"), ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so that a list of one entry can only come from this tap.
    AddressOpener::clearRequested();
    raise(chat, kRouterEventTextURLTapEventName, {{"url", c.tapped}});
    const QList<QUrl> got = AddressOpener::requested();
    if (c.opened.isEmpty()) {
      EXPECT_TRUE(got.isEmpty()) << got.value(0).toString().toStdString();
    } else {
      // ASSERT, because first() on an empty list would be undefined.
      ASSERT_EQ(got.size(), 1);
      EXPECT_EQ(got.first(), QUrl(c.opened));
      // Nothing on this machine opens it (the desktop is switched off): said so.
      EXPECT_TRUE(hints().contains(QStringLiteral("没有可以打开此链接的程序")));
    }
  }
}

// Unlike the other link test this one goes the whole way: the text arrives from Li, becomes a row,
// and a real mouse click on the bubble has to find the link in the text by position.
TEST_F(ChatTapsTest, TappingALinkInAReceivedTextOpensItAsAWebPage) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  const ImMessagePtr sent = sendAndWait(*li, imseed::kZhang.cruID, text("看看 www.example.com/x 吧"));
  ASSERT_TRUE(waitFor([&] { return rowOf(chat, sent->msgId()) >= 0; }));
  settle(chat);
  // The row is brought into view so that it has a laid-out cell to click on.
  chat->tableView()->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(rowOf(chat, sent->msgId()), 0),
                                            ui::TableView::ScrollPosition::Bottom, false);
  auto *cell = qobject_cast<EMChatViewCell *>(
      chat->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(rowOf(chat, sent->msgId()), 0)));
  ASSERT_NE(cell, nullptr);
  auto *bubble = qobject_cast<EMChatTextBubbleView *>(cell->bubbleView());
  ASSERT_NE(bubble, nullptr);
  // Counting from 0, the two characters and the space take 0 to 2 and www takes 3 to 5, so
  // character 6 is the first dot of the link. The small offset moves the click from the
  // character's corner into its body.
  QTest::mouseClick(bubble, Qt::LeftButton, {}, bubble->pointOfCharacter(6) + QPoint(2, 6));
  ASSERT_EQ(AddressOpener::requested().size(), 1);
  EXPECT_EQ(AddressOpener::requested().first(), QUrl("http://www.example.com/x"));
}

TEST_F(ChatTapsTest, NumberSheetCopiesCallsAndTextsTheNumber) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  // A known old content makes it possible to see that cancelling leaves the pasteboard alone.
  ui::Pasteboard::general().setString(QStringLiteral("旧内容"));
  const QString shown = QStringLiteral("138-0013 8001");
  // Choosing a button ends a sheet, so each choice below raises a fresh one. The last visible
  // controller is taken as the newest; null means that the tap showed nothing.
  auto sheet = [&]() -> ui::AlertController * {
    raise(chat, kRouterEventTextURLTapEventName, {{"phoneNumber", shown}});
    const QList<ui::AlertController *> up = ui::AlertController::visibleAlertControllers();
    return up.isEmpty() ? nullptr : up.last();
  };

  ui::AlertController *s = sheet();
  ASSERT_NE(s, nullptr);
  // The chat keeps the number as it was written, with hyphen and space; the separators are only
  // taken out when an address is made from it.
  EXPECT_EQ(chat->phoneNumber(), shown);
  EXPECT_EQ(s->preferredStyle(), ui::AlertController::Style::ActionSheet);
  EXPECT_TRUE(s->title().isEmpty());
  QStringList titles;
  for (const ui::AlertAction &a : s->actions()) titles << a.title();
  EXPECT_EQ(titles, QStringList({"复制号码", "打电话", "发短信", "取消"}));
  ASSERT_TRUE(s->tapButton(QStringLiteral("取消")));
  EXPECT_EQ(ui::Pasteboard::general().string(), QStringLiteral("旧内容"));
  EXPECT_TRUE(AddressOpener::requested().isEmpty());

  // Copy: the number as shown, and the toast that leaves after 1.2 seconds.
  ASSERT_TRUE(sheet()->tapButton(QStringLiteral("复制号码")));
  EXPECT_EQ(ui::Pasteboard::general().string(), shown);
  // The toast is looked up across the application and its parent is checked, since it has to sit
  // on the window and not on the chat's own view.
  QList<WFHudView *> toasts = chatTapsToasts();
  ASSERT_EQ(toasts.size(), 1);
  EXPECT_EQ(toasts.first()->msg(), QStringLiteral("号码复制成功"));
  EXPECT_EQ(toasts.first()->parentWidget(), window.get());
  // The virtual clock steps to 1.1 seconds, where the toast must still be there, and then to 1.25,
  // just past its 1.2.
  clock->advance(1.1);
  QCoreApplication::processEvents();
  EXPECT_EQ(chatTapsToasts().size(), 1);
  clock->advance(0.15);
  QCoreApplication::processEvents();
  // The toast is removed by a deferred deletion, which processEvents alone does not run outside an
  // event loop. Without this line the widget would still be listed.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chatTapsToasts().isEmpty());
  EXPECT_TRUE(AddressOpener::requested().isEmpty());

  // A call and a text are each requested and, as opening is switched off, each answered with its
  // own hint. The request list is not cleared in between, so the check at the end sees both in
  // order, with 138-0013 8001 reduced to 13800138001.
  ASSERT_TRUE(sheet()->tapButton(QStringLiteral("打电话")));
  EXPECT_TRUE(hints().contains(QStringLiteral("没有可以打电话的程序")));
  ASSERT_TRUE(sheet()->tapButton(QStringLiteral("发短信")));
  EXPECT_TRUE(hints().contains(QStringLiteral("没有可以发短信的程序")));
  EXPECT_EQ(AddressOpener::requested(), QList<QUrl>({QUrl("tel:13800138001"), QUrl("sms:13800138001")}));
}

TEST_F(ChatTapsTest, OnlyDialableNumbersBecomeCallAndTextAddresses) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  struct Case {
    QString number;
    QString dialed;  // empty: nothing opens
  };
  // Spaces and hyphens are dropped, and a plus sign may only stand at the front: +86 138 0013 8001
  // becomes +8613800138001, while 86+13800138001 is refused. Any other character refuses the whole
  // number instead of being cut out, so nothing after a semicolon or an ampersand can slip into
  // the address. Full-width digits are refused as well, and so is a text of separators alone.
  const Case cases[] = {
      {"13800138001", "13800138001"},
      {"+86 138 0013 8001", "+8613800138001"},
      {"010-6552 9988", "01065529988"},
      {"12345;reboot", ""},
      {"1380013800&body=x", ""},
      {"86+13800138001", ""},
      {"- -", ""},
      {"１３８００１３８００１", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.number.toStdString());
    // Both choices must follow the same rule, so each number is tried with a call and with a text.
    for (const char *choice : {"打电话", "发短信"}) {
      AddressOpener::clearRequested();
      raise(chat, kRouterEventTextURLTapEventName, {{"phoneNumber", c.number}});
      // The sheet comes up even for a number that cannot be dialled; the refusal only happens once
      // a button is chosen.
      ASSERT_FALSE(ui::AlertController::visibleAlertControllers().isEmpty());
      ASSERT_TRUE(ui::AlertController::visibleAlertControllers().last()->tapButton(QString::fromUtf8(choice)));
      const QList<QUrl> got = AddressOpener::requested();
      if (c.dialed.isEmpty()) {
        EXPECT_TRUE(got.isEmpty()) << choice;
      } else {
        const QString scheme = QString::fromUtf8(choice) == QStringLiteral("打电话") ? "tel:" : "sms:";
        EXPECT_EQ(got, QList<QUrl>({QUrl(scheme + c.dialed)})) << choice;
      }
    }
  }
}

// ---------------------------------------------------------------- circle posts

TEST_F(ChatTapsTest, ManagersAreTheTagsUpToTheFirstPartWithAHash) {
  struct Case {
    QString tags;
    QStringList managers;
  };
  // The tags are split at commas and kept up to and including the first part that contains a hash,
  // wherever in that part it stands. So 1,2,3#x,4,5# gives 1, 2 and 3#x, and the later 5# plays no
  // role. With no hash at all every part is kept.
  const Case cases[] = {
      {"10025839,#,100264", {"10025839", "#"}},
      {"1,2,3#x,4,5#", {"1", "2", "3#x"}},
      {"1,2", {"1", "2"}},
      {"#,1", {"#"}},
      {"", {""}},
  };
  for (const Case &c : cases) EXPECT_EQ(ChatViewController::managersFromTags(c.tags), c.managers) << c.tags.toStdString();
}

// The message carries the post and circle ids in its custom fields. The tap has to ask the host
// about the circle before the page opens, because the tags in the answer decide whether the
// signed-in member is a manager.
TEST_F(ChatTapsTest, AnnouncementOpensThePostAsManagerOnlyForTagsBeforeTheHash) {
  const QString circleGroup = QStringLiteral("1445330000003");
  struct Case {
    const char *name;
    imseed::Member member;
    QVariantMap ext;
    bool hostUp;
    bool opens;
    bool manager;
    QString hint;
  };
  const QVariantMap post{{"TID", "88"}, {"CircleID", "301"}};
  // The post fields stay the same in the first three rows, so only the signed-in member changes
  // the manager flag. The two rows with a missing id must stop before any request, while the
  // unknown circle is asked for and still opens nothing.
  const Case cases[] = {
      {"the owner, before the hash", imseed::kWang, post, true, true, true, {}},
      {"a member listed after the hash", imseed::kLiu, post, true, true, false, {}},
      {"someone not listed", imseed::kZhang, post, true, true, false, {}},
      {"no CircleID", imseed::kWang, {{"TID", "88"}}, true, false, false, {}},
      {"no TID", imseed::kWang, {{"CircleID", "301"}}, true, false, false, {}},
      {"an unknown circle", imseed::kWang, {{"TID", "88"}, {"CircleID", "999"}}, true, false, false, {}},
      {"host unreachable", imseed::kWang, post, false, false, false, "网络异常"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Only the stored member record and the API token change here. The chat client stays Zhang's,
    // which is why the conversation and its messages are still handled through Zhang's store.
    signInAt(c.member);
    // An address where no host listens stands for a network failure.
    HostConfig::setApiHost(c.hostUp ? QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort())
                                    : QStringLiteral("http://127.0.0.1:1/"));
    ChatViewController *chat = open(circleGroup, ChatViewController::GroupChat);
    const ImMessagePtr m = local(circleGroup, text("新帖子"), nowMs(), c.ext, ImChatType::GroupChat);
    // This branch takes the message itself under the key messages, not the row's model as the
    // bubble taps do.
    raise(chat, kRouterEventTextURLTapEventName, {{"messages", QVariant::fromValue(m)}});
    if (c.ext.contains("CircleID") && c.ext.contains("TID")) EXPECT_EQ(ui::StatusHud::statusText(), QStringLiteral("稍等..."));
    // Holds at once in the cases where no request was made and the HUD did not appear.
    ASSERT_TRUE(waitFor([&] { return !ui::StatusHud::isVisible(); }));
    QCoreApplication::processEvents();
    // The page is pushed after the answer that hid the HUD: under load it may take a turn more.
    if (c.opens) {
      ASSERT_TRUE(waitFor([&] { return qobject_cast<CircleShuoShuoDetailAndPLViewController *>(nav->topViewController()); }))
          << "the post's page pushed";
    }
    auto *page = qobject_cast<CircleShuoShuoDetailAndPLViewController *>(nav->topViewController());
    if (c.opens) {
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->circleId(), "301");
      EXPECT_EQ(page->shuoShuoId(), "88");
      EXPECT_EQ(page->isManager(), c.manager);
    } else {
      EXPECT_EQ(page, nullptr);
      // The chat itself must still be on top, so a page of some other kind would fail here too.
      EXPECT_EQ(nav->topViewController(), chat);
    }
    // The hint is expected exactly when the case names one. An unknown circle is an answer from
    // the host, not a network failure, and must not show it.
    EXPECT_EQ(hints().contains(QStringLiteral("网络异常")), !c.hint.isEmpty());
    // Each case has to start from the bare root with no hints on the window. A hint left over
    // would satisfy or break the next case's check, so the HUDs are hidden and their deletions
    // run.
    nav->popToRootViewController(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) hud->hideOverlay(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// ---------------------------------------------------------------- voice

TEST_F(ChatTapsTest, VoicePlaysStopsAndSwitchesWithTheSpeakerSwitchedByTheSensor) {
  // The conversation is emptied here because open() is later told not to do so, which would remove
  // the two clips stored below.
  zhang->chatService().removeConversation(imseed::kLi.cruID, true);
  // The clips get different lengths and times, so they are two distinct rows, with a the older
  // one.
  const ImMessagePtr a = local(imseed::kLi.cruID, voiceBody(amrClip("a", 2)), nowMs() - 20000);
  const ImMessagePtr b = local(imseed::kLi.cruID, voiceBody(amrClip("b", 1)), nowMs() - 10000);
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  const MessageModelPtr ma = modelOf(chat, a->msgId()), mb = modelOf(chat, b->msgId());
  ASSERT_TRUE(ma && mb);
  MessageReadManager &reader = MessageReadManager::defaultManager();

  // The state is kept in several places: the chat, the shared read manager, the model and the
  // audio device. Each is checked, since they have to change together.
  raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(ma)}});
  EXPECT_TRUE(chat->isPlayingAudio());
  EXPECT_EQ(reader.audioMessageModel(), ma);
  EXPECT_TRUE(ma->isPlaying);
  EXPECT_TRUE(EMCDDeviceManager::sharedInstance().isPlaying());
  EXPECT_EQ(speaker->starts, 1);

  // The same bubble again stops it.
  raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(ma)}});
  EXPECT_FALSE(chat->isPlayingAudio());
  EXPECT_FALSE(ma->isPlaying);
  EXPECT_EQ(reader.audioMessageModel(), nullptr);
  EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isPlaying());

  // Another bubble while one plays: the other plays, the first stops.
  raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(ma)}});
  raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(mb)}});
  // The first clip's own flag must be cleared by the switch, or two bubbles would show as playing.
  EXPECT_FALSE(ma->isPlaying);
  EXPECT_TRUE(mb->isPlaying);
  EXPECT_EQ(reader.audioMessageModel(), mb);
  EXPECT_TRUE(chat->isPlayingAudio());

  // Near the face the earpiece, away the speaker.
  chat->proximitySensorChanged(true);
  EXPECT_EQ(AudioSession::sharedInstance().category(), AudioSession::Category::PlayAndRecord);
  EXPECT_TRUE(AudioSession::sharedInstance().isActive());
  chat->proximitySensorChanged(false);
  EXPECT_EQ(AudioSession::sharedInstance().category(), AudioSession::Category::Playback);

  // The clip's end clears the play state.
  for (int i = 0; i < 40 && chat->isPlayingAudio(); ++i) {
    // Up to 40 steps of 0.1 make 4 virtual seconds, well over the 1 second of clip b. The short
    // real wait lets the events of the finished playback run between the steps, and the bound
    // keeps a playback that does not end from hanging the test.
    clock->advance(0.1);
    QTest::qWait(5);
  }
  EXPECT_FALSE(chat->isPlayingAudio());
  EXPECT_FALSE(mb->isPlaying);
  EXPECT_EQ(reader.audioMessageModel(), nullptr);
  // Unlike the playing flag, the mark that the clip was heard stays after the end.
  EXPECT_TRUE(mb->isPlayed);
}

TEST_F(ChatTapsTest, VoiceStillDownloadingPlaysNothing) {
  zhang->chatService().removeConversation(imseed::kLi.cruID, true);
  // Neither file is written, so the two messages differ only in their download state and time.
  const ImMessagePtr loading =
      local(imseed::kLi.cruID, voiceBody(files->filePath("x.amr"), ImAttachmentState::Downloading), nowMs() - 2000);
  const ImMessagePtr failed =
      local(imseed::kLi.cruID, voiceBody(files->filePath("y.amr"), ImAttachmentState::Failed), nowMs() - 1000);
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  for (const ImMessagePtr &m : {loading, failed}) {
    ASSERT_NE(modelOf(chat, m->msgId()), nullptr);
    raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(modelOf(chat, m->msgId()))}});
    EXPECT_FALSE(chat->isPlayingAudio());
    // The speaker log is new for each test, so zero covers both taps.
    EXPECT_EQ(speaker->starts, 0);
  }
  // One hint for each tap, both still on the window.
  EXPECT_EQ(hints().count(QStringLiteral("录音正在下载，请稍后")), 2);
  // The failed one is asked for again.
  EXPECT_TRUE(waitFor([&] { return zhangLog->has("attachment:" + failed->msgId() + ":error"); }));
}

TEST_F(ChatTapsTest, ReceivedVoiceIsAcknowledgedInOneToOneChatsOnly) {
  // Made once and sent in both cases, so only the kind of chat differs between them.
  const QString clip = amrClip("from-li", 1);
  struct Case {
    const char *name;
    QString peer;
    int type;
    bool receipt;
  };
  const Case cases[] = {
      {"one-to-one", imseed::kLi.cruID, ChatViewController::Chat, true},
      {"group", kSharedGroup, ChatViewController::GroupChat, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ChatViewController *chat = open(c.peer, c.type);
    // In the group case the group's id takes the place of the recipient, and the chat type has to
    // be set to match.
    const ImMessagePtr sent = sendAndWait(*li, c.peer == kSharedGroup ? kSharedGroup : QString(imseed::kZhang.cruID),
                                          ImMessageBody::createWith(ImVoiceContent::fromPath(clip, "v.amr", 1)),
                                          c.type == ChatViewController::GroupChat ? ImChatType::GroupChat : ImChatType::Chat);
    MessageModelPtr model;
    ASSERT_TRUE(waitFor([&] {
      // Events are processed inside the wait so that the open chat can take in the arriving
      // message and build its row.
      QCoreApplication::processEvents();
      model = modelOf(chat, sent->msgId());
      return model != nullptr;
    }));
    settle(chat);
    // Arrived while the chat was open, the clip is fetched by the first tap.
    if (model->message->firstBody().downloadState != ImAttachmentState::Done) {
      raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(model)}});
      EXPECT_FALSE(chat->isPlayingAudio());
      EXPECT_TRUE(hints().contains(QStringLiteral("录音正在下载，请稍后")));
      // The state is read anew through the model on each round, so the wait sees the download's
      // result.
      ASSERT_TRUE(waitFor([&] { return model->message->firstBody().downloadState == ImAttachmentState::Done; }));
    }
    EXPECT_FALSE(liGotReceiptFor(sent->msgId()));  // arriving is not hearing
    raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(model)}});
    EXPECT_TRUE(chat->isPlayingAudio());
    // Gives the chat time to hand its receipt to the client before the probe follows it.
    settle(chat);
    // A receipt may still be on its way, so the one-to-one case repeats the check, with a new
    // probe each time. The group case can be asked only once, since there it is the absence that
    // counts.
    if (c.receipt)
      EXPECT_TRUE(waitFor([&] { return liGotReceiptFor(sent->msgId()); }));
    else
      EXPECT_FALSE(liGotReceiptFor(sent->msgId()));
    // The player and the read manager are shared, so a clip still marked as playing would carry
    // over into the next case.
    EMCDDeviceManager::sharedInstance().stopPlaying();
    MessageReadManager::defaultManager().stopMessageAudioModel();
    nav->popToRootViewController(false);
  }
}

// ---------------------------------------------------------------- pictures

TEST_F(ChatTapsTest, PictureBrowserListsStoredPicturesOldestFirstWithoutBurnOrUnreadableOnes) {
  const QString peer = imseed::kLi.cruID;
  // The messages lie one second apart from ten minutes ago, and their order in time is the order
  // expected in the browser.
  const qint64 t = nowMs() - 600000;
  const QString junk = files->filePath("junk.png");
  // The file exists and has a picture's name but does not decode, which is a different case from a
  // missing file.
  VoiceTestFiles::writeFile(junk, "not a picture");
  const ImMessagePtr first = local(peer, pictureBody(picture("1")), t);
  const ImMessagePtr burn = local(peer, pictureBody(picture("burn")), t + 1000, {{"isYHJF", "1"}});
  local(peer, text("中间的字"), t + 2000);
  const ImMessagePtr second = local(peer, pictureBody(picture("2")), t + 3000);
  const ImMessagePtr third = local(peer, pictureBody(picture("3")), t + 4000);
  const ImMessagePtr broken = local(peer, pictureBody(junk), t + 5000);
  const ImMessagePtr remote =
      local(peer, pictureBody(QString(), ImAttachmentState::NotDownloaded, "http://127.0.0.1:1/pic/9.jpg"), t + 6000);
  // Only a first body that is a picture counts, and only this conversation's.
  const ImMessagePtr textFirst = ImMessage::create(peer, {text("先是字"), pictureBody(picture("second-body"))});
  // Placed between the plain text and the second picture, so if its second body were counted it
  // would show up in the middle of the expected list.
  textFirst->setTimeMs(t + 2500);
  EXPECT_TRUE(zhang->chatService().insertLocalMessage(textFirst));
  // The same idea for another conversation: its time falls between the second and the third
  // picture.
  local(QStringLiteral("1009999"), pictureBody(picture("elsewhere")), t + 3500);
  ChatViewController *chat = open(peer, ChatViewController::Chat, false);
  // Checked before any tap, so that the false at the end of the test is known to come from opening
  // the picture.
  ASSERT_TRUE(chat->isScrollToBottom());

  struct Case {
    const char *name;
    ImMessagePtr tapped;
    QVariantList items;
    int index;
  };
  // Seven messages with a picture as first body were stored, but the burn picture, the unreadable
  // one and the one from another conversation drop out. Four pages remain, the last by its remote
  // address because it has no local file.
  const QVariantList all{QUrl::fromLocalFile(files->filePath("1.png")), QUrl::fromLocalFile(files->filePath("2.png")),
                         QUrl::fromLocalFile(files->filePath("3.png")), QUrl("http://127.0.0.1:1/pic/9.jpg")};
  // The unreadable picture lies at t + 5000, after the third and before the remote one, so tapping
  // it lands on index 3. The burn picture, though left out of the shared list, is shown as a list
  // of its own with index 0.
  const Case cases[] = {
      {"the third picture", third, all, 2},
      {"the first", first, all, 0},
      {"not downloaded: its address", remote, all, 3},
      {"unreadable: the next one", broken, all, 3},
      {"burn: itself alone", burn, {QUrl::fromLocalFile(files->filePath("burn.png"))}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at -1, which no case expects, so an index that was not set is noticed.
    int index = -1;
    EXPECT_EQ(chat->browserItemsForPicture(modelOf(chat, c.tapped->msgId()), &index), c.items);
    EXPECT_EQ(index, c.index);
  }
  EXPECT_EQ(second->firstBody().bodyKind, ImBodyType::Image);

  // A tap shows the browser on that page.
  raise(chat, kRouterEventImageBubbleTapEventName, {{"message", QVariant::fromValue(modelOf(chat, third->msgId()))}});
  MessageReadManager &reader = MessageReadManager::defaultManager();
  ASSERT_NE(reader.photoNavigationController()->presentingViewController(), nullptr);
  // The tap must hand over the same four pages and the same index that browserItemsForPicture gave
  // for the third picture.
  EXPECT_EQ(reader.photos().size(), 4);
  EXPECT_EQ(reader.photoBrowser()->currentIndex(), 2);
  EXPECT_FALSE(chat->isScrollToBottom());
}

// A burn-after-reading picture is only looked at: the browser offers no
// share (save, copy, mail), and it closes when the message burns. A plain
// picture shown after it has its share button again.
TEST_F(ChatTapsTest, ABurnPictureOffersNoWayToKeepItAndClosesWhenItBurns) {
  const QString peer = imseed::kLi.cruID;
  const qint64 t = nowMs() - 60000;
  const ImMessagePtr plain = local(peer, pictureBody(picture("plain")), t);
  const ImMessagePtr burn = local(peer, pictureBody(picture("burn")), t + 1000, {{"isYHJF", "1"}});
  ChatViewController *chat = open(peer, ChatViewController::Chat, false);
  MessageReadManager &reader = MessageReadManager::defaultManager();
  // A browser an earlier test left open holds back every other show.
  if (reader.photoNavigationController()->presentingViewController()) reader.photoBrowser()->doneButtonPressed();
  LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);

  // The manager presents from the first key window of the process; in a
  // later test's window it is shown on the chat, with what the tap handed it.
  const auto shown = [&] {
    // Does nothing when the tap has already presented the browser, so the picture is not shown
    // twice.
    if (!reader.photoNavigationController()->presentingViewController())
      reader.showBrowserWithImagesOnTarget(QVariantList(), chat);
    return reader.photoNavigationController()->presentingViewController() != nullptr;
  };
  raise(chat, kRouterEventImageBubbleTapEventName, {{"message", QVariant::fromValue(modelOf(chat, burn->msgId()))}});
  ASSERT_TRUE(shown());
  PhotoViewer *browser = reader.photoBrowser();
  // The image loads after the browser appears. Waiting up to 3 real seconds makes sure that the
  // button is checked, and the screenshot taken, with the picture in place.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !browser->currentImage().isNull(); }, 3000));
  // isVisibleTo asks about the button relative to the browser's view, so the answer does not
  // depend on whether the view's window is really on a screen.
  EXPECT_FALSE(browser->actionButton()->isVisibleTo(browser->view()));
  Screenshots::keep(window->grab().toImage(), QStringLiteral("chat-burn-picture-no-share-offscreen.png"));
  // Calls the button's handler directly: hiding the button is not enough, the action behind it
  // must refuse too.
  browser->actionButtonPressed();
  EXPECT_EQ(browser->presentedViewController(), nullptr) << "no share sheet";

  // The countdown's end takes the picture off the screen with its message.
  chat->shouldDeleteCellModel(modelOf(chat, burn->msgId()));
  EXPECT_EQ(reader.photoNavigationController()->presentingViewController(), nullptr);

  // The same shared browser is used again, so this shows that the limits of the burn picture do
  // not stick to it.
  raise(chat, kRouterEventImageBubbleTapEventName, {{"message", QVariant::fromValue(modelOf(chat, plain->msgId()))}});
  ASSERT_TRUE(shown());
  EXPECT_TRUE(reader.photoBrowser()->actionButton()->isVisibleTo(reader.photoBrowser()->view()));
  // The browser outlives the test and one left open holds back later shows, so it is closed the
  // way a user would.
  reader.photoBrowser()->doneButtonPressed();
}

// In the browser test an unreadable picture fell through to its neighbour. A burn picture is
// listed alone and has no neighbour, so here no browser may open at all.
TEST_F(ChatTapsTest, AnUnreadableBurnPictureShowsNothing) {
  const QString junk = files->filePath("junk.jpg");
  VoiceTestFiles::writeFile(junk, "\xff\xd8 no more");
  const ImMessagePtr burn = local(imseed::kLi.cruID, pictureBody(junk), nowMs() - 1000, {{"isYHJF", "1"}});
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  raise(chat, kRouterEventImageBubbleTapEventName, {{"message", QVariant::fromValue(modelOf(chat, burn->msgId()))}});
  EXPECT_EQ(MessageReadManager::defaultManager().photoNavigationController()->presentingViewController(), nullptr);
}

// ---------------------------------------------------------------- positions, videos, avatars

TEST_F(ChatTapsTest, PositionOpensTheLocationPageAtItsCoordinate) {
  const ImMessagePtr at = local(imseed::kLi.cruID,
                                ImMessageBody::createWith(ImLocationContent{39.9087, 116.3975, "天安门"}), nowMs() - 1000);
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  raise(chat, kRouterEventLocationBubbleTapEventName, {{"message", QVariant::fromValue(modelOf(chat, at->msgId()))}});
  auto *page = qobject_cast<LocationViewController *>(nav->topViewController());
  ASSERT_NE(page, nullptr);
  // The coordinate has passed through the stored message, so it must survive that trip with full
  // double precision.
  EXPECT_DOUBLE_EQ(page->currentLocationCoordinate().latitude, 39.9087);
  EXPECT_DOUBLE_EQ(page->currentLocationCoordinate().longitude, 116.3975);
  // Leaving for the page switches the flag off, as opening a picture or a video does.
  EXPECT_FALSE(chat->isScrollToBottom());
}

TEST_F(ChatTapsTest, VideoPlaysWhenDownloadedAndIsFetchedFirstWhenNot) {
  const QString clip = files->filePath("clip.mp4");
  // Filler bytes are enough here, since only the address handed to the player is checked.
  VoiceTestFiles::writeFile(clip, QByteArray(2048, 'v'));
  ImMessageBody here = ImMessageBody::createWith(ImVideoContent::fromPath(clip, "clip.mp4", 2));
  here.downloadState = ImAttachmentState::Done;
  const ImMessagePtr local1 = local(imseed::kLi.cruID, here, nowMs() - 3000);
  // A copy of the first body with a local path that was not written and an address that cannot be
  // reached, so the tap has to try a download and fail.
  ImMessageBody lost = here;
  lost.localFile = files->filePath("gone.mp4");
  lost.remoteUrl = QStringLiteral("http://127.0.0.1:1/video/gone.mp4");
  lost.downloadState = ImAttachmentState::NotDownloaded;
  const ImMessagePtr unreachable = local(imseed::kLi.cruID, lost, nowMs() - 2000);
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);

  raise(chat, kRouterEventChatCellVideoTapEventName, {{"message", QVariant::fromValue(modelOf(chat, local1->msgId()))}});
  auto *player = qobject_cast<OLDVideoPlayViewController *>(chat->presentedViewController());
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->videoURL(), QUrl::fromLocalFile(clip).toString());
  EXPECT_FALSE(chat->isScrollToBottom());
  // Taken down so that the later check for no presented controller speaks about the failed
  // download and not about this player.
  player->dismissViewController(false);
  QCoreApplication::processEvents();

  raise(chat, kRouterEventChatCellVideoTapEventName,
        {{"message", QVariant::fromValue(modelOf(chat, unreachable->msgId()))}});
  // The waiting hint comes up during the tap itself; the failure replaces or joins it only once
  // the download has given up, which is why that one is waited for.
  ASSERT_NE(chat->HUD(), nullptr);
  EXPECT_EQ(chat->HUD()->caption(), QStringLiteral("视频正在下载，请稍后"));
  ASSERT_TRUE(waitFor([&] { return hints().contains(QStringLiteral("视频下载失败")); }));
  EXPECT_EQ(chat->presentedViewController(), nullptr);

  // A video Li sent, not yet on this device: fetched, then played.
  const QString real = files->filePath("real.mp4");
  // Length and filler differ from the first clip, so the comparison at the end cannot pass with
  // the wrong file.
  VoiceTestFiles::writeFile(real, QByteArray(4096, 'r'));
  const ImMessagePtr sent = sendAndWait(*li, imseed::kZhang.cruID,
                                        ImMessageBody::createWith(ImVideoContent::fromPath(real, "real.mp4", 1)));
  MessageModelPtr model;
  ASSERT_TRUE(waitFor([&] {
    QCoreApplication::processEvents();
    model = modelOf(chat, sent->msgId());
    return model != nullptr;
  }));
  ImMessageBody body = model->message->firstBody();
  // The video may have been fetched on arrival. Its local file is then removed and its state set
  // back, so that the tap has a real download to do in either case.
  if (body.downloadState == ImAttachmentState::Done) {
    QFile::remove(body.localFile);
    body.downloadState = ImAttachmentState::NotDownloaded;
    // The changed copy of the body has to be put back in the message, or the chat would still see
    // the finished download.
    model->message->setBody(0, body);
  }
  raise(chat, kRouterEventChatCellVideoTapEventName, {{"message", QVariant::fromValue(model)}});
  ASSERT_TRUE(waitFor([&] { return chat->presentedViewController() != nullptr; }));
  player = qobject_cast<OLDVideoPlayViewController *>(chat->presentedViewController());
  ASSERT_NE(player, nullptr);
  // The player holds a file URL as text. It is turned back into a path and the file is read, which
  // shows that the bytes Li sent are what gets played.
  const QString played = QUrl(player->videoURL()).toLocalFile();
  QFile f(played);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray(4096, 'r'));
}

// What arrives while the chat is open behaves as what was there when it
// opened: the clip is fetched and plays at the first tap, the video's
// thumbnail is fetched and shows without reopening the chat.
TEST_F(ChatTapsTest, AVoiceClipAndAVideoReceivedWhileTheChatIsOpenAreFetched) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  const ImMessagePtr voice = sendAndWait(*li, imseed::kZhang.cruID,
                                         ImMessageBody::createWith(ImVoiceContent::fromPath(amrClip("open", 1), "v.amr", 1)));
  const QString clip = files->filePath("open.mp4");
  VoiceTestFiles::writeFile(clip, QByteArray(2048, 'v'));
  ImMessageBody videoBody = ImMessageBody::createWith(ImVideoContent::fromPath(clip, "open.mp4", 1));
  const ImMessagePtr video = sendAndWait(*li, imseed::kZhang.cruID, videoBody);
  MessageModelPtr clipModel, videoModel;
  // The clip has to be fully downloaded, while the thumbnail only has to be past waiting and
  // loading. Its end state is left open, so a thumbnail that could not be had also ends the wait.
  ASSERT_TRUE(waitFor([&] {
    QCoreApplication::processEvents();
    clipModel = modelOf(chat, voice->msgId());
    videoModel = modelOf(chat, video->msgId());
    return clipModel && videoModel && clipModel->message->firstBody().downloadState == ImAttachmentState::Done &&
           videoModel->message->firstBody().thumbnailState != ImAttachmentState::NotDownloaded &&
           videoModel->message->firstBody().thumbnailState != ImAttachmentState::Downloading;
  }));
  settle(chat);
  // The model is looked up again after settling instead of using the one found during the wait,
  // since the chat may have rebuilt its rows.
  raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(modelOf(chat, voice->msgId()))}});
  EXPECT_FALSE(hints().contains(QStringLiteral("录音正在下载，请稍后")));
  EXPECT_TRUE(chat->isPlayingAudio());
  // The second tap on the same clip stops it, so nothing is playing when the screenshot is taken.
  raise(chat, kRouterEventAudioBubbleTapEventName, {{"message", QVariant::fromValue(modelOf(chat, voice->msgId()))}});
  EXPECT_NE(modelOf(chat, video->msgId())->message->firstBody().thumbnailState, ImAttachmentState::NotDownloaded);
  settle(chat);
  Screenshots::keep(window->grab().toImage(), QStringLiteral("chat-received-while-open-offscreen.png"));
}

TEST_F(ChatTapsTest, AvatarOpensTheMembersPageWithItsChatButton) {
  ChatViewController *chat = open(imseed::kLi.cruID);
  const ImMessagePtr sent = sendAndWait(*li, imseed::kZhang.cruID, text("你好"));
  ASSERT_TRUE(waitFor([&] { return rowOf(chat, sent->msgId()) >= 0; }));
  raise(chat, kRouterEventChatHeadImageTapEventName, {{"message", QVariant::fromValue(modelOf(chat, sent->msgId()))}});
  auto *page = qobject_cast<PersonShowDetailViewController *>(nav->topViewController());
  ASSERT_NE(page, nullptr);
  // The page is opened for the sender of the message, not for the signed-in member.
  EXPECT_EQ(page->userCRUID(), QString(imseed::kLi.cruID));
  EXPECT_FALSE(page->donotShowChatButton());
}

TEST_F(ChatTapsTest, OtherEventsDoNothingAndRobotMenuItemsAreSent) {
  zhang->chatService().removeConversation(imseed::kLi.cruID, true);
  // The text holds both a link and a number on purpose: the events below carry only the message,
  // and the screen must not go looking for something to open in its text.
  const ImMessagePtr m = local(imseed::kLi.cruID, text("普通 www.example.com 13800138001"), nowMs() - 1000);
  ChatViewController *chat = open(imseed::kLi.cruID, ChatViewController::Chat, false);
  ASSERT_NE(modelOf(chat, m->msgId()), nullptr);
  const QVariant model = QVariant::fromValue(modelOf(chat, m->msgId()));
  // The second name arrives without a url, a phoneNumber or messages, and the third is unknown. In
  // each case the chat must stay on top with no sheet, no presented controller and no opened
  // address.
  for (const char *name : {"kRouterEventChatCellBubbleTapEventName", "kRouterEventTextURLTapEventName", "unknown"})
    raise(chat, name, {{"message", model}});
  EXPECT_EQ(nav->topViewController(), chat);
  EXPECT_EQ(chat->presentedViewController(), nullptr);
  EXPECT_TRUE(ui::AlertController::visibleAlertControllers().isEmpty());
  EXPECT_TRUE(AddressOpener::requested().isEmpty());
  const int before = int(chat->messages().size());
  raise(chat, kRouterEventMenuTapEventName, {{"text", "菜单一"}, {"message", model}});
  // The row count grows during the call itself, without a wait. ASSERT stops the test before
  // last() would read an older message.
  ASSERT_EQ(chat->messages().size(), before + 1);
  EXPECT_EQ(chat->messages().last()->firstBody().text, QStringLiteral("菜单一"));
}
