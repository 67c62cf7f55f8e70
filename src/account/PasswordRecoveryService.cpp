/*
 * Carries a password recovery from the SMS code to the new password, each step relying on what the
 * one before left in the shared state s_. requestCode stores the code data, verify turns it into
 * vcCode and provenPhone, and the identity lookups and changePassword send those two instead of
 * asking for the phone again. The identity steps are needed when verify answers NeedIdentity.
 * Requests go out over shared clients, so earlier ones are cancelled before the next step is sent.
 */
#include "PasswordRecoveryService.h"

#include <QPointer>
#include <QVariantMap>
#include <memory>

#include "ApiHttpClient.h"
#include "SmsCodeService.h"
#include "Value.h"

namespace {
// Serves both identity steps, which differ in the t parameter: "1" fetches the registered
// identity, "2" checks a typed number.
const QString kLookupPath = QStringLiteral("API/FindPwdGetUser");

// A reply that is not a map and a map without Result both give 0, which callers treat as not
// passed; present tells such a gap from a real 0.
qint64 resultOf(const QVariant &reply, bool *present = nullptr) {
  const QVariant result = Value::isMap(reply) ? reply.toMap().value(QStringLiteral("Result")) : QVariant();
  if (present) *present = result.isValid();
  return result.isValid() ? Value::longLongValue(result) : 0;
}
}  // namespace

void PasswordRecoveryService::requestCode(const QString &phone, std::function<void(CodeOutcome)> completion) {
  // The callback holds the state weakly: if the service is gone when the answer arrives, nothing
  // is stored and completion is not called.
  std::weak_ptr<State> weak = s_;
  SmsCodeService::requestCode(phone, QString::fromLatin1(SmsCodeService::kRecoveryKind),
                              [weak, completion](const SmsCodeService::CodeReply &reply) {
                                const auto s = weak.lock();
                                if (!s) return;
                                s->yzmBase64 = reply.headerPresent ? reply.yzmBase64 : QStringLiteral("");
                                CodeOutcome out = CodeOutcome::Failed;
                                // Without the header the outcome stays Failed whatever the value.
                                // With it, 1 or more is Sent, -5 is Unregistered, and 0 or another
                                // negative number is Failed.
                                if (reply.headerPresent) {
                                  s->yzmCode = reply.yzmCode;
                                  if (reply.value >= 1) out = CodeOutcome::Sent;
                                  else if (reply.value == -5) out = CodeOutcome::Unregistered;
                                }
                                if (completion) completion(out);
                              });
}

bool PasswordRecoveryService::codeMatches(const QString &typed) const {
  // The emptiness test keeps an empty input from matching while no code has been received.
  return !s_->yzmCode.isEmpty() && typed == s_->yzmCode;
}

void PasswordRecoveryService::verify(const QString &phone, const QString &code,
                                     std::function<void(VerifyOutcome)> completion) {
  std::weak_ptr<State> weak = s_;
  SmsCodeService::verifyCode(phone, code, QString::fromLatin1(SmsCodeService::kRecoveryKind), s_->yzmBase64,
                             [weak, phone, completion](const QVariant &reply, const WebResponse &response,
                                                       const WebError &) {
                               const auto s = weak.lock();
                               if (!s) return;
                               const qint64 value = SmsCodeService::integerValue(reply);
                               VerifyOutcome out = VerifyOutcome::Failed;
                               // Both accepted values prove the phone; 100 lets the user skip the
                               // identity check, 1 does not. Any other value is Failed and writes
                               // nothing to the state.
                               if (value == 100 || value == 1) {
                                 s->vcCode = response.header("vcCode");
                                 // Stores the number this request was made for, captured at the
                                 // call, not whatever the form holds when the answer comes.
                                 s->provenPhone = phone;
                                 out = value == 100 ? VerifyOutcome::SkipIdentity : VerifyOutcome::NeedIdentity;
                               }
                               if (completion) completion(out);
                             });
}

