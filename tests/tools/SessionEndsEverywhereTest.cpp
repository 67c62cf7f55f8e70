// A session that ends ends everywhere it is held: a messaging link lasts no
// longer than the API session it signed in with, whichever way that session
// ends; a log-off, on the messaging link or at the API host, ends the
// session of the copy that signs out, never the member's others; a replaced
// session serves only what was under way and counts against the member's
// share.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>

#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "ImHub.h"
#include "ImSeedSession.h"
#include "Standin.h"
#include "StandinLogin.h"
#include "StandinStore.h"

namespace session_ends {
namespace {

const imseed::Member &kMember = imseed::kZhang;
// Asked by his reset when his identity is on record.
const char *const kMemberIdNumber = "110105198801011236";
const imseed::Member &kPeer = imseed::kLi;
// Waits for what lasts (a reply, a close), as long as a loaded machine takes.
constexpr int kWaitMs = 20000;

// A messaging link as a client holds it: every frame it got and how it ended.
class Link {
 public:
  explicit Link(quint16 port) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived,
                     [this](const QString &t) { frames.append(QJsonDocument::fromJson(t.toUtf8()).object()); });
    QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed = true; });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    opened = QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; }, kWaitMs);
  }
  void send(QJsonObject frame) {
    frame.insert(QStringLiteral("seq"), ++seq_);
    socket_.sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
  }
  // The reply to the frame; empty when none came.
  QJsonObject request(const QJsonObject &frame) {
    send(frame);
    const int seq = seq_;
    QJsonObject reply;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (const QJsonObject &f : frames)
        if (f.value("op") == "reply" && f.value("seq").toInt() == seq) reply = f;
      return !reply.isEmpty() || closed;
    }, kWaitMs)) << "the reply to " << frame.value("op").toString().toStdString() << ", or the link's end";
    return reply;
  }
  // The sign-in's refusal code; "" when it was taken.
  QString signIn(const QString &account, const QString &token) {
    if (!opened) return QStringLiteral("no link");
    const QJsonObject reply = request({{"op", "login"},
                                       {"account", account},
                                       {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                                       {"appKey", QString::fromUtf8(BuildConfig::kImAppKey)},
                                       {"token", token}});
    if (reply.isEmpty()) return QStringLiteral("no answer");
    return reply.value("ok").toBool() ? QString() : reply.value("code").toString();
  }
  [[nodiscard]] bool waitClosed() { return QTest::qWaitFor([this] { return closed; }, kWaitMs); }
  int closeCode() const { return int(socket_.closeCode()); }
  bool got(const QString &text) const {
    for (const QJsonObject &f : frames)
      if (f.value("op") == "msg" && f.value("body").toObject().value("text").toString() == text) return true;
    return false;
  }

  bool opened = false;
  QList<QJsonObject> frames;
  bool closed = false;

 private:
  QWebSocket socket_;
  int seq_ = 0;
};

QJsonObject textTo(const QString &to, const QString &text) {
  // The text names the message: letters only.
  return {{"op", "msg"},      {"id", QStringLiteral("m-") + text}, {"to", to}, {"chatType", 0},
          {"body", QJsonObject{{"kind", 1}, {"text", text}}}, {"ext", QJsonObject{}}};
}

