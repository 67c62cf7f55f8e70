// The sign-in's limits: wrong passwords by where they came from and the wait
// that guesses from many blocks put on a phone, the life of a session token,
// and the end of a member's sessions at the member's sign-out.
#include <QCryptographicHash>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebSocket>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>
#include <vector>

#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "HostConnectionsFixture.h"
#include "Standin.h"
#include "StandinLogin.h"
#include "StandinSeed.h"
#include "StandinStore.h"

namespace {

using namespace standinlogin;

const QString kLimitsPhone = QStringLiteral("13800138001");
const QString kLimitsPassword = QStringLiteral("zhangwei123");

class SignInLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1.7e9);
    Clock::install(clock);
    host = StandinSeed::start(
        fixtures, state.path(),
        QJsonArray{QJsonObject{{"phone", kLimitsPhone}, {"password", kLimitsPassword}, {"record", QJsonObject{{"cruID", "100231"}, {"isOver", 1}}}},
                   QJsonObject{{"phone", "13900000004"},
                               {"password", "pass000004"},
                               {"status", "unverified"},
                               {"record", QJsonObject{{"cruID", "100234"}, {"isOver", 0}}}}});
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }

  // The "Result" of a well-coded login, and the token of a good one. The app
  // sends the token it holds ("token" header) with it, a blank when none.
  int login(const QString &phone, const QString &password, QString *token = nullptr, const QString &held = " ") {
    const int bt = 3;
    httplib::Client http("127.0.0.1", host->httpPort());
    const httplib::Headers headers{{"pu", phone.toStdString()},
                                   {"cct", kCct.toStdString()},
                                   {"bt", std::to_string(bt)},
                                   {"at", std::to_string(bt + 8)},
                                   {"pl", std::to_string(password.size())},
                                   {"token", held.toStdString()}};
    auto res = http.Post("/Account/App_Login1", headers,
                         httplib::Params{{"UserName", phone.toStdString()},
                                         {"Password", codedPassword(phone, password, bt)->toStdString()},
                                         {"RememberMe", "false"}});
    EXPECT_TRUE(res);
    if (!res) return 0;
    if (token) *token = QString::fromStdString(res->get_header_value("Token"));
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt();
  }

  QTemporaryDir fixtures, state;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> host;
};

// Wrong passwords count where they came from: ten for a phone from one block
// refuse that block, right password or not, until the window has passed,
// while the member signs in from his own block at once (no attempt held).
TEST_F(SignInLimits, TenWrongPasswordsRefuseOnlyTheBlockTheyCameFrom) {
  const char *const guessing = "127.0.0.1";  // the block of login()
  for (int i = 0; i < AccountRoutes::kMaxWrongPasswords - 1; ++i) EXPECT_EQ(login(kLimitsPhone, "guess" + QString::number(i)), -7);
  // Nine wrong ones leave the right password working, and it clears the block's count.
  EXPECT_EQ(login(kLimitsPhone, kLimitsPassword), 1);
  for (int i = 0; i < AccountRoutes::kMaxWrongPasswords; ++i) EXPECT_EQ(login(kLimitsPhone, "guess" + QString::number(i)), -7);
  EXPECT_EQ(loginFrom(host->httpPort(), guessing, kLimitsPhone, kLimitsPassword).result, -7)
      << "the right password must not get through the guessing block";
  EXPECT_EQ(loginFrom(host->httpPort(), "127.0.0.77", kLimitsPhone, kLimitsPassword).result, -7)
      << "another address of the guessing block";
  const size_t heldBefore = host->http().load().heldByRoutes;
  const LoginAnswer member = loginFrom(host->httpPort(), "127.0.1.1", kLimitsPhone, kLimitsPassword);
  EXPECT_EQ(member.result, 1) << "the member refused for a stranger's guesses";
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), member.token), "100231");
  EXPECT_EQ(host->http().load().heldByRoutes, heldBefore) << "one block's guesses made the member wait";
  // Another phone from the guessing block is not affected.
  EXPECT_EQ(login("13900000004", "pass000004"), -16);
  clock->advance(AccountRoutes::kWrongPasswordWindowSeconds - 60);
  EXPECT_EQ(login(kLimitsPhone, kLimitsPassword), -7);
  clock->advance(61);
  EXPECT_EQ(login(kLimitsPhone, kLimitsPassword), 1);
}

