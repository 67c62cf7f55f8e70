/*
 * Builds and sends the one-shot POST and turns its outcome into one of two callbacks.
 * postWithURLString computes the identity fields once, wraps the success callback so that
 * SessionReplyWatch sees the reply too, and starts the request; handleReply later sorts the
 * outcome. The stored token is shared state: a reply may replace it before the callbacks run.
 */
#include "NetWorkingManager.h"
#include "FormEncoding.h"
#include "IdentityHeaders.h"
#include "JsonText.h"
#include "Preferences.h"
#include "SessionReplyWatch.h"
#include "WebRequest.h"

// QVariantMap iterates in key order, so entries b=2 and a=1 give "&a=1&b=2" whatever the order of
// insertion.
QByteArray NetWorkingManager::dataForDictionary(const QVariantMap &dictionary) {
  QByteArray out;
  for (auto it = dictionary.begin(); it != dictionary.end(); ++it)
    out.append('&').append(FormEncoding::escape(it.key())).append('=').append(FormEncoding::encodeValue(it.value()));
  return out;
}

void NetWorkingManager::handleReply(const QByteArray &body, const WebResponse &response, const WebError &error,
                                    const SuccessBlock &success, const FailedBlock &failed, NotJson notJson) {
  // The token is kept before the error check, so a reply that ends in the failure callback can
  // still renew it.
  const QString token = response.header("Token");
  if (!token.isEmpty()) Preferences::standard().setObject(QStringLiteral("token"), token);
  // A Status error falls through on purpose: its body is parsed and handed over like that of a
  // successful request.
  if (error && error.kind() != WebError::Status) {
    if (failed) failed(error);
    return;
  }
  const QVariant reply = JsonText::parseText(body);
  if (!reply.isValid() && notJson == NotJson::Failure) {
    if (failed) failed(WebError(WebError::Parse, QStringLiteral("数据解析失败")));
    return;
  }
  if (success) success(reply.isValid() ? reply : QVariant(QVariantMap()));
}

void NetWorkingManager::postWithURLString(const QString &address, const QVariantMap &dictionary,
                                          SuccessBlock success, FailedBlock failed, NotJson notJson) {
  const QList<IdentityHeaders::Field> identity = IdentityHeaders::compute(IdentityHeaders::Way::OneShot);
  // Taken from the computed fields, not from the preferences later, because the stored token may
  // have changed by the time the reply arrives.
  QString sentToken;
  for (const IdentityHeaders::Field &f : identity)
    if (f.name == QLatin1String("token")) sentToken = f.value.toString();
  // The answer is looked at for the session's end after the caller had it.
  SuccessBlock watched = [success, address, sentToken](const QVariant &reply) {
    if (success) success(reply);
    SessionReplyWatch::noteReply(address, sentToken, reply);
  };
  WebRequest *request = WebRequest::create(
      address, WebRequest::Post, dataForDictionary(dictionary), QString(), nullptr,
      [watched, failed, notJson](const QVariant &reply, const WebResponse &response, const WebError &error) {
        handleReply(reply.toByteArray(), response, error, watched, failed, notJson);
      });
  request->setRawReply(true);
  // Secrets among these go on this request only and are never logged.
  for (const IdentityHeaders::Field &f : identity) {
    // The request is new, so a field marked for removal is simply not set.
    if (f.value.isValid()) request->putHeader(f.name, f.value.toString());
  }
  request->putHeader(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
  request->setTimeoutSeconds(kTimeoutSeconds);
  request->start();
}
