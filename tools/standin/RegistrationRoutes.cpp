// Registration: the host hands out a captcha image with its code in the
// "cuser" reply header and keeps only a hash of what it handed out; the
// registration must bring back a header it issued, within its time, with the
// typed code. New members start unactivated and get their messaging account
// with the shared messaging password. No password or code is logged.
#include "RegistrationRoutes.h"
#include "RouteKit.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <httplib.h>

#include "BuildConfig.h"
#include "CaptchaPicture.h"
#include "Clock.h"
#include "ImAccountBook.h"
#include "PasswordHash.h"
#include "Routes.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {
const QString kCaptchas = QStringLiteral("captchas");
constexpr int kMaxOpenCaptchas = 2000;
constexpr qint64 kFirstMemberId = 100300;


QString captchaKey(const QString &cuser) {
  return QString::fromLatin1(QCryptographicHash::hash(cuser.toLatin1(), QCryptographicHash::Sha256).toHex());
}

qint64 nowSeconds() { return qint64(Clock::instance().now()); }


// Forgets captchas past their time, and the oldest ones when too many are open.
void prune(QJsonObject &doc, qint64 now) {
  for (auto it = doc.begin(); it != doc.end();) {
    if (now - it.value().toInteger() > RegistrationRoutes::kCaptchaSeconds)
      it = doc.erase(it);
    else
      ++it;
  }
  while (doc.size() > kMaxOpenCaptchas) {
    auto oldest = doc.begin();
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.value().toInteger() < oldest.value().toInteger()) oldest = it;
    doc.erase(oldest);
  }
}

void handleCaptcha(Standin &standin, httplib::Response &res) {
  const QString code = RegistrationRoutes::randomCode();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!CaptchaPicture::draw(code).save(&buffer, "PNG")) {
    res.status = 500;
    return;
  }
  const QString cuser = QString::fromLatin1(code.toLatin1().toBase64());
  const qint64 now = nowSeconds();
  standin.store().update(kCaptchas, [&](QJsonObject &doc) {
    prune(doc, now);
    doc.insert(captchaKey(cuser), now);
    return true;
  });
  res.set_header("cuser", cuser.toStdString());
  res.set_content(png.constData(), size_t(png.size()), "image/png");
}

// True when the header was handed out here, is still good, and carries the
// typed code; a good one is used up.
bool takeCaptcha(StandinStore &store, const QString &cuser, const QString &typed) {
  if (cuser.isEmpty() || typed.isEmpty()) return false;
  const auto decoded = QByteArray::fromBase64Encoding(cuser.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || QString::fromLatin1(*decoded).compare(typed.trimmed(), Qt::CaseInsensitive) != 0) return false;
  const qint64 now = nowSeconds();
  return store.update(kCaptchas, [&](QJsonObject &doc) {
    prune(doc, now);
    const QString key = captchaKey(cuser);
    if (!doc.contains(key)) return false;
    doc.remove(key);
    return true;
  });
}

// A new member has a short public id and, until the identity step names
// them, the guest name "游客_" and that id, so no list shows a bare id, and
// the sex -1 of a member without a verified identity.
QJsonObject newRecord(const QString &cruID, const QString &phone) {
  const QString suid = QStringLiteral("5") + cruID;
  return {{"cruID", cruID},          {"sName", ""},         {"isOver", 0},
          {"SUID", suid},            {"yl3", QStringLiteral("游客_") + suid},
          {"yl2", ""},               {"sPhone", phone},
          {"sProvicne", ""},         {"currentIntegral", 0}, {"currentLevel", "0"},
          {"currentTitle", ""},      {"goldMedalNum", 0},   {"silverMedalNum", 0}, {"sex", -1},
          {"isPhoneSearch", "1"},    {"isCodeSearch", "1"}, {"isShowCredit", "1"},
          {"isFaceSearch", "0"},     {"isNewMsgAlert", "1"}, {"isPeopleNearby", "1"},
          {"createTime", Clock::instance().currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))}};
}

void handleRegister(Standin &standin, const httplib::Request &req, httplib::Response &res) {
  const QString phone = param(req, "UserName");
  const QString password = param(req, "Password");
  const QString confirm = param(req, "ConfirmPassword");
  if (!isPhone(phone) || password.size() < 6 || password.size() > 18 || password != confirm)
    return bareInteger(res, RegistrationRoutes::BadParameters);
  const QString cuser = req.has_header("cuser") ? QString::fromStdString(req.get_header_value("cuser")) : QString();
  if (!takeCaptcha(standin.store(), cuser, param(req, "ValidateCode")))
    return bareInteger(res, RegistrationRoutes::BadCaptcha);

  // Hashed outside the lock; the check for a taken phone and the insert are one step.
  const QJsonObject hash = PasswordHash::make(password);
  bool taken = false;
  QString cruID;
  const bool stored = standin.store().update(kMembers, [&](QJsonObject &doc) {
    QJsonObject byPhone = doc.value(kByPhone).toObject();
    if (byPhone.contains(phone)) {
      taken = true;
      return false;
    }
    qint64 next = kFirstMemberId;
    for (const QJsonValue &m : byPhone)
      next = std::max(next, m.toObject().value("record").toObject().value("cruID").toString().toLongLong() + 1);
    cruID = QString::number(next);
    byPhone.insert(phone, QJsonObject{{"password", hash}, {"status", "unactivated"}, {"record", newRecord(cruID, phone)}});
    doc.insert(kByPhone, byPhone);
    return true;
  });
  if (taken) return bareInteger(res, RegistrationRoutes::PhoneTaken);
  if (!stored) return bareInteger(res, RegistrationRoutes::StoreFailed);
  // The new member's messaging account is made here; one that exists already
  // was taken by someone else, so the registration fails rather than share it.
  const auto account = standin.accounts().registerAccount(cruID, QString::fromUtf8(BuildConfig::kImPassword));
  if (account != ImAccountBook::Result::Ok) {
    // A member who could never chat is taken back, so the number can register again.
    standin.store().update(kMembers, [&](QJsonObject &doc) {
      QJsonObject byPhone = doc.value(kByPhone).toObject();
      byPhone.remove(phone);
      doc.insert(kByPhone, byPhone);
      return true;
    });
    return bareInteger(res, RegistrationRoutes::StoreFailed);
  }
  bareInteger(res, RegistrationRoutes::Ok);
}
}  // namespace

QString RegistrationRoutes::randomCode() {
  const QByteArray alphabet(kAlphabet);
  QString code;
  for (int i = 0; i < kCodeLength; ++i)
    code.append(QLatin1Char(alphabet.at(int(QRandomGenerator::system()->bounded(alphabet.size())))));
  return code;
}

void RegistrationRoutes::registerRoutes(Standin &standin) {
  const std::string api = Standin::apiPrefix();
  standin.http().Post(api + "Home/GetValidateCode",
                      [&standin](const httplib::Request &, httplib::Response &res) { handleCaptcha(standin, res); });
  standin.http().Post(api + "Account/RegisterMobile", [&standin](const httplib::Request &req, httplib::Response &res) {
    handleRegister(standin, req, res);
  });
}

void registerRegistrationRoutes(Standin &standin) { RegistrationRoutes::registerRoutes(standin); }
