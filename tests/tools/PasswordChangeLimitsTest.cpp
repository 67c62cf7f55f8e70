// The password change in settings checks the old password a member types,
// with his session: whoever holds the session gets a few tries at it, never a
// guessing run, from however many blocks.
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

#include "AccountRoutes.h"
#include "Clock.h"
#include "PasswordHash.h"
#include "RecoveryRoutes.h"
#include "SeedData.h"
#include "Standin.h"
#include "StandinLogin.h"
#include "StandinSeed.h"

namespace {

using namespace standinlogin;

const QString kChangePhone = QStringLiteral("13800138001");
const QString kChangePassword = QStringLiteral("zhangwei123");
const QString kChangeNew = QStringLiteral("xinmima2026");
const QString kTooMany = QStringLiteral("登录尝试过于频繁，请稍后再试");

class PasswordChangeLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1.7e9);
    Clock::install(clock);
    host = StandinSeed::start(fixtures, state.path(),
                              QJsonArray{QJsonObject{{"phone", kChangePhone},
                                                     {"password", kChangePassword},
                                                     {"record", QJsonObject{{"cruID", "100231"}, {"isOver", 1}}}}});
    ASSERT_TRUE(host);
    token = loginFrom(host->httpPort(), "127.0.1.1", kChangePhone, kChangePassword).token.toStdString();
    ASSERT_FALSE(token.empty());
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }

  // The settings' change with the member's session, as the app sends it, from `from`.
  QJsonObject change(const char *from, const QString &old) {
    const std::string body = "OldPassword=" + QUrl::toPercentEncoding(old).toStdString() + "&NewPassword=" +
                             kChangeNew.toStdString() + "&ConfirmPassword=" + kChangeNew.toStdString();
    return replyBody(postFrom(host->httpPort(), from, "Account/ChangePasswordAPP",
                              "token: " + token + "\r\nphone: " + kChangePhone.toStdString() + "\r\ncuser: 100231\r\n",
                              body));
  }
  qint64 checks() { return recoveryroutes::oldPasswordChecks(host->store()); }
  bool passwordIs(const QString &password) {
    SeedData::Member m;
    return SeedData::findByPhone(host->store(), kChangePhone, &m) && PasswordHash::verify(m.passwordHash, password);
  }

  QTemporaryDir fixtures, state;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> host;
  std::string token;
};

// 100 wrong old passwords sent together from twenty blocks: the member's five
// are checked, the rest refused unchecked in the words the app shows; the
// right one is refused too until the window has passed, then changes it.
TEST_F(PasswordChangeLimits, WrongOldPasswordsAreCheckedOnlyUpToTheMembersCount) {
  constexpr int kBlocks = 20, kEach = 5;
  std::atomic<int> wrong{0}, refused{0}, other{0};
  std::vector<std::thread> senders;
  for (int b = 0; b < kBlocks; ++b)
    senders.emplace_back([&, b] {
      const std::string from = "127.4." + std::to_string(b) + ".9";
      for (int i = 0; i < kEach; ++i) {
        const QJsonObject answer = change(from.c_str(), QStringLiteral("guess%1-%2").arg(b).arg(i));
        const int result = answer.value("Result").toInt();
        if (result == -4) ++wrong;
        else if (result == AccountRoutes::TooManyAttempts && answer.value("Message").toString() == kTooMany) ++refused;
        else ++other;
      }
    });
  for (std::thread &t : senders) t.join();
  EXPECT_EQ(checks(), recoveryroutes::kMaxWrongOldPasswords);
  EXPECT_EQ(wrong, recoveryroutes::kMaxWrongOldPasswords);
  EXPECT_EQ(refused, kBlocks * kEach - recoveryroutes::kMaxWrongOldPasswords);
  EXPECT_EQ(other, 0);

  // The right one from his own block, inside the window: not even checked.
  for (const double wait : {0.0, recoveryroutes::kWrongOldPasswordSeconds - 60}) {
    clock->advance(wait);
    const QJsonObject answer = change("127.0.1.1", kChangePassword);
    EXPECT_EQ(answer.value("Result").toInt(), AccountRoutes::TooManyAttempts) << wait;
    EXPECT_EQ(answer.value("Message").toString(), kTooMany);
  }
  EXPECT_EQ(checks(), recoveryroutes::kMaxWrongOldPasswords);
  EXPECT_TRUE(passwordIs(kChangePassword));

  clock->advance(61);
  EXPECT_EQ(change("127.0.1.1", kChangePassword).value("Result").toInt(), 1) << "the right one after the wait";
  EXPECT_TRUE(passwordIs(kChangeNew));
}

}  // namespace