// Wrong passwords sent together from one block count as many as come, not
// as many as were checked before the first was counted.
TEST_F(SignInLimits, GuessesSentTogetherFromOneBlockGetNoMoreThanItsShare) {
  std::vector<std::thread> guesses;
  std::atomic<int> refused{0};
  for (int i = 0; i < 3 * AccountRoutes::kMaxWrongPasswords; ++i)
    guesses.emplace_back([&, i] {
      refused += loginFrom(host->httpPort(), "127.0.2.1", kLimitsPhone, "together" + QString::number(i)).result == -7;
    });
  for (std::thread &t : guesses) t.join();
  EXPECT_EQ(refused, 3 * AccountRoutes::kMaxWrongPasswords);
  // Had more than the block's share been checked, the phone's attempts would wait now.
  const size_t heldBefore = host->http().load().heldByRoutes;
  EXPECT_EQ(loginFrom(host->httpPort(), "127.0.3.1", kLimitsPhone, kLimitsPassword).result, 1);
  EXPECT_EQ(host->http().load().heldByRoutes, heldBefore);
}

// Guesses for one phone from many blocks make every further attempt for it
// wait, a little more for each, a few seconds at most, the member's right
// password included; the waits hold no worker, and the right password still
// gets in. Once the window has passed nothing waits.
TEST_F(SignInLimits, GuessesFromManyBlocksMakeEachAttemptForThePhoneWait) {
  using Steady = std::chrono::steady_clock;
  struct Sent {
    std::string from;
    QString password;
    int result = 0;
    double seconds = 0;
  };
  // Sends all at once, each from its own block, and waits for every answer.
  const auto together = [&](std::vector<Sent> &batch) {
    std::vector<std::thread> threads;
    for (Sent &s : batch)
      threads.emplace_back([&, sent = &s] {
        const auto start = Steady::now();
        sent->result = loginFrom(host->httpPort(), sent->from.c_str(), kLimitsPhone, sent->password).result;
        sent->seconds = std::chrono::duration<double>(Steady::now() - start).count();
      });
    for (std::thread &t : threads) t.join();
  };
  int block = 10;
  const auto guessesFromNewBlocks = [&](int count, const QString &last = QString()) {
    std::vector<Sent> batch;
    for (int i = 0; i < count; ++i)
      batch.push_back({"127.0." + std::to_string(++block) + ".9", i + 1 == count && !last.isNull() ? last : "wrong" + QString::number(block)});
    return batch;
  };
  const auto held = [&] { return host->http().load().heldByRoutes; };

  // One block's share from ten blocks: none waits.
  std::vector<Sent> first = guessesFromNewBlocks(AccountRoutes::kMaxWrongPasswords);
  together(first);
  for (const Sent &s : first) EXPECT_EQ(s.result, -7) << s.from;
  EXPECT_EQ(held(), 0u);

  // One more, from another block, is the first beyond it; from then on each
  // attempt waits before it is checked, a step for each one beyond.
  std::vector<Sent> eleventh = guessesFromNewBlocks(1);
  together(eleventh);
  EXPECT_EQ(eleventh.front().result, -7);
  EXPECT_EQ(held(), 0u);
  std::vector<Sent> second = guessesFromNewBlocks(int(AccountRoutes::kMostSignInWait / AccountRoutes::kSignInWaitStep) - 1);
  together(second);
  for (const Sent &s : second) {
    EXPECT_EQ(s.result, -7) << s.from;
    EXPECT_GE(s.seconds, std::chrono::duration<double>(AccountRoutes::kSignInWaitStep).count()) << s.from;
  }
  EXPECT_EQ(held(), second.size());

  // Now the most: the member's right password among strangers' guesses waits
  // as long, with no worker held meanwhile, and gets in.
  std::vector<Sent> third = guessesFromNewBlocks(8, kLimitsPassword);
  std::thread sending([&] { together(third); });
  const bool heldWithoutWorkers = hostConnectionsAwait([&] {
    const StandinLoad load = host->http().load();
    return load.heldByRoutes == second.size() + third.size() && load.busy == 0 && load.connections >= third.size();
  }, std::chrono::seconds(3));
  sending.join();
  EXPECT_TRUE(heldWithoutWorkers) << "the waiting attempts held workers";
  for (const Sent &s : third) {
    EXPECT_EQ(s.result, s.password == kLimitsPassword ? 1 : -7) << s.from;
    EXPECT_GE(s.seconds, std::chrono::duration<double>(AccountRoutes::kMostSignInWait).count()) << s.from;
  }

  clock->advance(AccountRoutes::kWrongPasswordWindowSeconds);
  const size_t before = held();
  EXPECT_EQ(loginFrom(host->httpPort(), "127.0.200.1", kLimitsPhone, kLimitsPassword).result, 1);
  EXPECT_EQ(held(), before) << "an attempt waited after the window";
}

