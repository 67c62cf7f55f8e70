// The messaging link when the network fails: a first sign-in whose host cannot
// be reached keeps trying, a message whose frame went unanswered gets the
// send state of its delivery (unless the member deleted it), the wait before
// a retry grows while links keep dropping, and a copy that never connected
// still gets the robot's greeting. The client reaches the host through a
// relay that refuses, stalls or cuts the link on the test's word.
#include "BuildConfig.h"
#include "Clock.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImChatTexts.h"
#include "ImClient.h"
#include "ImHub.h"
#include "ImRawPeer.h"
#include "ImRelayedHost.h"
#include "ImSeedSession.h"
#include "ImTransport.h"
#include "Standin.h"
#include "TcpRelay.h"
#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kPassword = QString::fromUtf8(BuildConfig::kImPassword);

struct LinkLog : ImChatListener {
  QStringList events;
  bool has(const QString &e) const { return events.contains(e); }
  void onLoginCompleted(const QVariantMap &, const ImError &e) override {
    events << (e.isError() ? "login:" + e.description() : QStringLiteral("login:ok"));
  }
  void onReconnecting() override { events << "reconnecting"; }
  void onReconnected() override { events << "reconnected"; }
  void onAccountRemoved() override { events << "removed"; }
  void onOfflineMessagesDone() override { events << "offline:done"; }
  void onMessageSent(const ImMessagePtr &m, const ImError &e) override {
    events << "sent:" + m->msgId() + (e.isError() ? QStringLiteral(":failed") : QString());
  }
};

class ImLinkTest : public ImRelayedHost {
 protected:
  void TearDown() override {
    zhang.reset();
    li.reset();
    ImRelayedHost::TearDown();
  }
  // 张伟's client reaches the host through the relay, 李娜's directly. A name
  // of this test case (its saved sign-in and chat stores) is its device.
  std::unique_ptr<ImClient> makeClient(const QString &name, const imseed::Member &m, bool viaRelay) {
    auto c = std::make_unique<ImClient>(name + QString::number(caseNumber));
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(viaRelay ? relay->port() : host->wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(host->httpPort(), m));
    return c;
  }
  static ImError signIn(ImClient &c, const QString &account, bool keepTrying = false,
                        const QString &password = kPassword) {
    // Held by the completion too: one that comes after the wait gave up must
    // not write into a finished call.
    auto outcome = std::make_shared<std::optional<ImError>>();
    auto completion = [outcome](const QVariantMap &, const ImError &e) { *outcome = e; };
    if (keepTrying) c.chatService().signInKeepingTrying(account, password, completion);
    else c.chatService().signIn(account, password, completion);
    EXPECT_TRUE(wait([&] { return outcome->has_value(); })) << "waited for " << account.toStdString()
                                                             << "'s sign-in to be answered";
    return outcome->value_or(ImError::make(ImError::Timeout));
  }
  [[nodiscard]] static bool wait(const std::function<bool()> &pred) { return QTest::qWaitFor(pred, 5000); }
  static ImMessagePtr send(ImClient &from, const QString &to, const QString &text) {
    return imtexts::send(from, to, text);
  }
  static QStringList storedTexts(ImClient &c, const QString &peer) { return imtexts::stored(c, peer); }
  static ImMessagePtr stored(ImClient &c, const QString &peer, const QString &id) {
    if (ImConversationPtr chat = c.chatService().openConversation(peer, ImChatType::Chat))
      for (const ImMessagePtr &m : chat->fetchStoredMessages())
        if (m->msgId() == id) return m;
    return nullptr;
  }

  // 张伟 through the relay (his log listening), 李娜 straight to the host.
  void signInBoth() {
    ASSERT_TRUE(relay->open());
    zhang = makeClient("devA", imseed::kZhang, true);
    li = makeClient("devB", imseed::kLi, false);
    zhang->chatService().attachListener(&zhangLog);
    ASSERT_FALSE(signIn(*zhang, imseed::kZhang.cruID).isError());
    ASSERT_FALSE(signIn(*li, imseed::kLi.cruID).isError());
  }

