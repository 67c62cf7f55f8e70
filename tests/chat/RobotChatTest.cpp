// Robot chats on Zhang's client against the stand-in's robot: the robot
// marker on every send, robot cells, a menu choice answered, and the robot
// list that no screen opens, and how it lets go of its robots.
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "ChatMessageExt.h"
#include "ChatMessagingFixture.h"
#include "EMChatViewBaseCell.h"
#include "ImChatService.h"
#include "NavigationController.h"
#include "RobotChatViewController.h"
#include "RobotListViewController.h"
#include "RobotManager.h"
#include "Screen.h"
#include "ImHub.h"
#include "Screenshots.h"
#include "Window.h"

class RobotChatTest : public ChatMessagingSuite {
 protected:
  static inline const QString kRobot = QStringLiteral("robot_xiaocheng");
  void SetUp() override {
    ChatMessagingSuite::SetUp();
    RobotManager::sharedInstance().reset();
    RobotManager::sharedInstance().setChatService(&zhang->chatService());
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
  }
  void TearDown() override {
    window.reset();
    // Objects given to deleteLater are freed now, while the service and the suite behind them
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The service belongs to the suite's client, so the shared manager drops its pointer before
    // the base class ends that suite.
    RobotManager::sharedInstance().setChatService(nullptr);
    RobotManager::sharedInstance().reset();
    ChatMessagingSuite::TearDown();
  }
  // The view is loaded by the time this returns, whether or not showing the window did it, so a
  // test can send at once.
  RobotChatViewController *openRobotChat() {
    auto *chat = RobotChatViewController::initWithChatter(kRobot, 0);
    chat->setTitle(QStringLiteral("诚信小助手"));
    nav = new ui::NavigationController(chat);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    chat->loadViewIfNeeded();
    return chat;
  }
  // The QFile closes as it goes out of scope on return, which flushes the bytes before the caller
  // opens the path.
  QString file(const char *name, const QByteArray &bytes) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Takes the log's size from before the send and looks only at later entries: with after = 2,
  // entries 0 and 1 are skipped. If several robot messages came in the same round, the last one
  // wins. On a timeout the expectation fails and the result is null, so callers assert on it.
  ImMessagePtr robotAnswer(qsizetype after) {
    ImMessagePtr got;
    EXPECT_TRUE(waitFor([&] {
      for (qsizetype i = after; i < zhangLog->received.size(); ++i)
        if (zhangLog->received[i]->sender() == kRobot) got = zhangLog->received[i];
      return got != nullptr;
    }));
    return got;
  }

  QTemporaryDir dir;
  std::unique_ptr<ui::Window> window;
  ui::NavigationController *nav = nullptr;
};

TEST_F(RobotChatTest, EverySendCarriesTheRobotMarkerAsABooleanAndNothingElse) {
  RobotChatViewController *chat = openRobotChat();
  ImVoiceContent voice;
  // The six bytes of the AMR file header and 32 more, 38 in all.
  voice.localPath = file("v.amr", QByteArray("#!AMR\n") + QByteArray(32, '\x3c'));
  voice.displayName = QStringLiteral("audio");
  voice.duration = 2;
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(Qt::red);
  // Braced initialisers run from left to right, so all six messages are sent, in this order,
  // before the first check.
  const struct {
    const char *name;
    ImMessagePtr sent;
  } sends[] = {
      {"text", chat->sendTextMessage(QStringLiteral("你好"))},
      {"menu choice", chat->sendTextMessage(QStringLiteral("积分规则"))},
      {"image", chat->sendImageMessage(picture)},
      {"voice", chat->sendAudioMessage(voice)},
      {"video", chat->sendVideoMessage(ImVideoContent::fromPath(file("v.mp4", QByteArray(64, '\0')), "video.mp4", 1))},
      {"location", chat->sendLocationMessage(39.9, 116.4, QStringLiteral("北京"))},
  };
  for (const auto &s : sends) {
    SCOPED_TRACE(s.name);
    ASSERT_NE(s.sent, nullptr);
    const QVariantMap ext = s.sent->customFields();
    // Comparing the whole key list makes an extra field fail as well as a missing marker.
    EXPECT_EQ(ext.keys(), QStringList{ChatMessageExt::kRobotMessage});
    // The type is checked apart from the value, because toBool() would also turn a number 1 or the
    // string "true" into true.
    EXPECT_EQ(ext.value(ChatMessageExt::kRobotMessage).typeId(), QMetaType::Bool);
    EXPECT_TRUE(ext.value(ChatMessageExt::kRobotMessage).toBool());
    EXPECT_EQ(s.sent->receiver(), kRobot);
    EXPECT_EQ(s.sent->chatType(), ImChatType::Chat);
  }
  // Each joined the table, each in the robot cell; time rows keep theirs.
  chat->waitForMessageQueue();
  QCoreApplication::processEvents();
  QSet<QString> mine;
  const QList<ChatRow> rows = chat->dataSource();
  for (int i = 0; i < rows.size(); ++i) {
    // The controller is asked directly for each row's cell, so rows scrolled out of sight are
    // checked too.
    ui::TableViewCell *cell = chat->cellForRowAtIndexPath(chat->tableView(), ui::IndexPath::indexPathForRow(i, 0));
    if (rows[i].isTime()) {
      EXPECT_NE(qobject_cast<EMChatTimeCell *>(cell), nullptr);
    } else {
      if (rows[i].model->isSender) mine.insert(rows[i].model->messageId());  // the robot's answers may be in already
      EXPECT_NE(qobject_cast<EMRotbotChatViewCell *>(cell), nullptr) << i;
    }
  }
  QSet<QString> sent;
  for (const auto &s : sends) sent.insert(s.sent->msgId());
  // Compared as sets, so row order does not matter: a sent message without a row fails, and so
  // does a row of ours that was not sent here.
  EXPECT_EQ(mine, sent);
}