class SessionEnds : public ::testing::Test {
 public:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1.7e9);
    Clock::install(clock);
    standin = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(standin->start(0, 0));
  }
  void TearDown() override {
    standin.reset();
    Clock::install(nullptr);
  }
  httplib::Client http() const {
    httplib::Client c("127.0.0.1", standin->httpPort());
    c.set_read_timeout(60, 0);
    return c;
  }
  QJsonObject post(const char *path, const httplib::Params &form, const httplib::Headers &headers) {
    auto res = http().Post(Standin::apiPrefix() + path, headers, form);
    EXPECT_TRUE(res) << path;
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  // A sign-in as the app makes it, presenting the token the copy holds; the
  // new session's token.
  QString signIn(const imseed::Member &m, const QString &held = QStringLiteral(" ")) {
    const int bt = 3;
    const auto coded = standinlogin::codedPassword(QString::fromLatin1(m.phone), QString::fromLatin1(m.password), bt);
    auto res = http().Post(Standin::apiPrefix() + "Account/App_Login1",
                           httplib::Headers{{"pu", m.phone},
                                            {"cct", standinlogin::kCct.toStdString()},
                                            {"bt", std::to_string(bt)},
                                            {"at", std::to_string(bt + 8)},
                                            {"pl", std::to_string(std::strlen(m.password))},
                                            {"token", held.toStdString()}},
                           httplib::Params{{"UserName", m.phone}, {"Password", coded->toStdString()}});
    EXPECT_TRUE(res && res->has_header("Token")) << "sign-in of " << m.phone;
    return res ? QString::fromStdString(res->get_header_value("Token")) : QString();
  }
  // Whether the API host takes the token, asked as a page asks (a use of it).
  bool apiTakes(const QString &token) {
    return post("API/GetUsersInfoByCRUID", {{"cruid", kMember.cruID}}, {{"token", token.toStdString()}})
               .value("Result")
               .toInt() == 1;
  }
  // 退出登录 at the API host: its "Result".
  int signOut(const QString &token) {
    return post("Account/App_Logout", {}, {{"token", token.toStdString()}}).value("Result").toInt();
  }
  bool queuedFor(const imseed::Member &m, const QString &text) {
    for (const ImHubStore::Queued &q : standin->hub().hubStore().queued(QString::fromLatin1(m.cruID)))
      if (q.frame.value("body").toObject().value("text").toString() == text) return true;
    return false;
  }

  // 修改密码 on another copy: the old password, the session of that copy.
  void changePasswordInSettings() {
    const QString elsewhere = signIn(kMember);
    ASSERT_EQ(post("Account/ChangePasswordAPP",
                   {{"OldPassword", kMember.password}, {"NewPassword", "xinmima2026"}, {"ConfirmPassword", "xinmima2026"}},
                   {{"token", elsewhere.toStdString()}, {"phone", kMember.phone}, {"cuser", kMember.cruID}})
                  .value("Result")
                  .toInt(),
              1);
  }
  // 找回密码: an SMS code, the card number, a new password without the old one.
  void resetPasswordBySmsCode() {
    auto c = http();
    auto asked = c.Post(Standin::apiPrefix() + "Public/GetValidateCode",
                        httplib::Params{{"mobile", kMember.phone}, {"type", "3"}});
    ASSERT_TRUE(asked && asked->body == "1");
    auto last = c.Get(std::string("/standin/lastcode?phone=") + kMember.phone);
    ASSERT_TRUE(last && last->status == 200);
    const std::string code =
        QJsonDocument::fromJson(QByteArray::fromStdString(last->body)).object().value("code").toString().toStdString();
    auto proved = c.Post(Standin::apiPrefix() + "Public/Verification",
                         httplib::Headers{{"cuserm", QByteArray::fromStdString(code).toBase64().toStdString()}},
                         httplib::Params{{"mobile", kMember.phone}, {"code", code}, {"type", "3"}});
    // "1": an identity is on record and is checked next; "100": none is.
    ASSERT_TRUE(proved && (proved->body == "1" || proved->body == "100"));
    const std::string vcCode = proved->get_header_value("vcCode");
    if (proved->body == "1")
      ASSERT_EQ(post("API/FindPwdGetUser", {{"p", kMember.phone}, {"t", "2"}, {"c", kMemberIdNumber}}, {{"vcCode", vcCode}})
                    .value("Result")
                    .toInt(),
                1);
    ASSERT_EQ(post("Account/ChangePasswordAPP",
                   {{"OldPassword", ""}, {"NewPassword", "chongzhi2026"}, {"ConfirmPassword", "chongzhi2026"}},
                   {{"phone", kMember.phone}, {"cuser", ""}, {"vcCode", vcCode}})
                  .value("Result")
                  .toInt(),
              1);
  }

  QTemporaryDir dir;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> standin;
};

struct EndCase {
  const char *name;
  // Ends the session of `token` as the host is asked to.
  std::function<void(SessionEnds &, const QString &token)> end;
  bool everySessionOfTheMember;
};

