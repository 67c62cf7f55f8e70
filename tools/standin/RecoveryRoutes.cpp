// Password recovery on the API host. The "vcCode" token of a recovery
// verification is bound to the phone it proved; the look-up, the identity
// check and the password change all act on that phone only. The identity
// step cannot be skipped when the member has one on record. A new password,
// reset or changed, ends every session of the member. Passwords are stored as
// salted hashes and never logged.
#include "RecoveryRoutes.h"

#include <QJsonDocument>
#include "RouteKit.h"
#include <QJsonObject>
#include <httplib.h>
#include <mutex>

#include "AccountRoutes.h"
#include "Clock.h"
#include "MeRoutes.h"
#include "PasswordHash.h"
#include "ProfileRoutes.h"
#include "Routes.h"
#include "SeedData.h"
#include "SignInFailures.h"
#include "SmsCodeBook.h"
#include "Standin.h"
#include "StandinAddress.h"
#include "StandinStore.h"

namespace {
constexpr int kMinimumPasswordLength = 6;

// Wrong old passwords of the signed-in change, in memory, by member and the
// password they guessed (its salt: a new password starts afresh). An attempt
// counts as wrong from before its check until it proves right, so attempts
// sent together get no more checks than the count allows.
struct RecoveryOldPasswordGuesses {
  static constexpr int kKeys = 16384;
  std::mutex mutex;
  SignInFailures byMember{recoveryroutes::kMaxWrongOldPasswords, recoveryroutes::kWrongOldPasswordSeconds, kKeys};
  qint64 checks = 0;

