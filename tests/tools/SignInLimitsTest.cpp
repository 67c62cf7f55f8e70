// The sign-in's limits: wrong passwords by where they came from and the
// budget a phone's guesses share, the member's places, the life of a session token,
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
#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>
#include <vector>

#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "SignInFailures.h"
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

  qint64 checks() { return AccountRoutes::passwordChecks(host->store()); }

  // Strangers' wrong passwords, each block its share, until the phone's
  // budget refuses them: every one before is checked.
  void useUpTheBudget() {
    for (int sent = 0; sent <= AccountRoutes::kGuessesPerPhone; ++sent) {
      const std::string from = "127.2." + std::to_string(++guessingBlocks_ / AccountRoutes::kMaxWrongPasswords) + ".9";
      const qint64 before = checks();
      const int result = loginFrom(host->httpPort(), from.c_str(), kLimitsPhone, QStringLiteral("used-up%1").arg(sent)).result;
      if (result == AccountRoutes::TooManyAttempts) {
        EXPECT_EQ(checks(), before) << "a refused guess was checked";
        return;
      }
      ASSERT_EQ(result, -7) << from;
    }
    FAIL() << "more than the budget checked";
  }

  // 找回密码 as the app goes through it, from 127.0.0.1: the SMS code, its
  // verification, the new password.
  bool resetBySmsCode(const QString &phone, const QString &password) {
    httplib::Client http("127.0.0.1", host->httpPort());
    const std::string mobile = phone.toStdString();
    auto sent = http.Post(Standin::apiPrefix() + "Public/GetValidateCode", httplib::Params{{"mobile", mobile}, {"type", "3"}});
    auto last = http.Get("/standin/lastcode?phone=" + mobile);
    if (!sent || sent->body != "1" || !last) return false;
    const std::string code =
        QJsonDocument::fromJson(QByteArray::fromStdString(last->body)).object()["code"].toString().toStdString();
    auto proved = http.Post(Standin::apiPrefix() + "Public/Verification",
                            httplib::Headers{{"cuserm", QByteArray::fromStdString(code).toBase64().toStdString()}},
                            httplib::Params{{"mobile", mobile}, {"code", code}, {"type", "3"}});
    if (!proved) return false;
    auto changed = http.Post(Standin::apiPrefix() + "Account/ChangePasswordAPP",
                             httplib::Headers{{"phone", mobile}, {"cuser", ""}, {"vcCode", proved->get_header_value("vcCode")}},
                             httplib::Params{{"OldPassword", ""},
                                             {"NewPassword", password.toStdString()},
                                             {"ConfirmPassword", password.toStdString()}});
    return changed && QJsonDocument::fromJson(QByteArray::fromStdString(changed->body)).object()["Result"].toInt() == 1;
  }

  QTemporaryDir fixtures, state;
  std::shared_ptr<VirtualClock> clock;
  int guessingBlocks_ = 0;
  std::unique_ptr<Standin> host;
};

// Wrong passwords count where they came from: ten for a phone from one block
// refuse that block, right password or not, in the words the login screen
// shows for too many attempts, until the window has passed, while the member
// signs in from another block at once.
TEST_F(SignInLimits, TenWrongPasswordsRefuseOnlyTheBlockTheyCameFrom) {
  const char *const guessing = "127.0.0.1";  // the block of login()
  for (int i = 0; i < AccountRoutes::kMaxWrongPasswords - 1; ++i) EXPECT_EQ(login(kLimitsPhone, "guess" + QString::number(i)), -7);
  // Nine wrong ones leave the right password working, and it clears the block's count.
  EXPECT_EQ(login(kLimitsPhone, kLimitsPassword), 1);
  for (int i = 0; i < AccountRoutes::kMaxWrongPasswords; ++i) EXPECT_EQ(login(kLimitsPhone, "guess" + QString::number(i)), -7);
  const qint64 checked = checks();
  EXPECT_EQ(loginFrom(host->httpPort(), guessing, kLimitsPhone, kLimitsPassword).result, AccountRoutes::TooManyAttempts)
      << "the right password must not get through the guessing block";
  EXPECT_EQ(loginFrom(host->httpPort(), "127.0.0.77", kLimitsPhone, kLimitsPassword).result, AccountRoutes::TooManyAttempts)
      << "another address of the guessing block";
  EXPECT_EQ(checks(), checked) << "a refused attempt was checked";
  const LoginAnswer member = loginFrom(host->httpPort(), "127.0.1.1", kLimitsPhone, kLimitsPassword);
  EXPECT_EQ(member.result, 1) << "the member refused for a stranger's guesses";
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), member.token), "100231");
  // Another phone from the guessing block is not affected.
  EXPECT_EQ(login("13900000004", "pass000004"), -16);
  clock->advance(AccountRoutes::kWrongPasswordWindowSeconds - 60);
  EXPECT_EQ(login(kLimitsPhone, kLimitsPassword), AccountRoutes::TooManyAttempts);
  clock->advance(61);
  EXPECT_EQ(login(kLimitsPhone, kLimitsPassword), 1);
}