TEST_F(SignInLimits, TokensUnusedForThirtyDaysAreVoidAndUseKeepsThemAlive) {
  QString idle, used;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &idle), 1);
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &used), 1);
  ASSERT_NE(idle, used);
  for (int day = 0; day < 40; day += 10) {
    clock->advance(10 * 24 * 3600);
    EXPECT_EQ(AccountRoutes::memberForToken(host->store(), used), "100231") << "day " << day + 10;
  }
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), idle), "") << "unused for 40 days";
  const QString alive = used;
  clock->advance(AccountRoutes::kTokenIdleSeconds - 2 * 3600);
  EXPECT_EQ(AccountRoutes::memberForToken(std::as_const(host->store()), alive), "100231");
  clock->advance(3 * 3600);
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), alive), "");
}

// Signs in to the messaging host and out again as the app's log-off does;
// whether the host took the sign-in.
bool messagingSignInAndOut(quint16 port, const QString &account, const QString &token, bool unbindPush) {
  QWebSocket socket;
  QList<QJsonObject> frames;
  QObject::connect(&socket, &QWebSocket::textMessageReceived,
                   [&](const QString &text) { frames.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
  // The reply to request `seq`, ignoring the events the host sends meanwhile.
  auto replyTo = [&](int seq) {
    QJsonObject found;
    QEventLoop loop;
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      for (const QJsonObject &f : frames)
        if (f.value("op") == "reply" && f.value("seq").toInt() == seq) {
          found = f;
          loop.quit();
        }
    });
    poll.start(5);
    loop.exec();
    return found;
  };
  QEventLoop opening;
  QObject::connect(&socket, &QWebSocket::connected, &opening, &QEventLoop::quit);
  QTimer::singleShot(5000, &opening, &QEventLoop::quit);
  socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
  opening.exec();
  EXPECT_EQ(socket.state(), QAbstractSocket::ConnectedState) << "no messaging link";
  if (socket.state() != QAbstractSocket::ConnectedState) return false;
  socket.sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{"op", "login"},
                                                                     {"seq", 1},
                                                                     {"account", account},
                                                                     {"password", QString::fromUtf8(BuildConfig::kImPassword)},
                                                                     {"appKey", QString::fromUtf8(BuildConfig::kImAppKey)},
                                                                     {"token", token}})
                                               .toJson(QJsonDocument::Compact)));
  const QJsonObject login = replyTo(1);
  EXPECT_FALSE(login.isEmpty()) << "no answer to the messaging sign-in";
  if (!login.value("ok").toBool()) {
    EXPECT_EQ(login.value("code").toString(), "badToken") << QJsonDocument(login).toJson().toStdString();
    return false;
  }
  socket.sendTextMessage(QString::fromUtf8(
      QJsonDocument(QJsonObject{{"op", "logout"}, {"seq", 2}, {"unbindPush", unbindPush}}).toJson(QJsonDocument::Compact)));
  EXPECT_TRUE(replyTo(2).value("ok").toBool());
  return true;
}