  // False, counting nothing, when the member's count is used up.
  bool take(const QString &key, double now) {
    std::lock_guard<std::mutex> lock(mutex);
    if (byMember.locked(key, now)) return false;
    byMember.record(key, now);
    ++checks;
    return true;
  }
  void right(const QString &key) {
    std::lock_guard<std::mutex> lock(mutex);
    byMember.forget(key);
  }
};

// Enough to recognise one's own record, not enough to read it off the screen.
QString maskedName(const QString &name) {
  return name.isEmpty() ? name : name.left(1) + QString(name.size() - 1, QLatin1Char('*'));
}
QString maskedNumber(const QString &number) {
  if (number.size() <= 8) return QString(number.size(), QLatin1Char('*'));
  return number.left(4) + QString(number.size() - 8, QLatin1Char('*')) + number.right(4);
}

QString requestBlock(const httplib::Request &req) {
  return QString::fromStdString(StandinAddress::block(req.remote_addr));
}

void handleLookup(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  SmsCodeBook &book = SmsCodeBook::of(standin);
  const QString tokenValue = header(req, "vcCode");
  const auto token = book.token(tokenValue);
  const QString phone = param(req, "p");
  if (!token || token->phone != phone) return reply(res, -1, QStringLiteral("验证已失效"));
  const auto identity = ProfileRoutes::identityOf(standin.store(), phone);
  if (!identity) return reply(res, 0, QStringLiteral("没有身份信息"));
  const QString kind = param(req, "t");
  if (kind == "1") {
    return reply(res, 1, QString(),
                 QJsonObject{{"Name", maskedName(identity->name)}, {"Code", maskedNumber(identity->number)}});
  }
  if (kind == "2") {
    if (ProfileRoutes::sameIdNumber(identity->number, param(req, "c"))) {
      book.markIdentityChecked(tokenValue);
      return reply(res, 1, QString());
    }
    book.failIdentity(tokenValue);
    return reply(res, 0, QStringLiteral("身份证号有误"));
  }
  reply(res, -1, QStringLiteral("参数错误"));
}

// The signed-in form from the settings screen: "OldPassword" typed, the
// session's member named by the "phone" and "cuser" headers. The old
// password is checked; a change voids every session of the member, so a
// changed password ends the other sign-ins too.
void handleSignedInChange(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString member = AccountRoutes::memberForToken(standin.store(), header(req, "token").trimmed());
  if (member.isEmpty()) return reply(res, AccountRoutes::IllegalLogin, QStringLiteral("登录已失效，请重新登录"));
  const QString phone = MeRoutes::phoneOf(standin.store(), member);
  if (phone.isEmpty() || header(req, "phone") != phone || header(req, "cuser") != member)
    return reply(res, -1, QStringLiteral("验证已失效"));
  const QString password = param(req, "NewPassword");
  if (password.size() < kMinimumPasswordLength || password != param(req, "ConfirmPassword"))
    return reply(res, -3, QStringLiteral("密码不符合要求"));
  // Whoever holds the member's session (a phone left unlocked, a stolen
  // token) gets a few tries at his password, never a guessing run.
  SeedData::Member held;
  if (!SeedData::findByPhone(standin.store(), phone, &held)) return reply(res, 0, QStringLiteral("修改失败"));
  RecoveryOldPasswordGuesses &guesses = standin.store().companion<RecoveryOldPasswordGuesses>();
  const QString guessed = member + QLatin1Char(' ') + held.passwordHash.value(QStringLiteral("salt")).toString();
  if (!guesses.take(guessed, Clock::instance().now()))
    return reply(res, AccountRoutes::TooManyAttempts, QStringLiteral("登录尝试过于频繁，请稍后再试"));
  bool oldMatches = false;
  const QJsonObject hash = PasswordHash::make(password);
  const bool stored = standin.store().update(QStringLiteral("members"), [&](QJsonObject &doc) {
    QJsonObject byPhone = doc.value("byPhone").toObject();
    QJsonObject entry = byPhone.value(phone).toObject();
    oldMatches = PasswordHash::verify(entry.value("password").toObject(), param(req, "OldPassword"));
    if (!oldMatches || hash.isEmpty()) return false;
    entry.insert("password", hash);
    byPhone.insert(phone, entry);
    doc.insert("byPhone", byPhone);
    return true;
  });
  if (!oldMatches) return reply(res, -4, QStringLiteral("原密码错误"));
  guesses.right(guessed);
  if (!stored) return reply(res, 0, QStringLiteral("修改失败"));
  AccountRoutes::passwordChanged(standin.store(), member, requestBlock(req));
  reply(res, 1, QStringLiteral("修改成功"));
}

void handleChangePassword(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  // Recovery sends an empty old password; the settings screen the typed one.
  if (!param(req, "OldPassword").isEmpty()) return handleSignedInChange(standin, req, res);
  SmsCodeBook &book = SmsCodeBook::of(standin);
  const QString tokenValue = header(req, "vcCode");
  const auto token = book.token(tokenValue);
  const QString phone = header(req, "phone");
  if (!token || token->phone != phone) return reply(res, -1, QStringLiteral("验证已失效"));
  if (token->needsIdentity && !token->identityChecked) return reply(res, -2, QStringLiteral("请先验证身份"));
  const QString password = param(req, "NewPassword");
  if (password.size() < kMinimumPasswordLength || password != param(req, "ConfirmPassword"))
    return reply(res, -3, QStringLiteral("密码不符合要求"));
  const QJsonObject hash = PasswordHash::make(password);
  const bool stored = standin.store().update(QStringLiteral("members"), [&](QJsonObject &doc) {
    QJsonObject byPhone = doc.value("byPhone").toObject();
    if (!byPhone.value(phone).isObject()) return false;
    QJsonObject entry = byPhone.value(phone).toObject();
    entry.insert("password", hash);
    byPhone.insert(phone, entry);
    doc.insert("byPhone", byPhone);
    return true;
  });
  if (!stored) return reply(res, 0, QStringLiteral("修改失败"));
  // One change a proof.
  book.dropToken(tokenValue);
  // A member resets his password when someone else may hold it: every
  // session of his ends, as a change in settings ends them, and of his places
  // only the one he proved his phone from counts on. Guesses at the old
  // password count no more either.
  SeedData::Member member;
  if (SeedData::findByPhone(standin.store(), phone, &member))
    AccountRoutes::passwordChanged(standin.store(), member.record.value(QStringLiteral("cruID")).toString(),
                                   requestBlock(req));
  reply(res, 1, QStringLiteral("修改成功"));
}
}  // namespace

qint64 recoveryroutes::oldPasswordChecks(StandinStore &store) {
  RecoveryOldPasswordGuesses &guesses = store.companion<RecoveryOldPasswordGuesses>();
  std::lock_guard<std::mutex> lock(guesses.mutex);
  return guesses.checks;
}

void registerRecoveryRoutes(Standin &standin) {
  auto &http = standin.http();
  const std::string api = Standin::apiPrefix();
  http.Post(api + "API/FindPwdGetUser",
            [&standin](const httplib::Request &req, httplib::Response &res) { handleLookup(standin, req, res); });
  http.Post(api + "Account/ChangePasswordAPP", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleChangePassword(standin, req, res);
  });
}
