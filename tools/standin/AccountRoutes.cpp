// Sign-in on the API host. The client codes "phone followed by password" with
// a key cut from its phone and its random text ("cct" from "bt"); the reply's
// record is coded with a key cut from the host's own fresh random text, whose
// pieces go back as reply headers. No secret is ever written to the log.
#include "AccountRoutes.h"
#include "Clock.h"
#include "RouteKit.h"
#include "PasswordHash.h"
#include "ProfileRoutes.h"
#include "Routes.h"
#include "SecurityUtil.h"
#include "SeedData.h"
#include "SmsCodeBook.h"
#include "Standin.h"
#include "StandinStore.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <httplib.h>
#include <limits>

namespace {
constexpr int kPhoneLength = 11;
constexpr int kCutLength = 8;
constexpr int kCutStarts = 13;
constexpr qint64 kRandomTextBase = -6140372958800000000LL;
static_assert(kRandomTextBase + qint64(std::numeric_limits<quint32>::max()) <= -1000000000000000000LL);
const QString kSignInFailures = QStringLiteral("sign_in_failures");
// Identity given but the card photo not yet accepted.
constexpr int kIdentityAwaitingPhoto = -17;



// Key of the session coding: phone[4,4) + random[start,8) + phone[7,4).
QString cutKey(const QString &phone, const QString &random, qint64 start) {
  if (phone.size() != kPhoneLength || start < 0 || start + kCutLength > random.size()) return {};
  return phone.mid(4, 4) + random.mid(int(start), kCutLength) + phone.mid(7, 4);
}

QString reversed(const QString &s) {
  QString out;
  for (auto it = s.crbegin(); it != s.crend(); ++it) out.append(*it);
  return out;
}

// A non-negative decimal text that fits an int; -1 otherwise.
qint64 decimal(const QString &text) {
  bool ok = false;
  const int v = text.toInt(&ok);
  return ok && v >= 0 && text == QString::number(v) ? v : -1;
}

qint64 accountNowSeconds() { return qint64(Clock::instance().now()); }

// Wrong passwords of a phone still inside the window.
QJsonArray recentFailures(const QJsonObject &doc, const QString &phone, qint64 now) {
  QJsonArray kept;
  for (const QJsonValue &t : doc.value(phone).toArray())
    if (now - t.toInteger() < AccountRoutes::kWrongPasswordWindowSeconds) kept.append(t);
  return kept;
}

bool signInLocked(const StandinStore &store, const QString &phone) {
  return recentFailures(store.document(kSignInFailures), phone, accountNowSeconds()).size() >=
         AccountRoutes::kMaxWrongPasswords;
}

void countWrongPassword(StandinStore &store, const QString &phone) {
  const qint64 now = accountNowSeconds();
  store.update(kSignInFailures, [&](QJsonObject &doc) {
    // Phones whose failures have all aged out are forgotten.
    for (auto it = doc.begin(); it != doc.end();) {
      if (recentFailures(doc, it.key(), now).isEmpty()) it = doc.erase(it);
      else ++it;
    }
    QJsonArray failures = recentFailures(doc, phone, now);
    failures.append(now);
    doc.insert(phone, failures);
    return true;
  });
}

void forgetWrongPasswords(StandinStore &store, const QString &phone) {
  if (!store.document(kSignInFailures).contains(phone)) return;
  store.update(kSignInFailures, [&](QJsonObject &doc) {
    doc.remove(phone);
    return true;
  });
}

// The coded password, checked against the identity headers; the plain
// password, or nothing when the pieces do not fit together.
std::optional<QString> decodePassword(const httplib::Request &req, const QString &userName, const QString &coded) {
  const QString pu = header(req, "pu");
  const QString cct = header(req, "cct");
  const qint64 bt = decimal(header(req, "bt"));
  const qint64 at = decimal(header(req, "at"));
  if (pu != userName || at != bt + kCutLength) return std::nullopt;
  const QString key = cutKey(pu, cct, bt);
  if (key.isEmpty()) return std::nullopt;
  const std::optional<QString> plain = SecurityUtil::decryptAESData(coded, key, reversed(key));
  if (!plain || !plain->startsWith(userName)) return std::nullopt;
  const QString password = plain->mid(userName.size());
  const QString pl = header(req, "pl");
  if (!pl.isNull() && decimal(pl) != password.size()) return std::nullopt;
  return password;
}

void handleLogin(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString userName = QString::fromStdString(req.get_param_value("UserName"));
  const QString coded = QString::fromStdString(req.get_param_value("Password"));
  if (userName.isEmpty() || coded.isEmpty()) return reply(res, AccountRoutes::EmptyParameter, "空参数");

  const std::optional<QString> password = decodePassword(req, userName, coded);
  if (!password) return reply(res, AccountRoutes::IllegalLogin, "非法登录");

  SeedData::Member member;
  if (!SeedData::findByPhone(standin.store(), userName, &member))
    return reply(res, AccountRoutes::NoSuchMemberOrWrongPassword, "用户不存在或密码错误");
  // A phone that had too many wrong passwords lately is not even checked, so
  // guessing on cannot find the password.
  if (signInLocked(standin.store(), userName))
    return reply(res, AccountRoutes::NoSuchMemberOrWrongPassword, "用户不存在或密码错误");
  if (!PasswordHash::verify(member.passwordHash, *password)) {
    countWrongPassword(standin.store(), userName);
    return reply(res, AccountRoutes::NoSuchMemberOrWrongPassword, "用户不存在或密码错误");
  }
  forgetWrongPasswords(standin.store(), userName);
  switch (member.status) {
    case SeedData::Status::Unactivated: return reply(res, AccountRoutes::Unactivated, "用户未激活");
    case SeedData::Status::Incomplete: return reply(res, AccountRoutes::Incomplete, "用户资料不完善");
    case SeedData::Status::Unverified:
      // The app goes on to the identity step; the password just proved the phone.
      SmsCodeBook::of(standin).markProven(userName);
      if (ProfileRoutes::identityOf(standin.store(), userName))
        return reply(res, kIdentityAwaitingPhoto, "用户身份信息待验证");
      return reply(res, AccountRoutes::Unverified, "用户身份信息未验证");
    case SeedData::Status::Active: break;
  }

  auto *random = QRandomGenerator::system();
  const QString serverCct = QString::number(kRandomTextBase + qint64(random->generate()));
  const int serverBt = int(random->generate() % kCutStarts);
  const QString key = cutKey(userName, serverCct, serverBt);
  const QString text = QString::fromUtf8(QJsonDocument(member.record).toJson(QJsonDocument::Compact));
  const std::optional<QString> data = SecurityUtil::encryptAESData(text, key, reversed(key));
  if (key.isEmpty() || !data) {
    res.status = 500;
    return;
  }

  // The copy's own earlier session, named by the token it sends with every
  // request, is replaced rather than joined by this one.
  const QString token = AccountRoutes::openSession(standin.store(), member.record.value("cruID").toString(),
                                                   header(req, "token").trimmed());
  if (token.isEmpty()) {
    res.status = 500;
    return;
  }

  res.set_header("cct", serverCct.toStdString());
  res.set_header("bt", std::to_string(serverBt));
  res.set_header("pl", std::to_string(password->size()));
  res.set_header("Token", token.toStdString());
  reply(res, AccountRoutes::Ok, QString(), *data);
}
}  // namespace

void AccountRoutes::registerRoutes(Standin &standin) {
  SeedData::seed(standin.store(), standin.accounts());
  standin.http().Post(Standin::apiPrefix() + "Account/App_Login1",
                      [&standin](const httplib::Request &req, httplib::Response &res) { handleLogin(standin, req, res); });
}

void registerAccountRoutes(Standin &standin) { AccountRoutes::registerRoutes(standin); }
