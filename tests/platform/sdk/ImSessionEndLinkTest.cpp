// The messaging client when the API session its link signed in with ends:
// the host closes the link with the session-ended code and the client signs
// in again at once (no wait of the clock), with the session the app holds
// now; and a sign-in refused for a session the app replaced while it was on
// its way goes again with the new one.
#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImRelayedHost.h"
#include "ImSeedSession.h"
#include "Standin.h"
#include "TcpRelay.h"
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

const QString kSessionEndPassword = QString::fromUtf8(BuildConfig::kImPassword);

struct SessionEndLog : ImChatListener {
  QStringList events;
  void onReconnecting() override { events << "reconnecting"; }
  void onReconnected() override { events << "reconnected"; }
  void onAccountRemoved() override { events << "removed"; }
};

class ImSessionEndLinkTest : public ImRelayedHost {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ImRelayedHost::SetUp());
    ASSERT_TRUE(relay->open());
    zhang = std::make_unique<ImClient>(QStringLiteral("sessionEnd") + QString::number(caseNumber));
    zhang->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(relay->port())));
    zhang->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    zhang->chatService().attachListener(&log);
    token = imseed::apiToken(host->httpPort(), imseed::kZhang);
    zhang->chatService().setSessionToken(token);
  }
  void TearDown() override {
    zhang.reset();
    ImRelayedHost::TearDown();
  }
  ImError signIn() {
    auto outcome = std::make_shared<std::optional<ImError>>();
    zhang->chatService().signIn(imseed::kZhang.cruID, kSessionEndPassword,
                                [outcome](const QVariantMap &, const ImError &e) { *outcome = e; });
    EXPECT_TRUE(wait([&] { return outcome->has_value(); })) << "the sign-in was not answered";
    return outcome->value_or(ImError::make(ImError::Timeout));
  }
  // The copy signs in to the API host again, presenting the session it held.
  QString replaceSession() {
    return AccountRoutes::openSession(host->store(), QString::fromLatin1(imseed::kZhang.cruID), token);
  }
  [[nodiscard]] static bool wait(const std::function<bool()> &pred) { return QTest::qWaitFor(pred, 10000); }

  std::unique_ptr<ImClient> zhang;
  SessionEndLog log;
  QString token;
};

// The copy signed in anew: its old session ends at the new one's first use,
// and the link is back at once on the new one, without a word to the member.
TEST_F(ImSessionEndLinkTest, ALinkOfAReplacedSessionComesBackAtOnceOnTheNewOne) {
  ASSERT_FALSE(signIn().isError());
  const QString renewed = replaceSession();
  zhang->chatService().setSessionToken(renewed);
  ASSERT_EQ(AccountRoutes::memberForToken(host->store(), renewed), imseed::kZhang.cruID);  // its first use
  ASSERT_TRUE(wait([&] { return log.events.contains("reconnected"); })) << log.events.join(",").toStdString();
  EXPECT_EQ(zhang->chatService().state(), ImChatService::State::LoggedIn);
  EXPECT_FALSE(log.events.contains("removed"));
  EXPECT_EQ(relay->linksMade(), 2);
}