  std::unique_ptr<ImClient> zhang, li;
  LinkLog zhangLog;
};

// The app starts while the messaging port refuses: the chats the device keeps
// show at once, the link is tried again as a dropped one is, and once the port
// answers what was sent meanwhile arrives.
TEST_F(ImLinkTest, AutomaticSignInKeepsTryingUntilTheHostAnswers) {
  ASSERT_TRUE(relay->open());
  zhang = makeClient("devA", imseed::kZhang, true);
  li = makeClient("devB", imseed::kLi, false);
  ASSERT_FALSE(signIn(*zhang, imseed::kZhang.cruID).isError());
  ASSERT_FALSE(signIn(*li, imseed::kLi.cruID).isError());
  zhang->chatService().setAutoLoginEnabled(true);
  send(*li, imseed::kZhang.cruID, QStringLiteral("早上好"));
  ASSERT_TRUE(wait([&] { return storedTexts(*zhang, imseed::kLi.cruID) == QStringList{"早上好"}; }));
  zhang->appWillTerminate();
  zhang.reset();

  relay->refuse();
  zhang = makeClient("devA", imseed::kZhang, true);
  ImChatService &chat = zhang->chatService();
  chat.attachListener(&zhangLog);
  zhang->appDidFinishLaunching({});
  ASSERT_TRUE(wait([&] { return zhangLog.has("reconnecting") && chat.isReconnectScheduled(); }));
  EXPECT_EQ(chat.state(), ImChatService::State::Reconnecting);
  EXPECT_TRUE(chat.isLoggedIn());
  EXPECT_TRUE(chat.autoLoginEnabled());
  EXPECT_EQ(storedTexts(*zhang, imseed::kLi.cruID), QStringList{"早上好"}) << "the kept chat shows while connecting";

  // Still refused at the first retry: tried again later.
  clock->advance(ImChatService::kFirstRetrySeconds);
  ASSERT_TRUE(wait([&] { return chat.isReconnectScheduled(); }));
  EXPECT_EQ(chat.state(), ImChatService::State::Reconnecting);

  ImMessageList meanwhile;
  for (const QString &t : {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三")})
    meanwhile << send(*li, imseed::kZhang.cruID, t);
  ASSERT_TRUE(wait([&] {
    return std::all_of(meanwhile.begin(), meanwhile.end(),
                       [](const ImMessagePtr &m) { return m->sendPhase() == ImSendState::Delivered; });
  }));
  ASSERT_TRUE(relay->open());
  clock->advance(ImChatService::kFirstRetrySeconds * 2);
  ASSERT_TRUE(wait([&] { return zhangLog.has("reconnected"); }));
  EXPECT_EQ(chat.state(), ImChatService::State::LoggedIn);
  EXPECT_TRUE(host->hub().isOnline(imseed::kZhang.cruID));
  EXPECT_TRUE(wait([&] { return storedTexts(*zhang, imseed::kLi.cruID).size() == 4; }));
  EXPECT_EQ(storedTexts(*zhang, imseed::kLi.cruID), (QStringList{"早上好", "一", "二", "三"}));
  EXPECT_FALSE(zhangLog.has("login:ok")) << zhangLog.events.join(' ').toStdString();
}

// The host's refusal of a first sign-in is final; only a host that cannot be
// reached, or one that holds all the links it can ("hostBusy"), is tried again.
struct FirstSignInCase {
  const char *name;
  QString account;
  QString password;
  bool hostAnswers;
  ImError::Code expected;
  ImChatService::State state;
  // The port's one place held by 李娜's signed-in link.
  bool portFull = false;
};

class ImFirstSignInTest : public ImLinkTest, public ::testing::WithParamInterface<FirstSignInCase> {};

TEST_P(ImFirstSignInTest, OnlyAnUnreachableHostIsTriedAgain) {
  const FirstSignInCase &c = GetParam();
  if (c.hostAnswers) ASSERT_TRUE(relay->open());
  std::unique_ptr<RawPeer> holder;
  if (c.portFull) {
    ImHubGate::Bounds one;
    one.total = 1;
    one.perBlock = 1;
    host->hub().setConnectionBounds(one);
    holder = std::make_unique<RawPeer>(host->wsPort());
    ASSERT_TRUE(holder->login(imseed::kLi.cruID, kPassword, imseed::apiToken(host->httpPort(), imseed::kLi))
                    .value("ok")
                    .toBool());
  }
  zhang = makeClient("devA", imseed::kZhang, true);
  zhang->chatService().attachListener(&zhangLog);
  EXPECT_EQ(signIn(*zhang, c.account, true, c.password).code(), c.expected);
  ImChatService &chat = zhang->chatService();
  EXPECT_EQ(chat.state(), c.state);
  EXPECT_EQ(chat.isReconnectScheduled(), c.state == ImChatService::State::Reconnecting);
  // Its chat store is open only while the session is kept.
  EXPECT_EQ(chat.openConversation(imseed::kLi.cruID, ImChatType::Chat) != nullptr, c.expected == ImError::None);
  clock->advance(ImChatService::kLastRetrySeconds);
  QCoreApplication::processEvents();
  EXPECT_EQ(chat.state(), c.state);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImFirstSignInTest,
    ::testing::Values(
        FirstSignInCase{"connects", "100231", kPassword, true, ImError::None, ImChatService::State::LoggedIn},
        FirstSignInCase{"unreachable", "100231", kPassword, false, ImError::None, ImChatService::State::Reconnecting},
        FirstSignInCase{"hostBusy", "100231", kPassword, true, ImError::None, ImChatService::State::Reconnecting, true},
        FirstSignInCase{"wrongPassword", "100231", "not-the-password", true, ImError::WrongPassword,
                        ImChatService::State::LoggedOut},
        FirstSignInCase{"someoneElsesAccount", "1002417", kPassword, true, ImError::Unauthorized,
                        ImChatService::State::LoggedOut}),
    [](const auto &info) { return std::string(info.param.name); });

// How a message's frame goes unanswered: the link is cut, or the network
// stops carrying (the relay holds the bytes) until the request times out
// (the red mark). A link that timed out a message is dropped at once with
// what it holds, as a cut one is.
enum class Unanswered { Cut, TimedOut };

class ImUnansweredTest : public ImLinkTest {
 protected:
  // Sends a text while the relay stalls and waits for its failed outcome.
  ImMessagePtr sendUnanswered(const QString &text, TcpRelay::Stall stall, Unanswered how) {
    relay->setStall(stall);
    const ImMessagePtr m = send(*zhang, imseed::kLi.cruID, text);
    // The frame is out: with the host, or held on its way there.
    if (stall == TcpRelay::Stall::ToClient)
      EXPECT_TRUE(wait([&] { return storedTexts(*li, imseed::kZhang.cruID).size() == 1; })) << "the host's copy";
    else EXPECT_TRUE(wait([&] { return relay->heldTowardsHost() > 0; })) << "the frame held by the relay";
    EXPECT_EQ(m->sendPhase(), ImSendState::Sending);
    if (how == Unanswered::Cut) relay->cutLinks();
    else clock->advance(15);  // the transport's time-out
    EXPECT_TRUE(wait([&] { return zhangLog.has("sent:" + m->msgId() + ":failed") && zhangLog.has("reconnecting"); }))
        << "the failed outcome and the link dropped";
    EXPECT_EQ(m->sendPhase(), ImSendState::Failed);
    // What the network held goes with the link.
    EXPECT_TRUE(wait([&] { return relay->linksOpen() == 0; })) << "the link let go of";
    return m;
  }
  // The network carries again; the next link is made after the first wait.
  void carryAgain() {
    relay->setStall(TcpRelay::Stall::None);
    clock->advance(ImChatService::kFirstRetrySeconds);
    ASSERT_TRUE(wait([&] { return zhangLog.has("reconnected"); })) << "the next link";
  }
};

// The frame goes again under its id on the next link, and the receiver has
// it once, whether the host had it already or not.
struct UnansweredCase {
  const char *name;
  TcpRelay::Stall stall;
  Unanswered how;
};

class ImUnansweredAgainTest : public ImUnansweredTest, public ::testing::WithParamInterface<UnansweredCase> {};

TEST_P(ImUnansweredAgainTest, TheFrameGoesAgainOnTheNextLink) {
  ASSERT_NO_FATAL_FAILURE(signInBoth());
  const ImMessagePtr m = sendUnanswered(QStringLiteral("到了吗"), GetParam().stall, GetParam().how);
  ASSERT_NO_FATAL_FAILURE(carryAgain());
  ASSERT_TRUE(wait([&] { return zhangLog.has("sent:" + m->msgId()); }));
  EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  const ImMessagePtr kept = stored(*zhang, imseed::kLi.cruID, m->msgId());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->sendPhase(), ImSendState::Delivered);
  // A message sent after it arrives after it: nothing else came between.
  const ImMessagePtr later = send(*zhang, imseed::kLi.cruID, QStringLiteral("在吗"));
  ASSERT_TRUE(wait([&] { return storedTexts(*li, imseed::kZhang.cruID).contains(QStringLiteral("在吗")); }));
  EXPECT_EQ(storedTexts(*li, imseed::kZhang.cruID), QStringList({QStringLiteral("到了吗"), QStringLiteral("在吗")}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImUnansweredAgainTest,
    ::testing::Values(UnansweredCase{"hostNeverHadItCut", TcpRelay::Stall::BothWays, Unanswered::Cut},
                      UnansweredCase{"hostHadItCut", TcpRelay::Stall::ToClient, Unanswered::Cut},
                      UnansweredCase{"hostNeverHadItTimedOut", TcpRelay::Stall::BothWays, Unanswered::TimedOut},
                      UnansweredCase{"hostHadItTimedOut", TcpRelay::Stall::ToClient, Unanswered::TimedOut}),
    [](const auto &info) { return std::string(info.param.name); });

// The frame of a message went out unanswered (the link cut, or timed out
// while the network held the frame); the member then deletes the message, or
// its conversation (with its history or only from the list): when the
// network carries again it is not sent again, and the peer never gets it. A
// message left alone is sent again.
enum class Deleted { Nothing, TheMessage, TheConversation, TheListEntry };
struct DeletedCase {
  const char *name;
  Deleted what;
  Unanswered how;
};

class ImDeletedUnansweredTest : public ImUnansweredTest, public ::testing::WithParamInterface<DeletedCase> {};

TEST_P(ImDeletedUnansweredTest, OnlyWhatTheMemberKeptGoesAgain) {
  ASSERT_NO_FATAL_FAILURE(signInBoth());
  ImChatService &chat = zhang->chatService();
  const QString peer = QString::fromLatin1(imseed::kLi.cruID), me = QString::fromLatin1(imseed::kZhang.cruID);
  const ImMessagePtr m = sendUnanswered(QStringLiteral("算了不说了"), TcpRelay::Stall::BothWays, GetParam().how);
  ASSERT_FALSE(HasFailure());

  switch (GetParam().what) {
    case Deleted::Nothing: break;
    case Deleted::TheMessage: {
      // As the chat's long-press 删除 does.
      ImConversationPtr c = chat.openConversation(peer, ImChatType::Chat);
      ASSERT_NE(c, nullptr);
      ASSERT_TRUE(c->deleteMessage(m->msgId()));
      break;
    }
    // 消息's "删除消息列表和聊天记录" and "删除消息列表".
    case Deleted::TheConversation: ASSERT_TRUE(chat.removeConversation(peer, true)); break;
    case Deleted::TheListEntry: ASSERT_TRUE(chat.removeConversation(peer, false)); break;
  }

  ASSERT_NO_FATAL_FAILURE(carryAgain());
  // Anything sent again goes ahead of a message sent after the reconnection,
  // and its answer comes first.
  const ImMessagePtr later = send(*zhang, peer, QStringLiteral("在吗"));
  ASSERT_TRUE(wait([&] { return later->sendPhase() == ImSendState::Delivered; }));
  ASSERT_TRUE(wait([&] { return storedTexts(*li, me).contains(QStringLiteral("在吗")); }));
  const bool kept = GetParam().what == Deleted::Nothing;
  EXPECT_EQ(storedTexts(*li, me),
            kept ? QStringList({QStringLiteral("算了不说了"), QStringLiteral("在吗")}) : QStringList{"在吗"});
  EXPECT_EQ(m->sendPhase(), kept ? ImSendState::Delivered : ImSendState::Failed);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImDeletedUnansweredTest,
                         ::testing::Values(DeletedCase{"keptCut", Deleted::Nothing, Unanswered::Cut},
                                           DeletedCase{"messageDeletedCut", Deleted::TheMessage, Unanswered::Cut},
                                           DeletedCase{"conversationDeletedCut", Deleted::TheConversation, Unanswered::Cut},
                                           DeletedCase{"listEntryDeletedCut", Deleted::TheListEntry, Unanswered::Cut},
                                           DeletedCase{"keptTimedOut", Deleted::Nothing, Unanswered::TimedOut},
                                           DeletedCase{"messageDeletedTimedOut", Deleted::TheMessage, Unanswered::TimedOut},
                                           DeletedCase{"conversationDeletedTimedOut", Deleted::TheConversation,
                                                       Unanswered::TimedOut}),
                         [](const auto &info) { return std::string(info.param.name); });

// A picture deleted while it is still being prepared (its upload unanswered
// while the network holds the host's answers) is never sent, and the text
// sent after it goes at once instead of waiting behind it.
TEST_F(ImUnansweredTest, APictureDeletedWhileBeingPreparedIsNotSentNorHoldsUpTheText) {
  ASSERT_NO_FATAL_FAILURE(signInBoth());
  const QString peer = QString::fromLatin1(imseed::kLi.cruID), me = QString::fromLatin1(imseed::kZhang.cruID);
  relay->setStall(TcpRelay::Stall::ToClient);
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(Qt::darkGreen);
  const ImMessagePtr pic =
      ImMessage::create(peer, {ImMessageBody::createWithImage(ImImageContent::fromImage(picture, "image"))});
  zhang->chatService().sendMessageAsync(pic);
  const ImMessagePtr text = send(*zhang, peer, QStringLiteral("图不发了"));
  ImConversationPtr c = zhang->chatService().openConversation(peer, ImChatType::Chat);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->deleteMessage(pic->msgId()));
  ASSERT_TRUE(wait([&] { return storedTexts(*li, me) == QStringList{"图不发了"}; })) << "the text, with the upload held";

  relay->setStall(TcpRelay::Stall::None);
  ASSERT_TRUE(wait([&] { return text->sendPhase() == ImSendState::Delivered; }));
  ASSERT_TRUE(wait([&] { return zhangLog.has("sent:" + pic->msgId() + ":failed"); })) << "the picture's end";
  const ImMessagePtr later = send(*zhang, peer, QStringLiteral("在吗"));
  ASSERT_TRUE(wait([&] { return storedTexts(*li, me).contains(QStringLiteral("在吗")); }));
  EXPECT_EQ(storedTexts(*li, me), QStringList({QStringLiteral("图不发了"), QStringLiteral("在吗")}));
  EXPECT_EQ(stored(*zhang, peer, pic->msgId()), nullptr);
}

// The copy is closed while sends are under way: a text whose frame the host
// took but whose answer the network holds, a picture whose upload is held
// with a text queued behind it, and a picture the member deleted while it was
// being prepared. Nothing is said about a send state left unwritten, and at
// the next start each message the member kept reads sent or failed.
TEST_F(ImUnansweredTest, AfterAClosingWithSendsUnderWayEachKeptMessageIsSentOrFailed) {
  ASSERT_NO_FATAL_FAILURE(signInBoth());
  const QString peer = QString::fromLatin1(imseed::kLi.cruID), me = QString::fromLatin1(imseed::kZhang.cruID);
  relay->setStall(TcpRelay::Stall::ToClient);
  auto picture = [&](Qt::GlobalColor colour) {
    QImage img(32, 24, QImage::Format_RGB32);
    img.fill(colour);
    const ImMessagePtr m =
        ImMessage::create(peer, {ImMessageBody::createWithImage(ImImageContent::fromImage(img, "image"))});
    zhang->chatService().sendMessageAsync(m);
    return m;
  };
  const ImMessagePtr answered = send(*zhang, peer, QStringLiteral("收到请回"));
  ASSERT_TRUE(wait([&] { return storedTexts(*li, me) == QStringList{"收到请回"}; })) << "the host took the text";
  ASSERT_TRUE(wait([&] { return relay->heldTowardsClient() > 0; })) << "its answer held";
  const qint64 answerHeld = relay->heldTowardsClient();
  const ImMessagePtr deleted = picture(Qt::red);
  const ImMessagePtr kept = picture(Qt::darkBlue);
  const ImMessagePtr behind = send(*zhang, peer, QStringLiteral("看图"));
  ImConversationPtr c = zhang->chatService().openConversation(peer, ImChatType::Chat);
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(c->deleteMessage(deleted->msgId()));
  // The pictures are coded one after the other: an upload answered means the
  // first picture's coding is over.
  ASSERT_TRUE(wait([&] { return relay->heldTowardsClient() > answerHeld; })) << "an upload's answer held";

  testing::internal::CaptureStderr();
  zhang->appWillTerminate();  // as the app's quitting does
  zhang.reset();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("send state not stored"), std::string::npos) << said;

  relay->setStall(TcpRelay::Stall::None);
  zhang = makeClient("devA", imseed::kZhang, true);
  ASSERT_FALSE(signIn(*zhang, me).isError());
  EXPECT_EQ(stored(*zhang, peer, deleted->msgId()), nullptr);
  for (const ImMessagePtr &m : {answered, kept, behind}) {
    SCOPED_TRACE(m->firstBody().text.toStdString());
    const ImMessagePtr again = stored(*zhang, peer, m->msgId());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->sendPhase() == ImSendState::Delivered || again->sendPhase() == ImSendState::Failed)
        << int(again->sendPhase());
  }
}

