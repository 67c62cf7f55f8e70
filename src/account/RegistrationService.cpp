/*
 * Sends the two requests of registration and turns their replies into a Captcha or a plain result
 * code. The "cuser" text that fetchCaptcha hands out has to come back through registerMobile,
 * which puts it on the shared client before posting. Both hold their owner by a guarded pointer
 * and drop the reply once it has gone.
 */
#include "RegistrationService.h"

#include <QPointer>

#include "ApiHttpClient.h"
#include "HostConfig.h"
#include "SmsCodeService.h"
#include "WebRequest.h"

void RegistrationService::fetchCaptcha(QObject *owner, std::function<void(const Captcha &)> completion) {
  QPointer<QObject> guard(owner);
  WebRequest::post(HostConfig::apiHost() + QStringLiteral("Home/GetValidateCode"), {},
                   [guard, completion](const QByteArray &body, const WebResponse &response, const WebError &error) {
                     if (!guard) return;
                     Captcha out;
                     // A cut-off or refused reply is no captcha, whatever bytes came.
                     out.failed = body.isEmpty() || error.isError();
                     if (!out.failed) {
                       out.image = body;
                       // A missing header stays a null string, distinct from an empty one:
                       // registerMobile removes "cuser" for null but sends an empty value as it
                       // is.
                       out.yzmBase64 = response.hasHeader("cuser") ? response.header("cuser") : QString();
                       out.yzmCode = SmsCodeService::decodeCode(out.yzmBase64);
                     }
                     if (completion) completion(out);
                     // The guard is asked again because the completion may have destroyed the
                     // owner.
                     if (!out.failed && guard) ApiHttpClient::sharedClient()->cancelAllRequests();
                   });
}

QObject *RegistrationService::registerMobile(QObject *owner, const Form &form, const QString &yzmBase64,
                                             std::function<void(qint64)> completion) {
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  // Set before the POST, so that this request carries the header belonging to the captcha the user
  // saw.
  client->setValue(yzmBase64.isNull() ? QVariant() : QVariant(yzmBase64), QStringLiteral("cuser"));
  const QVariantMap parameters{{QStringLiteral("UserName"), form.phone},
                               {QStringLiteral("Password"), form.password},
                               {QStringLiteral("ValidateCode"), form.captcha},
                               {QStringLiteral("ConfirmPassword"), form.confirmation}};
  QPointer<QObject> guard(owner);
  return client->POST(HostConfig::apiHost() + QStringLiteral("Account/RegisterMobile"), parameters,
                      [guard, completion](const QVariant &reply, const WebResponse &, const WebError &error) {
                        if (!guard) return;
                        // Stale requests go first, so nothing the next screen starts is cancelled.
                        ApiHttpClient::sharedClient()->cancelAllRequests();
                        // A failed request has no reply, whatever its body said.
                        const qint64 result = error.isError() ? 0 : SmsCodeService::integerValue(reply);
                        if (completion) completion(result);
                      });
}

QString RegistrationService::failureText(qint64 result) {
  // Registered and AlreadyRegistered have no text here; passed in, they would also give the
  // default.
  switch (result) {
    case BadParameters: return QStringLiteral("参数异常");
    case BadCaptcha: return QStringLiteral("验证码错误");
    case Failed: return QStringLiteral("注册失败");
    default: return QStringLiteral("未知错误");
  }
}