TEST_F(RobotChatTest, AChoiceReachesTheRobotAndItsAnswerArrives) {
  RobotChatViewController *chat = openRobotChat();
  // Read before the send, so even an answer that comes at once lies past this index.
  qsizetype before = zhangLog->received.size();
  chat->sendTextMessage(QStringLiteral("你好"));
  ImMessagePtr menu = robotAnswer(before);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(RobotManager::sharedInstance().isRobotMenuMessage(*menu));
  EXPECT_EQ(RobotManager::sharedInstance().getRobotMenuMessageDigest(*menu), QStringLiteral("您好，请选择您要了解的内容"));

  // Read again, or the menu received above would be taken for the answer to the choice.
  before = zhangLog->received.size();
  const ImMessagePtr choice = chat->sendTextMessage(QStringLiteral("实名认证"));
  ImMessagePtr answer = robotAnswer(before);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(choice->sendPhase(), ImSendState::Delivered);
  EXPECT_EQ(answer->firstBody().text, QStringLiteral("在“我的”页面提交身份证信息即可完成实名认证。"));
  chat->waitForMessageQueue();
  // Events run during these 100 ms and may queue more work for the table; the second wait covers
  // that before the picture is taken.
  QTest::qWait(100);
  chat->waitForMessageQueue();
  QCoreApplication::processEvents();
  Screenshots::keep(window->grab().toImage(), QStringLiteral("robot-chat-offscreen.png"));
}

// The stand-in program greets: each member's first sign-in brings the robot's
// menu, so his list has the robot's conversation; so does every other copy
// he signs in on (a chat store of its own), with the same message, while a
// copy that has it gets nothing new.
TEST_F(RobotChatTest, TheRobotGreetsEveryMemberOnceOnEveryCopyHeSignsInOn) {
  // Switched on before Wang's first sign-in, since the greeting is tied to it.
  standin->hub().setRobotGreetings(true);
  // The greeting may come with the offline messages or as a live one, so both lists are searched
  // together.
  const auto fromRobot = [](const ImEventLog *log) {
    ImMessageList out;
    for (const ImMessagePtr &m : log->offline + log->received)
      if (m->sender() == kRobot) out << m;
    return out;
  };
  ImEventLog *first = nullptr;
  ImClient &firstCopy = signedIn(imseed::kWang, &first);
  // Counting before the offline messages are all in could miss the greeting.
  ASSERT_TRUE(waitFor([&] { return first->events.contains("offline:done"); }));
  const ImMessageList greeting = fromRobot(first);
  ASSERT_EQ(greeting.size(), 1);
  EXPECT_TRUE(RobotManager::sharedInstance().isRobotMenuMessage(*greeting.first()));
  EXPECT_EQ(greeting.first()->firstBody().text, QStringLiteral("您好，请选择您要了解的内容"));
  EXPECT_EQ(greeting.first()->chatPeer(), kRobot);

  ImEventLog *second = nullptr;
  ImClient &secondCopy = signedIn(imseed::kWang, &second);
  ASSERT_TRUE(waitFor([&] { return second->events.contains("offline:done"); }));
  const ImMessageList again = fromRobot(second);
  ASSERT_EQ(again.size(), 1);
  // The same id and time show one message delivered to both copies, not a second greeting with
  // equal text.
  EXPECT_EQ(again.first()->msgId(), greeting.first()->msgId());
  EXPECT_EQ(again.first()->timeMs(), greeting.first()->timeMs());
  ImConversationPtr robotChat;
  for (const ImConversationPtr &c : secondCopy.chatService().conversationList())
    if (c->peer() == kRobot) robotChat = c;
  ASSERT_NE(robotChat, nullptr);
  EXPECT_EQ(robotChat->unreadTotal(), 1);

  // The first copy, put out by the second, signs in again: the greeting it has comes to nothing.
  ASSERT_TRUE(waitFor([&] { return !firstCopy.chatService().isLoggedIn(); }));
  // Only the events are cleared, as the old "offline:done" would end the wait below at once. The
  // message lists stay, so a greeting delivered again would make the count 2 instead of 1.
  first->events.clear();
  signIn(firstCopy, imseed::kWang.cruID);
  ASSERT_TRUE(waitFor([&] { return first->events.contains("offline:done"); }));
  EXPECT_EQ(fromRobot(first).size(), 1);
  standin->hub().setRobotGreetings(false);
}