// The host drops the link 0.3 s after each sign-in: each retry waits twice
// as long as the one before, up to the longest wait; only a link that stayed
// up a minute brings the first wait back.
TEST_F(ImLinkTest, TheWaitBeforeARetryStartsAgainOnlyAfterALinkHeld) {
  ASSERT_NO_FATAL_FAILURE(signInBoth());
  ImChatService &chat = zhang->chatService();
  const int linksBefore = relay->linksMade();
  auto dropAndRetryAfter = [&](double seconds) {
    relay->cutLinks();
    ASSERT_TRUE(wait([&] { return chat.isReconnectScheduled(); }));
    // Timers fire inside advance(): a retry due earlier would have started.
    clock->advance(seconds - 0.05);
    ASSERT_TRUE(chat.isReconnectScheduled()) << "retried before " << seconds << " s";
    clock->advance(0.05);
    EXPECT_FALSE(chat.isReconnectScheduled()) << "no retry after " << seconds << " s";
    ASSERT_TRUE(wait([&] { return chat.state() == ImChatService::State::LoggedIn; }));
  };
  const double waits[] = {1, 2, 4, 8, 16, 32, 32};
  for (const double seconds : waits) {
    SCOPED_TRACE(seconds);
    clock->advance(0.3);
    ASSERT_NO_FATAL_FAILURE(dropAndRetryAfter(seconds));
  }
  EXPECT_EQ(relay->linksMade() - linksBefore, int(std::size(waits)));

  clock->advance(ImChatService::kSteadyLinkSeconds);
  ASSERT_NO_FATAL_FAILURE(dropAndRetryAfter(ImChatService::kFirstRetrySeconds));
}

