// A message frame the messaging host held unread while its sender gave up on
// the link: the stand-in program is stopped (SIGSTOP) with two of a member's
// messages in its receive buffer, his app times them out and resets the link,
// he deletes one, the host goes on and he reconnects. The system hands the
// host what it holds before it reports the reset, so the host reads both
// frames from a link nobody can answer on; it must act on neither, and the
// app sends again, under its id, the one the member kept.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <string>
#include <unistd.h>
#include <memory>
#include <optional>
#include <vector>

#include "BuildConfig.h"
#include "Clock.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImChatTexts.h"
#include "ImClient.h"
#include "ImConversation.h"
#include "ImSeedSession.h"
#include "HostSocketEnds.h"
#include "StandinProgram.h"
#include "UnderWay.h"

namespace {

const QString kDeadLinkPassword = QString::fromUtf8(BuildConfig::kImPassword);

struct DeadLinkLog : ImChatListener {
  QStringList events;
  std::vector<QString> received;  // ids, as told
  bool has(const QString &e) const { return events.contains(e); }
  void onReconnecting() override { events << "reconnecting"; }
  void onReconnected() override { events << "reconnected"; }
  void onMessageSent(const ImMessagePtr &m, const ImError &e) override {
    events << "sent:" + m->msgId() + (e.isError() ? QStringLiteral(":failed") : QString());
  }
  void onMessageReceived(const ImMessagePtr &m) override { received.push_back(m->msgId()); }
  void onOfflineMessagesDone() override { events << "offlineDone"; }
  void onOfflineMessagesReceived(const ImMessageList &l) override {
    for (const ImMessagePtr &m : l) received.push_back(m->msgId());
  }
  int timesReceived(const QString &id) const { return int(std::count(received.begin(), received.end(), id)); }
};

class ImHubDeadLink : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    ASSERT_TRUE(host.start(data.filePath("state"), data.filePath("standin.log"))) << "the stand-in did not start";
  }
  void TearDown() override {
    ::kill(pid_t(host.pid()), SIGCONT);
    zhang.reset();
    li.reset();
    Clock::install(nullptr);
  }
  std::unique_ptr<ImClient> client(const QString &device, const imseed::Member &m, ImChatListener *log) {
    auto c = std::make_unique<ImClient>(device);
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(host.httpPort(), m));
    c->chatService().attachListener(log);
    auto outcome = std::make_shared<std::optional<ImError>>();
    c->chatService().signIn(QString::fromLatin1(m.cruID), kDeadLinkPassword,
                            [outcome](const QVariantMap &, const ImError &e) { *outcome = e; });
    EXPECT_TRUE(wait([&] { return outcome->has_value(); })) << m.cruID << "'s sign-in";
    EXPECT_FALSE(outcome->value_or(ImError::make(ImError::Timeout)).isError()) << m.cruID << "'s sign-in";
    return c;
  }
  [[nodiscard]] static bool wait(const std::function<bool()> &pred) { return QTest::qWaitFor(pred, 30000); }

  QTemporaryDir data;
  StandinProgram host;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ImClient> zhang, li;
  DeadLinkLog zhangLog, liLog;
};

TEST_F(ImHubDeadLink, AMessageReadFromALinkItsSenderResetIsDroppedAndOnlyTheKeptOneComesAgain) {
  const QString me = QString::fromLatin1(imseed::kZhang.cruID), peer = QString::fromLatin1(imseed::kLi.cruID);
  li = client(QStringLiteral("deadLinkPeer"), imseed::kLi, &liLog);
  zhang = client(QStringLiteral("deadLinkSender"), imseed::kZhang, &zhangLog);
  ASSERT_FALSE(HasFailure());
  // Each sign-in's queue (the robots' greetings) is confirmed after it: both
  // copies' confirmations answered, the host has read all they sent, and
  // nothing more comes from them before the texts.
  ASSERT_TRUE(wait([&] {
    return liLog.has("offlineDone") && zhangLog.has("offlineDone") && UnderWay::total() == 0;
  })) << "the sign-ins' queues confirmed; under way: " << UnderWay::describe().toStdString();
  const pid_t pid = pid_t(host.pid());
  ASSERT_EQ(::kill(pid, SIGSTOP), 0);
  ASSERT_TRUE(wait([&] { return hostends::processState(pid) == 'T'; })) << "the host stopped";
  ASSERT_EQ(hostends::unreadOn(host.wsPort()), 0) << "the host stopped with frames unread";

  // Both frames reach the host's receive buffer, one after the other, on
  // the sender's link alone.
  const ImMessagePtr kept = imtexts::send(*zhang, peer, QStringLiteral("这条留着"));
  ASSERT_TRUE(wait([&] { return hostends::unreadOn(host.wsPort()) > 0; })) << "the first frame held by the host";
  std::vector<hostends::HostEnd> holding;
  for (const hostends::HostEnd &e : hostends::hostEndsOn(host.wsPort()))
    if (e.unread > 0) holding.push_back(e);
  ASSERT_EQ(holding.size(), 1u) << "frames held on other links than the sender's";
  const unsigned long senderLink = holding.front().inode;
  const ImMessagePtr deleted = imtexts::send(*zhang, peer, QStringLiteral("这条删掉"));
  ASSERT_TRUE(wait([&] { return hostends::unreadOn(host.wsPort()) > holding.front().unread; }))
      << "the second frame held by the host";

  // Unanswered, both read failed ("!") and the app resets the link.
  clock->advance(15);
  ASSERT_TRUE(wait([&] {
    return zhangLog.has("sent:" + kept->msgId() + ":failed") && zhangLog.has("sent:" + deleted->msgId() + ":failed") &&
           zhangLog.has("reconnecting");
  })) << "both failed and the link dropped";
  // The reset reached the host's end: it is no longer an established connection.
  ASSERT_TRUE(wait([&] {
    for (const hostends::HostEnd &e : hostends::hostEndsOn(host.wsPort()))
      if (e.inode == senderLink) return false;
    return true;
  })) << "the host's end reset";
  ImConversationPtr chat = zhang->chatService().openConversation(peer, ImChatType::Chat);
  ASSERT_NE(chat, nullptr);
  ASSERT_TRUE(chat->deleteMessage(deleted->msgId()));

  // The host goes on and reads what it held until it lets go of that link.
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_TRUE(wait([&] { return !hostends::holdsSocket(pid, senderLink); })) << "the host let go of the dead link";

  // The next link sends again what the member kept, and then a new text.
  clock->advance(ImChatService::kFirstRetrySeconds);
  ASSERT_TRUE(wait([&] { return zhangLog.has("reconnected"); })) << "the next link";
  ASSERT_TRUE(wait([&] { return kept->sendPhase() == ImSendState::Delivered; })) << "the kept one sent again";
  const ImMessagePtr next = imtexts::send(*zhang, peer, QStringLiteral("在吗"));
  // Told after it is stored, and after what came before it.
  ASSERT_TRUE(wait([&] { return liLog.timesReceived(next->msgId()) > 0; })) << "the new text told to the peer";

  EXPECT_EQ(imtexts::stored(*li, me), QStringList({QStringLiteral("这条留着"), QStringLiteral("在吗")}));
  EXPECT_EQ(liLog.timesReceived(kept->msgId()), 1);
  EXPECT_EQ(liLog.timesReceived(deleted->msgId()), 0);
  EXPECT_EQ(deleted->sendPhase(), ImSendState::Failed);
}

}  // namespace
