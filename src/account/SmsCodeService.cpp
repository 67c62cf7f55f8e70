/*
 * Asks for SMS codes, verifies them and reads the server's replies. requestCode delivers the
 * "cuserm" header both raw and decoded: the raw text goes back to the server through verifyCode,
 * the decoded one is the expected code. No owner is tracked here, so a caller whose completion
 * touches a form has to guard it itself.
 */
#include "SmsCodeService.h"

#include "ApiHttpClient.h"
#include "Base64Codec.h"
#include "HostConfig.h"
#include "Value.h"
#include "WebRequest.h"

QString SmsCodeService::apiAddress(const QString &path) { return HostConfig::apiHost() + path; }

QString SmsCodeService::decodeCode(const QString &yzmBase64) {
  // Null in, null out: a missing header stays distinct from one that could not be decoded, which
  // gives an empty text.
  if (yzmBase64.isNull()) return QString();
  bool ok = false;
  const QByteArray bytes = Base64Codec::decode(yzmBase64.trimmed(), &ok);
  // A header that is no Base64 yields no code, so no typed code can match it.
  if (!ok) return QStringLiteral("");
  return QString::fromLatin1(bytes);
}

qint64 SmsCodeService::integerValue(const QVariant &reply) {
  if (!reply.isValid() || Value::isNull(reply)) return 0;
  // A map or list is no bare integer, so it counts as 0, like a missing reply.
  if (Value::isMap(reply) || Value::isList(reply)) return 0;
  return Value::longLongValue(reply);
}

void SmsCodeService::requestCode(const QString &mobile, const QString &kind, CodeCompletion completion) {
  ApiHttpClient::sharedClient()->cancelAllRequests();
  const QVariantMap parameters{{QStringLiteral("mobile"), mobile}, {QStringLiteral("type"), kind}};
  WebRequest::post(apiAddress(QStringLiteral("Public/GetValidateCode")), parameters,
                   [completion](const QByteArray &body, const WebResponse &response, const WebError &) {
                     CodeReply out;
                     out.headerPresent = response.hasHeader(kCodeHeader);
                     if (out.headerPresent) {
                       out.yzmBase64 = response.header(kCodeHeader);
                       // Null is kept for an absent header, so a present one without text becomes
                       // empty instead.
                       if (out.yzmBase64.isNull()) out.yzmBase64 = QStringLiteral("");
                       out.yzmCode = decodeCode(out.yzmBase64);
                     }
                     // Read whether or not the header came, so the caller has to look at both.
                     out.value = Value::longLongValue(QString::fromUtf8(body));
                     if (completion) completion(out);
                   });
}

void SmsCodeService::verifyCode(const QString &mobile, const QString &code, const QString &kind,
                                const QString &yzmBase64, Completion completion) {
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  // Must precede the POST, which takes the header from the shared client.
  client->setValue(yzmBase64, QString::fromLatin1(kCodeHeader));
  const QVariantMap parameters{
      {QStringLiteral("mobile"), mobile}, {QStringLiteral("code"), code}, {QStringLiteral("type"), kind}};
  client->POST(apiAddress(QStringLiteral("Public/Verification")), parameters, std::move(completion));
}