// Wrong passwords sent together from one block count as many as come, not
// as many as were checked before the first was counted.
TEST_F(SignInLimits, GuessesSentTogetherFromOneBlockGetNoMoreThanItsShare) {
  std::vector<std::thread> guesses;
  std::atomic<int> wrong{0}, refused{0};
  for (int i = 0; i < 3 * AccountRoutes::kMaxWrongPasswords; ++i)
    guesses.emplace_back([&, i] {
      const int result = loginFrom(host->httpPort(), "127.0.2.1", kLimitsPhone, "together" + QString::number(i)).result;
      wrong += result == -7;
      refused += result == AccountRoutes::TooManyAttempts;
    });
  for (std::thread &t : guesses) t.join();
  EXPECT_EQ(checks(), AccountRoutes::kMaxWrongPasswords);
  EXPECT_EQ(wrong, AccountRoutes::kMaxWrongPasswords);
  EXPECT_EQ(refused, 2 * AccountRoutes::kMaxWrongPasswords);
  EXPECT_EQ(loginFrom(host->httpPort(), "127.0.3.1", kLimitsPhone, kLimitsPassword).result, 1);
}

// Strangers' guesses for one phone from 200 blocks, ten from each (each
// block's share), sent 32 at a time: the phone's budget is checked and no
// more; beyond it every attempt from a block the member never signed in from
// is refused unchecked, his right password too. The block he signed in from
// before is outside the budget: he signs in there at once. The budget renews
// at its pace: one attempt's worth later, a new block is checked again.
TEST_F(SignInLimits, StrangersFromManyBlocksShareOnePhonesBudget) {
  ASSERT_EQ(loginFrom(host->httpPort(), "127.0.1.1", kLimitsPhone, kLimitsPassword).result, 1) << "his own place";
  const qint64 before = checks();
  constexpr int kBlocks = 200, kSenders = 32;
  std::atomic<int> next{0}, wrong{0}, refused{0}, other{0};
  std::vector<std::thread> senders;
  for (int s = 0; s < kSenders; ++s)
    senders.emplace_back([&] {
      for (int i = next++; i < kBlocks * AccountRoutes::kMaxWrongPasswords; i = next++) {
        const std::string from = "127.1." + std::to_string(i % kBlocks) + ".9";
        const int result = loginFrom(host->httpPort(), from.c_str(), kLimitsPhone, "guess" + QString::number(i)).result;
        (result == -7 ? wrong : result == AccountRoutes::TooManyAttempts ? refused : other)++;
      }
    });
  for (std::thread &t : senders) t.join();
  EXPECT_EQ(checks() - before, AccountRoutes::kGuessesPerPhone) << "checks beyond the budget, or short of it";
  EXPECT_EQ(wrong, AccountRoutes::kGuessesPerPhone);
  EXPECT_EQ(refused, kBlocks * AccountRoutes::kMaxWrongPasswords - AccountRoutes::kGuessesPerPhone);
  EXPECT_EQ(other, 0);

  EXPECT_EQ(loginFrom(host->httpPort(), "127.3.0.9", kLimitsPhone, kLimitsPassword).result, AccountRoutes::TooManyAttempts)
      << "a new place beyond the budget";
  EXPECT_EQ(checks() - before, AccountRoutes::kGuessesPerPhone);
  const LoginAnswer member = loginFrom(host->httpPort(), "127.0.1.77", kLimitsPhone, kLimitsPassword);
  EXPECT_EQ(member.result, 1) << "the member refused at his own place";
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), member.token), "100231");

  clock->advance(double(AccountRoutes::kGuessBudgetSeconds) / AccountRoutes::kGuessesPerPhone);
  EXPECT_EQ(loginFrom(host->httpPort(), "127.3.1.9", kLimitsPhone, kLimitsPassword).result, 1)
      << "the renewed attempt of the budget";
  EXPECT_EQ(loginFrom(host->httpPort(), "127.3.2.9", kLimitsPhone, "guess-again").result, -7)
      << "a right password gives its attempt back";
  EXPECT_EQ(loginFrom(host->httpPort(), "127.3.3.9", kLimitsPhone, kLimitsPassword).result, AccountRoutes::TooManyAttempts);
}