// Needs a successful verify before it, for vcCode and provenPhone. The callback captures only
// completion, so unlike the two above it reports even after the service is gone. A reply that is
// not a map leaves the outcome's kind at its default.
void PasswordRecoveryService::fetchRegisteredIdentity(std::function<void(const RegisteredIdentity &)> completion) {
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  client->cancelRequestsWithPath(SmsCodeService::apiAddress(QStringLiteral("Public/Verification")));
  client->setValue(s_->vcCode, QStringLiteral("vcCode"));
  const QVariantMap parameters{{QStringLiteral("p"), s_->provenPhone}, {QStringLiteral("t"), QStringLiteral("1")}};
  client->POST(SmsCodeService::apiAddress(kLookupPath), parameters,
               [completion](const QVariant &reply, const WebResponse &, const WebError &) {
                 RegisteredIdentity out;
                 if (Value::isMap(reply)) {
                   out.result = reply.toMap().value(QStringLiteral("Result"));
                   if (resultOf(reply) >= 1) {
                     out.kind = RegisteredIdentity::Kind::Found;
                     const QVariant data = reply.toMap().value(QStringLiteral("Data"));
                     // Found depends on Result alone: if Data is not a map, the kind stays Found
                     // and both texts come from missing values.
                     const QVariantMap map = Value::isMap(data) ? data.toMap() : QVariantMap();
                     out.name = Value::str(map.value(QStringLiteral("Name")));
                     out.code = Value::str(map.value(QStringLiteral("Code")));
                   } else {
                     out.kind = RegisteredIdentity::Kind::Refused;
                   }
                   // Done before completion runs, so a request that completion starts is not
                   // cancelled along with the old ones.
                   ApiHttpClient::sharedClient()->cancelAllRequests();
                 }
                 if (completion) completion(out);
               });
}

// Sends the typed number along with the proven phone. A failed request, an unreadable reply and a
// refusal all arrive as false, so the caller cannot tell them apart.
void PasswordRecoveryService::checkIdentity(const QString &idNumber, std::function<void(bool)> completion) {
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  client->cancelAllRequests();
  client->setValue(s_->vcCode, QStringLiteral("vcCode"));
  const QVariantMap parameters{
      {QStringLiteral("p"), s_->provenPhone}, {QStringLiteral("t"), QStringLiteral("2")}, {QStringLiteral("c"), idNumber}};
  client->POST(SmsCodeService::apiAddress(kLookupPath), parameters,
               [completion](const QVariant &reply, const WebResponse &, const WebError &) {
                 const bool passed = resultOf(reply) >= 1;
                 if (completion) completion(passed);
                 ApiHttpClient::sharedClient()->cancelAllRequests();
               });
}

PasswordRecoveryService::PasswordCheck PasswordRecoveryService::checkNewPassword(const QString &password,
                                                                                 const QString &repeat) {
  // Length is judged first, so a short password with a different repeat reports TooShort, not
  // Mismatch.
  if (password.size() < kMinimumPasswordLength) return PasswordCheck::TooShort;
  if (repeat != password) return PasswordCheck::Mismatch;
  return PasswordCheck::Ok;
}

void PasswordRecoveryService::changePassword(const QString &password, const QString &repeat,
                                             std::function<void(const ChangeOutcome &)> completion) {
  // Without a proven phone no request is made, and completion runs at once, before this method
  // returns, with both flags false.
  if (s_->provenPhone.isEmpty()) {
    if (completion) completion(ChangeOutcome{false, false});
    return;
  }
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  client->cancelRequestsWithPath(SmsCodeService::apiAddress(kLookupPath));
  client->setValue(s_->provenPhone, QStringLiteral("phone"));
  client->setValue(QStringLiteral(""), QStringLiteral("cuser"));
  client->setValue(s_->vcCode, QStringLiteral("vcCode"));
  const QVariantMap parameters{{QStringLiteral("OldPassword"), QStringLiteral("")},
                               {QStringLiteral("NewPassword"), password},
                               {QStringLiteral("ConfirmPassword"), repeat}};
  // Sends both texts as given; the length and repeat rules are applied only in checkNewPassword,
  // which the caller runs beforehand.
  client->POST(SmsCodeService::apiAddress(QStringLiteral("Account/ChangePasswordAPP")), parameters,
               [completion](const QVariant &reply, const WebResponse &, const WebError &error) {
                 ChangeOutcome out;
                 out.requestFailed = bool(error);
                 bool present = false;
                 // The order matters: resultOf fills in present before it is read. Result 1
                 // without an error is a change; Result 2 leaves both flags false, which tells a
                 // refusal from a failed request.
                 out.changed = !error && resultOf(reply, &present) == 1 && present;
                 if (completion) completion(out);
               });
}
