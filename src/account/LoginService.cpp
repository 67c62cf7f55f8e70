/*
 * Turns a phone and password into the parameters of a login request, sorts the reply into one of
 * four outcomes, and signs the member in to messaging. A caller runs checkInput, then prepare,
 * then send; readReply takes the envelope apart, and for a Result of 1 the member record is
 * decrypted from its Data text. The class keeps no state of its own: what prepare stores goes to
 * Preferences and SessionStore. Messaging is a separate step that needs the account id from the
 * decoded record.
 */
#include "LoginService.h"

#include "ApiRequestHandle.h"
#include "BuildConfig.h"
#include "Dispatch.h"
#include "ImClient.h"
#include "JsonText.h"
#include "LoginManager.h"
#include "LoginRefusals.h"
#include "Preferences.h"
#include "SecurityUtil.h"
#include "SessionStore.h"
#include "Util.h"
#include "Value.h"

namespace {
// A missing key, a failed decryption and text that is not a JSON object all come back as an empty
// map, which readReply reports as Undecodable.
QVariantMap decodeRecord(const QVariantMap &envelope) {
  const QVariantMap serverKey = Util::returnKeyAndIv();
  if (serverKey.isEmpty()) return {};
  const std::optional<QString> text =
      SecurityUtil::decryptAESData(Value::str(envelope.value(QStringLiteral("Data"))),
                                   serverKey.value(QStringLiteral("key")).toString(),
                                   serverKey.value(QStringLiteral("iv")).toString());
  const QVariant parsed = text ? JsonText::parseText(*text) : QVariant();
  return Value::isMap(parsed) ? parsed.toMap() : QVariantMap();
}
}  // namespace

bool LoginService::isPhoneShape(const QString &phone) {
  return phone.size() == 11 && phone.startsWith(QLatin1Char('1'));
}

LoginService::InputCheck LoginService::checkInput(const QString &phone, const QString &password) {
  if (!isPhoneShape(phone)) return InputCheck::BadPhone;
  if (password.size() < kMinimumPasswordLength) return InputCheck::ShortPassword;
  return InputCheck::Ok;
}

std::optional<QVariantMap> LoginService::prepare(const QString &phone, const QString &password) {
  Preferences &prefs = Preferences::standard();
  // Must come before getKeyAndIv, which would otherwise work from the number of an earlier
  // attempt.
  prefs.setObject(SessionStore::kTempPhone, phone);
  const QVariantMap pieces = Util::getKeyAndIv();
  const std::optional<QString> coded = SecurityUtil::encryptAESData(
      phone + password, pieces.value(QStringLiteral("key")).toString(), pieces.value(QStringLiteral("iv")).toString());
  // On failure only the phone has been stored; the key pieces and the password are written once
  // the coding has worked.
  if (pieces.isEmpty() || !coded) return std::nullopt;
  for (const QString &key : {SessionStore::kCct, SessionStore::kBt, SessionStore::kAt})
    prefs.setObject(key, pieces.value(key));
  SessionStore::setSessionPassword(password);
  prefs.synchronize();
  return QVariantMap{{QStringLiteral("UserName"), phone},
                     {QStringLiteral("Password"), *coded},
                     {QStringLiteral("RememberMe"), QStringLiteral("false")}};
}

void LoginService::send(ApiRequestHandle *handle, const QVariantMap &parameters,
                        std::function<void(const Reply &)> completion) {
  handle->requestWithURL(QStringLiteral("Account/App_Login1"), parameters, ApiRequestHandle::POST, QString(), QString(),
                         QString(), [completion](const QVariant &reply, bool) {
                           if (completion) completion(readReply(reply));
                         });
}

LoginService::Reply LoginService::readReply(const QVariant &reply) {
  Reply out;
  // Anything but a map is treated as an empty reply and so keeps the default kind, Disconnected.
  const QVariantMap envelope = Value::isMap(reply) ? reply.toMap() : QVariantMap();
  // The handle passes an empty reply on a transport failure.
  if (envelope.isEmpty()) {
    out.alertText = QString::fromUtf8(LoginManager::kHostUnreachableText);
    return out;
  }
  out.result = Value::longLongValue(envelope.value(QStringLiteral("Result")));
  if (out.result == 1) {
    out.record = decodeRecord(envelope);
    out.kind = out.record.isEmpty() ? Reply::Kind::Undecodable : Reply::Kind::SignedIn;
    return out;
  }
  out.kind = Reply::Kind::Refused;
  out.alertText = LoginRefusals::text(out.result);
  // A code without an entry keeps profileStep at -1, so handleReply in LoginView shows the alert
  // and opens no form.
  if (const LoginRefusals::Refusal *r = LoginRefusals::find(out.result)) out.profileStep = r->profileStep;
  return out;
}

QString LoginService::messagingAccount(const QVariantMap &record) {
  return Value::str(record.value(QStringLiteral("cruID")));
}

void LoginService::signInToMessaging(const QString &account, bool registerFirst,
                                     ImChatService::LoginCompletion completion) {
  const QString password = QString::fromUtf8(BuildConfig::kImPassword);
  // Captures by value, as the block on the global queue and the registration callback may run
  // after the caller's references are gone.
  auto signIn = [account, password, completion] {
    ImClient::shared().chatService().signIn(account, password, completion);
  };
  Dispatch::globalAsync([registerFirst, account, password, signIn] {
    if (!registerFirst) return signIn();
    // An account that exists already fails here; the sign-in goes on anyway.
    ImClient::shared().chatService().registerAccount(account, password,
                                                     [signIn](const QString &, const QString &, const ImError &) { signIn(); });
  });
}

QString LoginService::messagingFailureText(const ImError &error, const QString &plain) {
  switch (error.code()) {
    case ImError::TooManyAttempts:
    case ImError::HostBusy:
    case ImError::Unauthorized: return QStringLiteral("登录失败：") + error.description();
    default: return plain;
  }
}