// A read on its way when the copy's own new session ends the old one's link
// (a page's first request under the new session, right after the launch's
// sign-in): it goes again on the link made at once with the new session and
// is answered there, not failed ("好友列表拉取失败"). Reads: the contacts,
// the groups, a group.
TEST_F(ImSessionEndLinkTest, AReadOnTheLinkOfAReplacedSessionIsAnsweredOnTheNewLink) {
  ASSERT_FALSE(signIn().isError());
  // The host does not read it before the old session's link ends.
  relay->setStall(TcpRelay::Stall::ToHost);
  ImChatService &chat = zhang->chatService();
  std::optional<ImError> contacts, groups, group;
  chat.fetchContactsAsync([&](const ImContactList &, const ImError &e) { contacts = e; });
  chat.fetchMyGroupsAsync([&](const ImGroupList &, const ImError &e) { groups = e; });
  chat.fetchGroupInfoAsync(QStringLiteral("nosuchgroup"), [&](const ImGroup &, const ImError &e) { group = e; });
  ASSERT_TRUE(wait([&] { return relay->heldTowardsHost() > 0; })) << "the reads held on their way";
  const QString renewed = replaceSession();
  chat.setSessionToken(renewed);
  ASSERT_EQ(AccountRoutes::memberForToken(host->store(), renewed), imseed::kZhang.cruID);  // its first use
  ASSERT_TRUE(wait([&] { return log.events.contains("reconnecting"); })) << log.events.join(",").toStdString();
  relay->setStall(TcpRelay::Stall::None);
  ASSERT_TRUE(wait([&] { return contacts && groups && group; })) << "every read answered";
  EXPECT_FALSE(contacts->isError()) << contacts->description().toStdString();
  EXPECT_FALSE(groups->isError()) << groups->description().toStdString();
  // The host's own answer for a group it does not know, not the lost link.
  EXPECT_NE(group->code(), ImError::ConnectionLost) << group->description().toStdString();
  EXPECT_TRUE(log.events.contains("reconnected"));
  EXPECT_EQ(relay->linksMade(), 2);
}

// A read whose link ended for any other reason fails as before: no link comes at once.
TEST_F(ImSessionEndLinkTest, AReadOnALinkCutByTheNetworkFails) {
  ASSERT_FALSE(signIn().isError());
  relay->setStall(TcpRelay::Stall::ToHost);
  std::optional<ImError> contacts;
  zhang->chatService().fetchContactsAsync([&](const ImContactList &, const ImError &e) { contacts = e; });
  ASSERT_TRUE(wait([&] { return relay->heldTowardsHost() > 0; }));
  relay->cutLinks();
  ASSERT_TRUE(wait([&] { return contacts.has_value(); }));
  EXPECT_EQ(contacts->code(), ImError::ConnectionLost);
}

// The member's sessions ended (his password changed elsewhere): the link's
// end is heard at once as the refused sign-in it leads to.
TEST_F(ImSessionEndLinkTest, ALinkOfAnEndedSessionEndsTheSignInAtOnce) {
  ASSERT_FALSE(signIn().isError());
  AccountRoutes::revokeTokensOf(host->store(), QString::fromLatin1(imseed::kZhang.cruID));
  ASSERT_TRUE(wait([&] { return log.events.contains("removed"); })) << log.events.join(",").toStdString();
  EXPECT_EQ(zhang->chatService().state(), ImChatService::State::LoggedOut);
}

// The messaging sign-in went with the session the copy held while its API
// sign-in replaced it; the refusal comes after the app has the new session,
// and the sign-in goes again with it.
TEST_F(ImSessionEndLinkTest, ASignInRefusedForASessionReplacedMeanwhileGoesAgainWithTheNewOne) {
  // The link is made first (as the app's sign-in registers before it signs in).
  bool registered = false;
  zhang->chatService().registerAccount(imseed::kZhang.cruID, kSessionEndPassword,
                                       [&](const QString &, const QString &, const ImError &) { registered = true; });
  ASSERT_TRUE(wait([&] { return registered; }));
  const QString renewed = replaceSession();
  relay->setStall(TcpRelay::Stall::ToClient);
  auto outcome = std::make_shared<std::optional<ImError>>();
  zhang->chatService().signIn(imseed::kZhang.cruID, kSessionEndPassword,
                              [outcome](const QVariantMap &, const ImError &e) { *outcome = e; });
  // The refusal of the replaced session is on its way back when the app
  // takes the new one.
  ASSERT_TRUE(wait([&] { return relay->heldTowardsClient() > 0; }));
  zhang->chatService().setSessionToken(renewed);
  relay->setStall(TcpRelay::Stall::None);
  ASSERT_TRUE(wait([&] { return outcome->has_value(); }));
  EXPECT_FALSE(outcome->value().isError()) << outcome->value().description().toStdString();
  EXPECT_EQ(zhang->chatService().state(), ImChatService::State::LoggedIn);
}

}  // namespace