TEST_F(SignInLimits, TheMembersSignOutEndsItsSessionsAndOnlyThat) {
  QString token;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &token), 1);
  // A sign-out that keeps the push binding (a failed or forced sign-in) is no log-off.
  ASSERT_TRUE(messagingSignInAndOut(host->wsPort(), "100231", token, false));
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), token), "100231");
  ASSERT_TRUE(messagingSignInAndOut(host->wsPort(), "100231", token, true));
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), token), "");
  // A new sign-in gets a working token again.
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &token), 1);
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), token), "100231");
}

TEST_F(SignInLimits, RevokingOneMemberLeavesTheOthers) {
  QString mine;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &mine), 1);
  const QString theirs = AccountRoutes::openSession(host->store(), "100234");
  AccountRoutes::revokeTokensOf(host->store(), "100231");
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), mine), "");
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), theirs), "100234");
}

}  // namespace

namespace {

// Whether the API host takes the token, asked over the socket as the app asks.
bool apiTakes(Standin &host, const QString &token) {
  httplib::Client http("127.0.0.1", host.httpPort());
  auto res = http.Post(Standin::apiPrefix() + "API/GetUsersInfoByCRUID", httplib::Headers{{"token", token.toStdString()}},
                       httplib::Params{{"cruid", "100231"}});
  EXPECT_TRUE(res);
  return res && QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() == 1;
}

// A member holds a few sessions: each sign-in beyond them ends his oldest,
// whose token is refused from then on, also after a restart; the others, and
// other members' sessions, stay.
TEST_F(SignInLimits, ASignInBeyondAMembersSessionsEndsHisOldest) {
  const QString other = AccountRoutes::openSession(host->store(), "100234");
  QStringList tokens;
  for (int i = 0; i < AccountRoutes::kSessionsPerMember + 2; ++i) {
    QString token;
    ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &token), 1);
    tokens << token;
    clock->advance(1);
  }
  const auto expectLive = [&](const char *when) {
    for (qsizetype i = 0; i < tokens.size(); ++i)
      EXPECT_EQ(apiTakes(*host, tokens[i]), i >= 2) << when << ": sign-in " << i;
    EXPECT_EQ(AccountRoutes::memberForToken(host->store(), other), "100234") << when;
  };
  expectLive("running");
  host.reset();
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start());
  expectLive("after a restart");
  // The sign-in after the restart ends the oldest of those kept.
  QString next;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &next), 1);
  tokens << next;
  for (qsizetype i = 0; i < tokens.size(); ++i) EXPECT_EQ(apiTakes(*host, tokens[i]), i >= 3) << "sign-in " << i;
}

// A copy that starts again presents the token it held: its sign-in replaces
// that session instead of adding one, so one copy's restarts never end the
// member's session on another copy. The replaced token still answers for
// the grace (what the copy sent before it had the new one), then no more.
TEST_F(SignInLimits, ACopysRestartsReplaceItsOwnSessionAndLeaveTheOthers) {
  QString copyA;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &copyA), 1);
  QString copyB;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &copyB), 1);
  QStringList replaced;
  for (int start = 0; start < 20; ++start) {
    QString next;
    ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &next, copyB), 1) << "start " << start;
    ASSERT_NE(next, copyB);
    EXPECT_TRUE(apiTakes(*host, copyB)) << "the replaced token within its grace, start " << start;
    replaced << copyB;
    copyB = next;
    // Copy B signs in to messaging with its new token, as each start does.
    EXPECT_TRUE(messagingSignInAndOut(host->wsPort(), "100231", copyB, false)) << "start " << start;
    clock->advance(AccountRoutes::kReplacedSessionGraceSeconds + 1);
    EXPECT_FALSE(apiTakes(*host, replaced.last())) << "the replaced token after its grace, start " << start;
  }
  EXPECT_TRUE(apiTakes(*host, copyA)) << "copy A's session ended by copy B's restarts";
  EXPECT_TRUE(messagingSignInAndOut(host->wsPort(), "100231", copyA, false)) << "copy A refused by messaging";
  EXPECT_TRUE(apiTakes(*host, copyB));
  for (const QString &token : replaced) EXPECT_FALSE(apiTakes(*host, token));
}