class SessionEndsEveryWay : public SessionEnds, public ::testing::WithParamInterface<EndCase> {};

// The link of a token whose session ended is closed at once, with the code
// that has the client ask again; what it sends is not acted on, nothing more
// reaches it, and the token signs in no more.
TEST_P(SessionEndsEveryWay, TheLinkSignedInWithTheSessionIsClosed) {
  const QString token = signIn(kMember);
  const QString otherCopy = signIn(kMember);
  Link link(standin->wsPort()), peer(standin->wsPort());
  ASSERT_EQ(link.signIn(kMember.cruID, token), "");
  ASSERT_EQ(peer.signIn(kPeer.cruID, signIn(kPeer)), "");
  // The other copy was used after the link's sign-in: the link's session is
  // the one used least recently.
  ASSERT_TRUE(apiTakes(otherCopy));
  ASSERT_TRUE(link.request(textTo(kPeer.cruID, "before")).value("ok").toBool());
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer.got("before"); }, kWaitMs));

  ASSERT_NO_FATAL_FAILURE(GetParam().end(*this, token));
  link.send(textTo(kPeer.cruID, "after"));
  ASSERT_TRUE(link.waitClosed()) << "the link outlived its session";
  EXPECT_EQ(link.closeCode(), ImHub::kSessionEndedCloseCode);
  // Whatever the peer sends the member from now on waits for a live sign-in.
  ASSERT_TRUE(peer.request(textTo(kMember.cruID, "toTheMember")).value("ok").toBool());
  EXPECT_FALSE(link.got("toTheMember"));
  EXPECT_FALSE(peer.got("after")) << "a frame of the ended session was delivered";
  EXPECT_FALSE(queuedFor(kPeer, "after")) << "a frame of the ended session was stored";
  Link again(standin->wsPort());
  EXPECT_EQ(again.signIn(kMember.cruID, token), "badToken");
  EXPECT_FALSE(apiTakes(token));
  EXPECT_EQ(apiTakes(otherCopy), !GetParam().everySessionOfTheMember);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SessionEndsEveryWay,
    ::testing::Values(
        EndCase{"PasswordChangedInSettings", [](SessionEnds &t, const QString &) {
                  t.changePasswordInSettings();
                }, true},
        EndCase{"PasswordResetBySmsCode", [](SessionEnds &t, const QString &) {
                  t.resetPasswordBySmsCode();
                }, true},
        // The copy signed in again presenting the token; the new session is
        // not used within the grace.
        EndCase{"ReplacedAndItsGraceOver", [](SessionEnds &s, const QString &token) {
                  ASSERT_FALSE(s.signIn(kMember, token).isEmpty());
                  s.clock->advance(AccountRoutes::kReplacedSessionGraceSeconds + 1);
                }, false},
        EndCase{"ReplacedAndTheNewSessionUsed", [](SessionEnds &s, const QString &token) {
                  ASSERT_TRUE(s.apiTakes(s.signIn(kMember, token)));
                }, false},
        // The copy signed out at the API host (its link is still up here).
        EndCase{"SignedOutAtTheApiHost", [](SessionEnds &s, const QString &token) {
                  ASSERT_EQ(s.signOut(token), 1);
                }, false},
        // Used least recently of six: the link's sign-in was its last use.
        EndCase{"EndedBeyondTheShare", [](SessionEnds &s, const QString &) {
                  for (int i = 1; i < AccountRoutes::kSessionsPerMember; ++i) ASSERT_TRUE(s.apiTakes(s.signIn(kMember)));
                }, false}),
    [](const auto &info) { return std::string(info.param.name); });