TEST_F(RobotChatTest, TheRobotListShowsTheFetchedRobotsAndOpensTheirChat) {
  auto *robots = new RobotListViewController;
  nav = new ui::NavigationController(robots);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  robots->loadViewIfNeeded();
  EXPECT_EQ(robots->title(), QStringLiteral("机器人列表"));
  // The rows come from a fetch, so they are not there yet when the view has loaded.
  ASSERT_TRUE(waitFor([&] { return robots->dataSource().size() == 1; }));
  EXPECT_TRUE(RobotManager::sharedInstance().isRobotWithUsername(kRobot)) << "the manager has them too";
  ui::TableViewCell *row = robots->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->textLabel()->text(), QStringLiteral("诚信小助手"));
  EXPECT_EQ(robots->tableView()->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0)).height(), 50);
  QCoreApplication::processEvents();
  Screenshots::keep(window->grab().toImage(), QStringLiteral("robot-list.png"));

  // With no nickname the row title falls back to the account.
  ImRobot unnamed;
  unnamed.account = QStringLiteral("robot_x");
  EXPECT_EQ(RobotListViewController::rowTitle(unnamed), QStringLiteral("robot_x"));

  robots->didSelectRowAtIndexPath(robots->tableView(), ui::IndexPath::indexPathForRow(0, 0));
  // The cast gives null for a screen of another class, so the assertion below checks the type as
  // well.
  auto *chat = qobject_cast<RobotChatViewController *>(nav->topViewController());
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->chatter(), kRobot);
  EXPECT_EQ(chat->title(), QStringLiteral("诚信小助手"));
}

// A closed robot list lets go of its robots on its own queue, never from the
// screen: the screen is gone before the job runs, also when the queue is busy,
// and a fetch answered after the screen went finds nothing to fill.
TEST_F(RobotChatTest, AClosedListIsEmptiedOnItsQueueAfterTheScreenIsGone) {
  const struct {
    const char *name;
    bool waitForRows;
  } cases[] = {{"closed with its robots", true}, {"closed while its fetch runs", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto *robots = new RobotListViewController;
    // No window or navigation controller holds this screen, so the delete below is what ends it.
    robots->loadViewIfNeeded();
    ImRobotList kept;
    if (c.waitForRows) {
      ASSERT_TRUE(waitFor([&] { return robots->dataSource().size() == 1; }));
      kept = robots->dataSource();
      // A QList shares its data until it is changed, and isDetached() is false while someone else
      // holds the same data. The test uses this to see who still has the robots.
      ASSERT_FALSE(kept.isDetached()) << "shared with the screen";
    }
    // The queue is busy while the screen goes.
    QSemaphore gate;
    std::atomic<bool> busy{false};
    // The semaphore starts at 0, so this job blocks its queue until gate.release(). It uses locals
    // by reference, which is why the queue is drained before the loop body ends.
    RobotListViewController::releaseQueue().async([&] {
      busy = true;
      gate.acquire();
    });
    // The blocking job was queued first, so whatever the destructor queues has to wait behind it.
    delete robots;
    ASSERT_TRUE(waitFor([&] { return busy.load(); }));
    if (c.waitForRows) EXPECT_FALSE(kept.isDetached()) << "held by the queue, not freed on the main thread";
    gate.release();
    // Once the queue is empty its share of the list is gone and kept should be the only holder.
    RobotListViewController::releaseQueue().drain();
    if (c.waitForRows) {
      EXPECT_TRUE(kept.isDetached()) << "nobody else holds the list";
      ASSERT_EQ(kept.size(), 1);
      EXPECT_EQ(kept.first().nickname, QStringLiteral("诚信小助手")) << "our copy untouched";
    }
    // A fetch of our own answers after the screen's: its reply found the screen gone.
    bool answered = false;
    zhang->chatService().fetchRobotsAsync([&](const ImRobotList &, const ImError &) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }));
    // Runs whatever the replies posted to the main thread, so a late fill of the deleted screen
    // would show up here.
    QCoreApplication::processEvents();
  }
}