// The robot's greeting reaches every copy of a member once. A copy started
// while the host could not be reached (its chat store made, never connected)
// and closed still gets it at its first sign-in that connects; its next
// sign-in does not ask again, so a robot chat the member deleted stays gone.
TEST_F(ImLinkTest, ACopyThatNeverConnectedGetsTheRobotsGreetingOnce) {
  host->hub().setRobotGreetings(true);
  const QString robot = QStringLiteral("robot_xiaocheng"), me = QString::fromLatin1(imseed::kZhang.cruID);
  auto robotTexts = [&](ImClient &c) {
    QStringList texts;
    for (const ImConversationPtr &conversation : c.chatService().conversationList())
      if (conversation->peer() == robot)
        for (const ImMessagePtr &m : conversation->fetchStoredMessages()) texts << m->firstBody().text;
    return texts;
  };
  {
    // The member's first copy takes the greeting made for him and confirms it.
    auto first = makeClient("devB", imseed::kZhang, false);
    ASSERT_FALSE(signIn(*first, me).isError());
    ASSERT_TRUE(wait([&] { return robotTexts(*first).size() == 1; }));
    bool out = false;
    first->chatService().signOutAsync(false, [&](const ImError &) { out = true; });
    ASSERT_TRUE(wait([&] { return out; }));
  }

  zhang = makeClient("devA", imseed::kZhang, true);
  ASSERT_FALSE(signIn(*zhang, me, true).isError());
  ASSERT_EQ(zhang->chatService().state(), ImChatService::State::Reconnecting) << "the relay refuses";
  zhang->appWillTerminate();
  zhang.reset();

  ASSERT_TRUE(relay->open());
  for (const int start : {2, 3}) {
    SCOPED_TRACE(start);
    zhangLog.events.clear();
    zhang = makeClient("devA", imseed::kZhang, true);
    zhang->chatService().attachListener(&zhangLog);
    ASSERT_FALSE(signIn(*zhang, me, true).isError());
    ASSERT_TRUE(wait([&] { return zhangLog.has("offline:done"); }));
    if (start == 2) {
      EXPECT_EQ(robotTexts(*zhang), QStringList{"您好，请选择您要了解的内容"});
      ASSERT_TRUE(zhang->chatService().removeConversation(robot, true));
    } else {
      EXPECT_EQ(robotTexts(*zhang), QStringList());
    }
    zhang->appWillTerminate();
    zhang.reset();
  }
}