// Whoever holds a link of an old session (a stolen token, a copy left
// behind) signs out only that session: the member's own copy stays in, on
// both hosts.
TEST_F(SessionEnds, ALogOffEndsOnlyTheSessionOfTheCopyThatSignsOut) {
  const QString old = signIn(kMember);
  Link link(standin->wsPort());
  ASSERT_EQ(link.signIn(kMember.cruID, old), "");
  const QString mine = signIn(kMember);
  ASSERT_TRUE(apiTakes(mine));
  ASSERT_TRUE(link.request({{"op", "logout"}, {"unbindPush", true}}).value("ok").toBool());
  EXPECT_FALSE(apiTakes(old)) << "the copy that signed out kept its session";
  EXPECT_TRUE(apiTakes(mine)) << "another copy's session ended with the log-off";
  Link own(standin->wsPort());
  EXPECT_EQ(own.signIn(kMember.cruID, mine), "");
}

// A copy signs out at the API host whatever its messaging link does (it has
// none here): its session ends, and the one its last sign-in replaced, still
// in its grace; never another copy's. Asked again, or for a token that is no
// session, it answers the same and ends nothing more.
TEST_F(SessionEnds, ASignOutAtTheApiHostEndsTheCopysSessionsOnly) {
  const QString otherCopy = signIn(kMember);
  const QString before = signIn(kMember);
  const QString copy = signIn(kMember, before);
  EXPECT_EQ(signOut(copy), 1);
  EXPECT_FALSE(apiTakes(copy));
  EXPECT_FALSE(apiTakes(before)) << "the session the copy's sign-in replaced outlived its sign-out";
  Link link(standin->wsPort());
  EXPECT_EQ(link.signIn(kMember.cruID, copy), "badToken");
  EXPECT_EQ(signOut(copy), 1);
  EXPECT_EQ(signOut(QStringLiteral("not-a-session")), 1);
  EXPECT_EQ(signOut(QString()), 1);
  EXPECT_TRUE(apiTakes(otherCopy)) << "another copy's session ended";
  EXPECT_EQ(link.signIn(kMember.cruID, otherCopy), "");
}

// A copy that signs in over and over, each time presenting the token it was
// just given, holds no more than the share: a replaced session counts until
// it ends.
TEST_F(SessionEnds, ChainedSignInsLeaveAtMostTheShareLive) {
  StandinStore &store = standin->store();
  const QString member = QString::fromLatin1(kMember.cruID);
  QStringList tokens{AccountRoutes::openSession(store, member)};
  for (int i = 0; i < 600; ++i) tokens << AccountRoutes::openSession(store, member, tokens.last());
  int live = 0;
  for (const QString &token : tokens) live += AccountRoutes::memberForToken(std::as_const(store), token) == member;
  EXPECT_LE(live, AccountRoutes::kSessionsPerMember);
  EXPECT_EQ(AccountRoutes::memberForToken(std::as_const(store), tokens.last()), member);
}

// A replaced session answers what the copy sent before it had the new token,
// takes no new messaging sign-in, and ends at the new session's first use.
TEST_F(SessionEnds, AReplacedSessionServesOnlyWhatWasUnderWay) {
  const QString old = signIn(kMember);
  const QString renewed = signIn(kMember, old);
  EXPECT_TRUE(apiTakes(old)) << "a request sent before the copy had the new token";
  Link link(standin->wsPort());
  EXPECT_EQ(link.signIn(kMember.cruID, old), "badToken") << "a replaced session signed in to messaging";
  EXPECT_TRUE(apiTakes(renewed));
  EXPECT_FALSE(apiTakes(old)) << "the replaced session outlived the new one's first use";
  EXPECT_EQ(link.signIn(kMember.cruID, renewed), "");
}

// At the share, a copy's restart ends its own replaced session rather than
// another copy's.
TEST_F(SessionEnds, AtTheShareAReplacedSessionGivesWayFirst) {
  QStringList copies;
  for (int i = 0; i < AccountRoutes::kSessionsPerMember; ++i) {
    copies << signIn(kMember);
    ASSERT_TRUE(apiTakes(copies.last()));
  }
  const QString renewed = signIn(kMember, copies[0]);
  EXPECT_FALSE(apiTakes(copies[0])) << "six sessions live";
  for (int i = 1; i < copies.size(); ++i) EXPECT_TRUE(apiTakes(copies[i])) << "copy " << i;
  EXPECT_TRUE(apiTakes(renewed));
}

}  // namespace
}  // namespace session_ends