// A token names a session only for its own member: a sign-in that presents
// another member's token, or one that is no session, replaces nothing.
TEST_F(SignInLimits, ASignInReplacesOnlyASessionOfItsOwnMember) {
  const QString theirs = AccountRoutes::openSession(host->store(), "100234");
  QString mine;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &mine, theirs), 1);
  clock->advance(AccountRoutes::kReplacedSessionGraceSeconds + 1);
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), theirs), "100234");
  QString again;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &again, QStringLiteral("not-a-session")), 1);
  clock->advance(AccountRoutes::kReplacedSessionGraceSeconds + 1);
  EXPECT_TRUE(apiTakes(*host, mine));
  EXPECT_TRUE(apiTakes(*host, again));
}

// Six copies of one member used in turn: the sixth copy's sign-in ends the
// session left unused longest, whether its last use was a request or a
// messaging sign-in; the others stay. Uses within one second are told apart
// while the host runs; across a restart, uses further apart than the
// written step keep their order.
TEST_F(SignInLimits, BeyondTheShareTheSessionUnusedLongestEnds) {
  struct Case {
    const char *name;
    QList<int> turn;  // copies in the order they are used; the first ends
    double spacing;   // seconds between uses
    bool restart;     // the host restarts before the sixth copy signs in
  };
  const Case cases[] = {{"uses in one second", {2, 4, 0, 3, 1}, 0, false},
                        {"uses a step apart, then a restart", {3, 0, 4, 1, 2}, AccountRoutes::kUseWrittenEverySeconds + 1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AccountRoutes::revokeTokensOf(host->store(), "100231");
    QStringList copies;
    for (int i = 0; i < AccountRoutes::kSessionsPerMember; ++i) {
      QString token;
      ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &token), 1);
      copies << token;
    }
    for (int copy : c.turn) {
      clock->advance(c.spacing);
      // Copy 3 is used only by signing in to messaging.
      if (copy == 3) EXPECT_TRUE(messagingSignInAndOut(host->wsPort(), "100231", copies[copy], false));
      else EXPECT_TRUE(apiTakes(*host, copies[copy]));
    }
    if (c.restart) {
      host.reset();
      host = std::make_unique<Standin>(state.path());
      ASSERT_TRUE(host->start());
    }
    QString sixth;
    ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &sixth), 1);
    for (int i = 0; i < copies.size(); ++i) EXPECT_EQ(apiTakes(*host, copies[i]), i != c.turn.first()) << "copy " << i;
    EXPECT_FALSE(messagingSignInAndOut(host->wsPort(), "100231", copies[c.turn.first()], false));
    EXPECT_TRUE(apiTakes(*host, sixth));
  }
}

// A folder of an older version kept every session at the top of the
// document: its tokens still sign in, and a member's first sign-in keeps
// only his newest few.
TEST_F(SignInLimits, SessionsOfAnOlderFolderAreTakenOverAndBounded) {
  QStringList old;
  ASSERT_TRUE(host->store().update("sessions", [&](QJsonObject &doc) {
    doc = QJsonObject();
    for (int i = 0; i < 8; ++i) {
      old << QStringLiteral("older-token-%1").arg(i);
      const QByteArray hash = QCryptographicHash::hash(old.last().toUtf8(), QCryptographicHash::Sha256).toHex();
      doc.insert(QString::fromLatin1(hash), QJsonObject{{"member", "100231"}, {"lastUsed", 1.7e9 - 100 + i}});
    }
    return true;
  }));
  host.reset();
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start());
  for (const QString &token : old) EXPECT_TRUE(apiTakes(*host, token)) << token.toStdString();
  QString fresh;
  ASSERT_EQ(login(kLimitsPhone, kLimitsPassword, &fresh), 1);
  EXPECT_TRUE(apiTakes(*host, fresh));
  for (qsizetype i = 0; i < old.size(); ++i)
    EXPECT_EQ(apiTakes(*host, old[i]), i >= old.size() - (AccountRoutes::kSessionsPerMember - 1)) << i;
}

}  // namespace
