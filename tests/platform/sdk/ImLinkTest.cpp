// The messaging link when the network fails: a first sign-in whose host cannot
// be reached keeps trying, and a message whose frame went unanswered gets the
// send state of its delivery. The client reaches the host through a relay
// that refuses, stalls or cuts the link on the test's word.
#include "BuildConfig.h"
#include "Clock.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "ImTransport.h"
#include "Standin.h"
#include "TcpRelay.h"
#include <QCoreApplication>
#include <QTemporaryDir>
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
  void onMessageSent(const ImMessagePtr &m, const ImError &e) override {
    events << "sent:" + m->msgId() + (e.isError() ? QStringLiteral(":failed") : QString());
  }
};

class ImLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int cases = 0;
    caseNumber = ++cases;
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    host = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(host->start());
    relay = std::make_unique<TcpRelay>(host->wsPort());
    ASSERT_NE(relay->port(), 0);
  }
  void TearDown() override {
    zhang.reset();
    li.reset();
    relay.reset();
    host.reset();
    Clock::install(nullptr);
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
    ImError result;
    bool done = false;
    auto completion = [&](const QVariantMap &, const ImError &e) {
      result = e;
      done = true;
    };
    if (keepTrying) c.chatService().signInKeepingTrying(account, password, completion);
    else c.chatService().signIn(account, password, completion);
    EXPECT_TRUE(wait([&] { return done; }));
    return result;
  }
  static bool wait(const std::function<bool()> &pred) { return QTest::qWaitFor(pred, 5000); }
  static ImMessagePtr send(ImClient &from, const QString &to, const QString &text) {
    ImMessagePtr m = ImMessage::create(to, {ImMessageBody::createWith(ImTextContent::create(text))});
    from.chatService().sendMessageAsync(m);
    return m;
  }
  // The texts a client's store keeps of its chat with a peer, oldest first.
  static QStringList storedTexts(ImClient &c, const QString &peer) {
    QStringList texts;
    if (ImConversationPtr chat = c.chatService().openConversation(peer, ImChatType::Chat))
      for (const ImMessagePtr &m : chat->fetchStoredMessages()) texts << m->firstBody().text;
    return texts;
  }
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

  int caseNumber = 0;
  QTemporaryDir dir;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> host;
  std::unique_ptr<TcpRelay> relay;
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
// reached is tried again.
struct FirstSignInCase {
  const char *name;
  QString account;
  QString password;
  bool hostAnswers;
  ImError::Code expected;
  ImChatService::State state;
};

class ImFirstSignInTest : public ImLinkTest, public ::testing::WithParamInterface<FirstSignInCase> {};

TEST_P(ImFirstSignInTest, OnlyAnUnreachableHostIsTriedAgain) {
  const FirstSignInCase &c = GetParam();
  if (c.hostAnswers) ASSERT_TRUE(relay->open());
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
        FirstSignInCase{"wrongPassword", "100231", "not-the-password", true, ImError::WrongPassword,
                        ImChatService::State::LoggedOut},
        FirstSignInCase{"someoneElsesAccount", "1002417", kPassword, true, ImError::Unauthorized,
                        ImChatService::State::LoggedOut}),
    [](const auto &info) { return std::string(info.param.name); });

// The network stops carrying while a message goes out; the request times out
// (the red mark), then the link carries again: the host's late answer marks
// the message delivered, in the store too.
TEST_F(ImLinkTest, ALateAnswerMarksTheMessageDelivered) {
  ASSERT_NO_FATAL_FAILURE(signInBoth());

  relay->setStall(TcpRelay::Stall::BothWays);
  const ImMessagePtr m = send(*zhang, imseed::kLi.cruID, QStringLiteral("路上堵车"));
  ASSERT_EQ(m->sendPhase(), ImSendState::Sending);
  clock->advance(15);  // the transport's time-out
  ASSERT_TRUE(wait([&] { return zhangLog.has("sent:" + m->msgId() + ":failed"); }));
  EXPECT_EQ(m->sendPhase(), ImSendState::Failed);
  EXPECT_TRUE(storedTexts(*li, imseed::kZhang.cruID).isEmpty());

  relay->setStall(TcpRelay::Stall::None);
  ASSERT_TRUE(wait([&] { return storedTexts(*li, imseed::kZhang.cruID) == QStringList{"路上堵车"}; }));
  ASSERT_TRUE(wait([&] { return zhangLog.has("sent:" + m->msgId()); }));
  EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  const ImMessagePtr kept = stored(*zhang, imseed::kLi.cruID, m->msgId());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->sendPhase(), ImSendState::Delivered);
}

// The link is cut while a message's frame is unanswered: the frame goes again
// under its id on the next link, and the receiver has it once, whether the
// host had it already or not.
class ImUnansweredTest : public ImLinkTest, public ::testing::WithParamInterface<TcpRelay::Stall> {};

TEST_P(ImUnansweredTest, TheFrameGoesAgainOnTheNextLink) {
  ASSERT_NO_FATAL_FAILURE(signInBoth());

  relay->setStall(GetParam());
  const ImMessagePtr m = send(*zhang, imseed::kLi.cruID, QStringLiteral("到了吗"));
  const bool hostHasIt = GetParam() == TcpRelay::Stall::ToClient;
  // The frame is out: with the host, or held on its way there.
  if (hostHasIt) ASSERT_TRUE(wait([&] { return storedTexts(*li, imseed::kZhang.cruID).size() == 1; }));
  else ASSERT_TRUE(wait([&] { return relay->heldTowardsHost() > 0; }));
  relay->cutLinks();
  ASSERT_TRUE(wait([&] { return zhangLog.has("sent:" + m->msgId() + ":failed") && zhangLog.has("reconnecting"); }));
  EXPECT_EQ(m->sendPhase(), ImSendState::Failed);

  relay->setStall(TcpRelay::Stall::None);
  clock->advance(ImChatService::kFirstRetrySeconds);
  ASSERT_TRUE(wait([&] { return zhangLog.has("reconnected"); }));
  ASSERT_TRUE(wait([&] { return zhangLog.has("sent:" + m->msgId()); }));
  EXPECT_EQ(m->sendPhase(), ImSendState::Delivered);
  const ImMessagePtr kept = stored(*zhang, imseed::kLi.cruID, m->msgId());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->sendPhase(), ImSendState::Delivered);
  ASSERT_TRUE(wait([&] { return storedTexts(*li, imseed::kZhang.cruID).size() == 1; }));
  QTest::qWait(100);
  EXPECT_EQ(storedTexts(*li, imseed::kZhang.cruID), QStringList{"到了吗"});
}

INSTANTIATE_TEST_SUITE_P(Cases, ImUnansweredTest,
                         ::testing::Values(TcpRelay::Stall::BothWays, TcpRelay::Stall::ToClient),
                         [](const auto &info) {
                           return std::string(info.param == TcpRelay::Stall::BothWays ? "hostNeverHadIt"
                                                                                      : "hostHadIt");
                         });

}  // namespace
