/*
 * Checks what the member typed, posts it to the host and hands the caller one Outcome, read from
 * the reply mostly by readOutcome. Signature and feedback travel through the caller's
 * ApiRequestHandle with its completion texts, while the privacy switches and the password change
 * post on the shared ApiHttpClient. The sends do not run the checks themselves, so a page calls
 * checkSignature, cutFeedback or checkPasswords before it sends.
 */
#include "MeService.h"
#include "BlankText.h"

#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "HostConfig.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "Value.h"

const QString MeService::kNetworkFailure = QStringLiteral("数据请求失败,请重试");
const QString MeService::kSwitchRefused = QStringLiteral("设置失败");

// A reply that is no map turns into an empty one, lacks "Result" and so reads like a failed
// request. A "Result" of 0 with a "Message" of only spaces gives refusedText, because the message
// is trimmed before the test.
MeService::Outcome MeService::readOutcome(const QVariant &reply, bool success, const QString &refusedText) {
  const QVariantMap map = reply.toMap();
  if (!success || !map.contains(QStringLiteral("Result"))) return {false, kNetworkFailure};
  if (Value::longLongValue(map.value(QStringLiteral("Result"))) == 1) return {true, {}};
  const QString message = Value::text(map.value(QStringLiteral("Message"))).trimmed();
  return {false, message.isEmpty() ? refusedText : message};
}

// Length is tested first: 35 units are TooLong whatever they hold, and 34 still go on to the blank
// test.
MeService::SignatureCheck MeService::checkSignature(const QString &text) {
  if (text.size() > kSignatureLimit) return SignatureCheck::TooLong;
  if (isBlankText(text)) return SignatureCheck::Empty;
  return SignatureCheck::Ok;
}

// done must hold a callable, since the reply handler invokes it untested; the same goes for
// sendFeedback.
void MeService::sendSignature(ApiRequestHandle *handle, const QString &text, std::function<void(const Outcome &)> done) {
  const QVariantMap parameters{{QStringLiteral("cruid"), SessionStore::memberId()}, {QStringLiteral("qm"), text}};
  handle->requestWithURL(QStringLiteral("/API/UpdateUser_qm"), parameters, ApiRequestHandle::POST, {}, {},
                         QStringLiteral("修改成功"), [done](const QVariant &reply, bool success) {
                           done(readOutcome(reply, success, QStringLiteral("修改失败")));
                         });
}

QString MeService::cutFeedback(const QString &text) {
  if (text.size() <= kFeedbackLimit) return text;
  int cut = kFeedbackLimit;
  // text.at(cut) exists because the text is longer than the limit here. With a high surrogate at
  // index 499 and its low half at 500, cut drops to 499 and the whole pair goes.
  if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate()) --cut;
  return text.left(cut);
}

// The text goes out at the length it was given; cutFeedback has to run before this.
void MeService::sendFeedback(ApiRequestHandle *handle, const QString &text, std::function<void(const Outcome &)> done) {
  const QVariantMap record = SessionStore::userInfoRecord();
  const QVariantMap parameters{{QStringLiteral("content"), text},
                               {QStringLiteral("cruid"), Value::str(record.value(QStringLiteral("cruID")))},
                               {QStringLiteral("name"), Value::str(record.value(QStringLiteral("sName")))}};
  handle->requestWithURL(QStringLiteral("/api/ViewData/Feedback_collection"), parameters, ApiRequestHandle::POST, {},
                         QStringLiteral("请稍后..."), QStringLiteral("提交成功"),
                         [done](const QVariant &reply, bool success) {
                           done(readOutcome(reply, success, QStringLiteral("提交失败")));
                         });
}

void MeService::sendPrivacySwitches(std::function<void(const Outcome &)> done) {
  const QString phone = Value::str(Preferences::standard().objectForKey(SessionStore::kTempPhone));
  ApiHttpClient::sharedClient()->POST(
      HostConfig::apiHost() + QStringLiteral("API/UpdateUserSecurity"), SessionStore::userSecurityParameters(phone),
      [done](const QVariant &reply, const WebResponse &, const WebError &error) {
        if (!done) return;
        const bool answered = !error.isError();
        // Handled before readOutcome, which accepts only 1 and would read a "Result" of 2 as a
        // refusal.
        if (answered && Value::longLongValue(reply.toMap().value(QStringLiteral("Result"))) >= 1) return done({true, {}});
        // On an error an empty reply is passed, so the outcome is the network text.
        done(readOutcome(answered ? reply : QVariant(), answered, kSwitchRefused));
      });
}

QString MeService::checkPasswords(const QString &oldPassword, const QString &newPassword, const QString &confirmation) {
  const QString tooShort = QStringLiteral("密码位数须大于6");
  // Lengths come before the comparisons, so three empty fields answer with the length text and not
  // with "新旧密码相同".
  for (const QString *text : {&oldPassword, &newPassword, &confirmation})
    if (text->size() < kMinimumPasswordLength) return tooShort;
  if (newPassword != confirmation) return QStringLiteral("两次输入新密码不一样");
  if (oldPassword == newPassword) return QStringLiteral("新旧密码相同");
  return {};
}

void MeService::sendPasswordChange(const QString &oldPassword, const QString &newPassword,
                                   const QString &confirmation, std::function<void(const Outcome &)> done) {
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  // Both values are set before the POST, so that this request carries them too.
  client->setValue(Value::str(Preferences::standard().objectForKey(SessionStore::kTempPhone)), QStringLiteral("phone"));
  client->setValue(SessionStore::memberId(), QStringLiteral("cuser"));
  const QVariantMap parameters{{QStringLiteral("OldPassword"), oldPassword},
                               {QStringLiteral("NewPassword"), newPassword},
                               {QStringLiteral("ConfirmPassword"), confirmation}};
  client->POST(HostConfig::apiHost() + QStringLiteral("Account/ChangePasswordAPP"), parameters,
               [done](const QVariant &reply, const WebResponse &, const WebError &error) {
                 if (!done) return;
                 const QString failed = QStringLiteral("修改失败");
                 // On an error readOutcome returns before it looks at the reply's content.
                 const Outcome outcome = readOutcome(reply, !error.isError(), failed);
                 // Without the host's words it stays the one "修改失败".
                 done(outcome.done || outcome.failure != kNetworkFailure ? outcome : Outcome{false, failed});
               });
}