// A group made while the network held its frame: the app gave up on it
// (Timeout) and the host made it once the network carried again. The joined
// groups follow the late answer whoever asked; the caller hears it once more
// only when it kept the operation's id (a page's form), and is never told
// twice otherwise.
TEST_F(ImUnansweredTest, ALateAnswerMovesTheJoinedGroupsAndIsToldAgainOnlyUnderAKeptId) {
  ASSERT_NO_FATAL_FAILURE(signInBoth());
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "a kept id" : "a new id");
    const QString title = kept ? QStringLiteral("留号群") : QStringLiteral("新号群");
    auto joined = [&] {
      int n = 0;
      for (const ImGroup &g : zhang->chatService().joinedGroups()) n += g.title == title;
      return n;
    };
    auto told = std::make_shared<QList<ImError>>();
    relay->setStall(TcpRelay::Stall::BothWays);
    zhang->chatService().makeGroupAsync(
        title, QString(), {QString::fromLatin1(imseed::kLi.cruID)}, QString(), ImGroupSettings{500, 0},
        [told](const ImGroup &, const ImError &e) { *told << e; }, kept ? QStringLiteral("form-1") : QString());
    ASSERT_TRUE(wait([&] { return relay->heldTowardsHost() > 0; })) << "the frame held by the relay";
    clock->advance(15);  // the transport's time-out
    ASSERT_TRUE(wait([&] { return told->size() == 1; })) << "told it failed";
    EXPECT_EQ(told->front().code(), ImError::Timeout);
    EXPECT_EQ(joined(), 0);
    relay->setStall(TcpRelay::Stall::None);
    ASSERT_TRUE(wait([&] { return joined() == 1; })) << "the joined groups follow the late answer";
    // Whatever else the host had for that operation came before this.
    auto trip = std::make_shared<bool>(false);
    zhang->chatService().fetchContactsAsync([trip](const ImContactList &, const ImError &) { *trip = true; });
    ASSERT_TRUE(wait([&] { return *trip; })) << "a round trip after it";
    ASSERT_EQ(told->size(), kept ? 2 : 1);
    if (kept) EXPECT_FALSE(told->back().isError());
  }
}

}  // namespace