// The member's places are kept with the host's state, his newest few: after
// a restart the ones he used last are outside the phone's budget, the one he
// used longest ago no more.
TEST_F(SignInLimits, TheMembersNewestPlacesOutliveARestart) {
  const auto place = [](int i) { return "127.0." + std::to_string(10 + i) + ".1"; };
  for (int i = 0; i <= AccountRoutes::kPlacesPerMember; ++i)
    ASSERT_EQ(loginFrom(host->httpPort(), place(i).c_str(), kLimitsPhone, kLimitsPassword).result, 1) << place(i);
  host.reset();
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start());
  useUpTheBudget();
  struct Case {
    std::string from;
    int result;
  };
  const Case cases[] = {{place(0), AccountRoutes::TooManyAttempts},
                        {place(1), 1},
                        {place(AccountRoutes::kPlacesPerMember), 1},
                        {"127.3.0.1", AccountRoutes::TooManyAttempts}};
  for (const Case &c : cases)
    EXPECT_EQ(loginFrom(host->httpPort(), c.from.c_str(), kLimitsPhone, kLimitsPassword).result, c.result) << c.from;
}

// 找回密码 by SMS code works whatever strangers guessed, and the new password
// starts afresh: the member signs in anywhere, the blocks that guessed the
// old one included. Of his places only the one he reset it from counts on:
// another may have been whoever had the old password.
TEST_F(SignInLimits, APasswordResetBySmsCodeLetsTheMemberInAnywhere) {
  ASSERT_EQ(loginFrom(host->httpPort(), "127.0.1.1", kLimitsPhone, kLimitsPassword).result, 1) << "an old place";
  const char *const guessing = "127.4.0.9";
  for (int i = 0; i < AccountRoutes::kMaxWrongPasswords; ++i)
    ASSERT_EQ(loginFrom(host->httpPort(), guessing, kLimitsPhone, "guess" + QString::number(i)).result, -7);
  useUpTheBudget();
  ASSERT_EQ(loginFrom(host->httpPort(), "127.5.0.9", kLimitsPhone, kLimitsPassword).result, AccountRoutes::TooManyAttempts);

  const QString renewed = QStringLiteral("renewed-pass1");
  ASSERT_TRUE(resetBySmsCode(kLimitsPhone, renewed));  // from 127.0.0.1
  EXPECT_EQ(loginFrom(host->httpPort(), "127.5.0.9", kLimitsPhone, kLimitsPassword).result, -7) << "the old password";
  for (const char *from : {"127.5.0.9", guessing, "127.6.0.9"})
    EXPECT_EQ(loginFrom(host->httpPort(), from, kLimitsPhone, renewed).result, 1) << from;

  useUpTheBudget();
  EXPECT_EQ(loginFrom(host->httpPort(), "127.0.0.5", kLimitsPhone, renewed).result, 1) << "the block he reset from";
  EXPECT_EQ(loginFrom(host->httpPort(), "127.0.1.1", kLimitsPhone, renewed).result, AccountRoutes::TooManyAttempts)
      << "a place of the old password";
}

// The budget renews at an even pace and forgets a key once full again; a
// sweep looks only at the keys it takes, plus one.
TEST(GuessBudget, RenewsAtItsPaceAndForgetsFullKeys) {
  GuessBudget budget(4, 400);  // one back every 100 s
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(budget.take("a", 0)) << i;
  EXPECT_FALSE(budget.take("a", 0));
  EXPECT_FALSE(budget.take("a", 99.9));
  EXPECT_TRUE(budget.take("a", 100)) << "one renewed";
  EXPECT_FALSE(budget.take("a", 100));
  budget.giveBack("a", 100);
  EXPECT_TRUE(budget.take("a", 100)) << "one given back";
  EXPECT_DOUBLE_EQ(budget.left("a", 300), 2);
  EXPECT_DOUBLE_EQ(budget.left("b", 300), 4) << "a key not kept";
  EXPECT_TRUE(budget.take("b", 300));
  budget.giveBack("b", 300);
  EXPECT_EQ(budget.size(), 1) << "a full budget is forgotten";
  constexpr int kKeys = 1000;
  for (int key = 0; key < kKeys; ++key) EXPECT_TRUE(budget.take(QString::number(key), 400));
  const qint64 before = budget.visited();
  EXPECT_EQ(budget.left("a", 799), 4);
  EXPECT_EQ(budget.size(), kKeys) << "a's last change was at 100: gone";
  EXPECT_LE(budget.visited() - before, 2);
  EXPECT_EQ(budget.left("0", 840), 4) << "the next sweep, a tenth of the window later";
  EXPECT_EQ(budget.size(), 0);
  EXPECT_LE(budget.visited() - before, kKeys + 2);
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
