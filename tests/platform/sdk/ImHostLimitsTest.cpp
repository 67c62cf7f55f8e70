// What a stranger can make the messaging host do with his own frames: wrong
// sign-ins naming a member slow down only the socket and address that send
// them, the failure tables stay bounded, a reader's receipt is taken once,
// and the host's own commands come from the host alone.
#include <QJsonArray>

#include "ImHub.h"
#include "ImMessagingFixture.h"
#include "ImRawPeer.h"

namespace {

class ImHostLimits : public ImMessagingSuite {
 protected:
  void SetUp() override {
    ImMessagingSuite::SetUp();
    // A stranger here sends hundreds of wrong sign-ins on one socket, which
    // on a loaded machine outlasts the host's time to sign in.
    ImHubGate::Bounds bounds;
    bounds.signIn = std::chrono::minutes(10);
    standin->hub().setConnectionBounds(bounds);
  }
  QString token(const imseed::Member &m) { return imseed::apiToken(standin->httpPort(), m); }
  // Receipt frames queued for an account (offline) at the host.
  int queuedReceipts(const QString &account) {
    int n = 0;
    for (const ImHubStore::Queued &q : standin->hub().hubStore().queued(account))
      n += q.frame.value("op").toString() == "receipt";
    return n;
  }
};

// Each with a stand-in of its own: the address's count starts at nothing.
class ImSignInSlowdown : public ImHostLimits {};
class ImFailureTables : public ImHostLimits {};

TEST_F(ImSignInSlowdown, WrongSignInsNamingAMemberSlowDownTheirSocketNeverTheMember) {
  const QString zhang = token(imseed::kZhang);
  const QString li = token(imseed::kLi);
  RawPeer stranger(standin->wsPort());
  for (int i = 0; i < ImHub::kMaxFailedSignIns; ++i) {
    EXPECT_EQ(stranger.login("100231", kImPw, "made-up").value("code").toString(), "badToken") << i;
  }
  // His socket is slowed down, for sign-ins and registrations alike, and so
  // are another member's live session used under this name, and a made-up one.
  EXPECT_EQ(stranger.login("100231", kImPw, "made-up").value("code").toString(), "tooManyAttempts");
  EXPECT_EQ(stranger.registerAccount("100231", kImPw, "made-up").value("code").toString(), "tooManyAttempts");
  EXPECT_EQ(stranger.login("100231", kImPw, li).value("code").toString(), "tooManyAttempts");

  // The member named signs in with his own session at once, again and again.
  for (int i = 0; i < 3; ++i) {
    RawPeer own(standin->wsPort());
    EXPECT_TRUE(own.login("100231", kImPw, zhang).value("ok").toBool()) << i;
    EXPECT_EQ(own.registerAccount("100231", kImPw, zhang).value("code").toString(), "exists");
  }
  // Registrations with made-up sessions slow down their own socket the same way.
  RawPeer registrar(standin->wsPort());
  for (int i = 0; i < ImHub::kMaxFailedSignIns; ++i)
    EXPECT_EQ(registrar.registerAccount("1002417", kImPw, "made-up").value("code").toString(), "badToken") << i;
  EXPECT_EQ(registrar.registerAccount("1002417", kImPw, "made-up").value("code").toString(), "tooManyAttempts");
  RawPeer liOwn(standin->wsPort());
  EXPECT_TRUE(liOwn.login("1002417", kImPw, li).value("ok").toBool());

  // From the same address, over its own limit, every wrong sign-in is slowed
  // down from a fresh socket as well; the members' own sessions still pass.
  const int sockets = ImHub::kMaxFailedSignInsPerSource / ImHub::kMaxFailedSignIns;
  for (int s = 0; s < sockets; ++s) {
    RawPeer more(standin->wsPort());
    for (int i = 0; i < ImHub::kMaxFailedSignIns; ++i) more.login(QStringLiteral("9%1").arg(i), kImPw, "made-up");
  }
  RawPeer fresh(standin->wsPort());
  EXPECT_EQ(fresh.login("100231", kImPw, "made-up").value("code").toString(), "tooManyAttempts");
  EXPECT_TRUE(fresh.login("100231", kImPw, zhang).value("ok").toBool());

  // The window over, a fresh socket is answered as at first.
  clock->advance(ImHub::kFailedSignInWindowSeconds);
  RawPeer later(standin->wsPort());
  EXPECT_EQ(later.login("100231", kImPw, "made-up").value("code").toString(), "badToken");
}

TEST_F(ImFailureTables, StayBoundedAndEmptyThemselves) {
  RawPeer stranger(standin->wsPort());
  // Every frame names an account nobody tried before.
  for (int i = 0; i < 500; ++i)
    stranger.login(QStringLiteral("guess%1").arg(i), kImPw, "made-up");
  EXPECT_LE(standin->hub().failureEntries(), 2) << "one socket and one address";
  // Left alone, they go when the window has passed, whatever is tried next.
  clock->advance(ImHub::kFailedSignInWindowSeconds);
  RawPeer own(standin->wsPort());
  ASSERT_TRUE(own.login("100231", kImPw, token(imseed::kZhang)).value("ok").toBool());
  EXPECT_EQ(standin->hub().failureEntries(), 0);
}

TEST(ImSignInFailures, KeysAreCappedAndTimesExpireOnTheirOwn) {
  SignInFailures table(3, 600, 4);
  for (int key = 0; key < 6; ++key) table.record(QString::number(key), key);
  EXPECT_EQ(table.size(), 4) << "the ones quiet longest made room";
  EXPECT_FALSE(table.locked("0", 10));
  table.record("5", 10);
  table.record("5", 11);
  EXPECT_TRUE(table.locked("5", 20)) << "three within the window";
  EXPECT_FALSE(table.locked("5", 605)) << "the first of them is past the window";
  EXPECT_EQ(table.size(), 1) << "the others expired at the sweep";
  table.expire(700);
  EXPECT_EQ(table.size(), 0);
}

// With room for four keys: the one whose last failure is oldest makes room,
// a key failing again is the newest, and a sweep takes what the window left.
TEST(ImSignInFailures, TheQuietestKeyMakesRoomAndOldOnesExpire) {
  SignInFailures table(1, 600, 4);
  const std::pair<const char *, double> failures[] = {{"a", 0}, {"b", 1}, {"c", 2}, {"d", 3}, {"a", 4}, {"e", 5}};
  for (const auto &[key, at] : failures) table.record(key, at);
  const std::pair<const char *, bool> kept[] = {{"a", true}, {"b", false}, {"c", true}, {"d", true}, {"e", true}};
  for (const auto &[key, is] : kept) EXPECT_EQ(table.locked(key, 6), is) << key;
  table.expire(602);
  EXPECT_EQ(table.size(), 3) << "c failed last at 2: gone; d at 3 stays";
  EXPECT_FALSE(table.locked("c", 602));
  EXPECT_TRUE(table.locked("d", 602));
  table.record("f", 602.5);
  table.record("g", 602.6);
  EXPECT_FALSE(table.locked("d", 602.7)) << "the quietest left for the newest";
  EXPECT_TRUE(table.locked("a", 602.7));
}

// A full table, as a stranger's sockets fill it: each further wrong sign-in
// (the hub's expire, locked and record) looks at one key to make room, not
// at the whole table; a sweep looks only at the keys it takes, plus one.
TEST(ImSignInFailures, AFullTableCostsALookupAWrongSignIn) {
  constexpr int kKeys = ImHub::kMaxFailureKeys;
  SignInFailures table(ImHub::kMaxFailedSignIns, ImHub::kFailedSignInWindowSeconds, kKeys);
  for (int key = 0; key < kKeys; ++key) table.record(QStringLiteral("s%1").arg(key), 1);
  const qint64 filled = table.visited();
  constexpr int kMore = 10000;
  for (int i = 0; i < kMore; ++i) {
    const QString key = QStringLiteral("more%1").arg(i);
    table.expire(2);
    EXPECT_FALSE(table.locked(key, 2));
    table.record(key, 2);
  }
  EXPECT_EQ(table.size(), kKeys);
  EXPECT_LE(table.visited() - filled, kMore + 1);
  const qint64 before = table.visited();
  table.expire(2 + ImHub::kFailedSignInWindowSeconds);
  EXPECT_EQ(table.size(), 0);
  EXPECT_LE(table.visited() - before, kKeys + 1);
}

TEST_F(ImHostLimits, AReadersReceiptForAMessageIsTakenOnce) {
  ImClient &zhang = signedIn(imseed::kZhang);
  RawPeer li(standin->wsPort());
  ASSERT_TRUE(li.login("1002417", kImPw, token(imseed::kLi)).value("ok").toBool());
  const ImMessagePtr m = sendAndWait(zhang, "1002417", ImMessageBody::createWith(ImTextContent::create("读了吗")));
  ImMessagePtr other = sendAndWait(zhang, "1002417", ImMessageBody::createWith(ImTextContent::create("还有这条")));
  zhang.chatService().signOut(false);
  QJsonArray same;
  for (int i = 0; i < ImHub::kMaxReceiptBatch; ++i) same.append(m->msgId());
  for (int batch = 0; batch < 5; ++batch) ASSERT_TRUE(li.request({{"op", "receipt"}, {"ids", same}}).value("ok").toBool());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(li.request({{"op", "receipt"}, {"id", m->msgId()}}).value("ok").toBool());
  EXPECT_EQ(queuedReceipts("100231"), 1);
  // Another message of the same batch is still told, once; a restart keeps what was read.
  ASSERT_TRUE(li.request({{"op", "receipt"}, {"ids", QJsonArray{m->msgId(), other->msgId(), other->msgId()}}})
                  .value("ok")
                  .toBool());
  EXPECT_EQ(queuedReceipts("100231"), 2);
  standin->stop();
  ASSERT_TRUE(standin->start());
  RawPeer again(standin->wsPort());
  ASSERT_TRUE(again.login("1002417", kImPw, token(imseed::kLi)).value("ok").toBool());
  EXPECT_TRUE(again.request({{"op", "receipt"}, {"id", other->msgId()}}).value("ok").toBool());
  EXPECT_EQ(queuedReceipts("100231"), 2);
}

TEST_F(ImHostLimits, OnlyTheHostSendsItsCommands) {
  ImEventLog *zhangLog = nullptr;
  signedIn(imseed::kZhang, &zhangLog);
  RawPeer li(standin->wsPort());
  ASSERT_TRUE(li.login("1002417", kImPw, token(imseed::kLi)).value("ok").toBool());
  const QJsonObject command{{"kind", 7}, {"action", ImHub::kCircleJoinChanged}};
  const QJsonObject forged = li.request(
      {{"op", "msg"}, {"id", "forged-1"}, {"to", "100231"}, {"chatType", 0}, {"body", command}, {"ext", QJsonObject{{"circleID", "302"}}}});
  EXPECT_EQ(forged.value("code").toString(), "badRequest");
  // A member's own commands still go.
  EXPECT_TRUE(li.request({{"op", "msg"}, {"id", "own-1"}, {"to", "100231"}, {"chatType", 0},
                          {"body", QJsonObject{{"kind", 7}, {"action", "圈子:‘北京创业交流’ 通过您的请求,处理人:李娜"}}}})
                  .value("ok")
                  .toBool());
  // The host's notice comes from its own sender, not from the member who acted.
  standin->hub().sendCommand("1002417", {"100231", "1002417"}, ImHub::kCircleJoinChanged, {{"circleID", "302"}});
  ASSERT_TRUE(waitFor([&] { return zhangLog->commands.size() == 2; }));
  EXPECT_EQ(zhangLog->commands.at(0)->msgId(), "own-1");
  EXPECT_EQ(zhangLog->commands.at(1)->sender(), ImChatService::kHostSender);
  EXPECT_EQ(ImChatService::kHostSender, ImHub::kHostSender);
  for (const ImHubStore::Queued &q : standin->hub().hubStore().queued("1002417"))
    EXPECT_NE(q.frame.value("from").toString(), ImHub::kHostSender) << "the member who acted is not told";
}

}  // namespace
