#pragma once
// True when no request of the shared API client and no standalone POST waits
// for its reply: every reply that came has been handled. A test that waited
// for a request to reach its host waits for this before it checks what the
// reply does (the request is recorded before the reply goes out).
#include <QNetworkReply>
#include <QStringList>
#include <string>

#include "ApiHttpClient.h"
#include "OperationQueue.h"
#include "WebRequest.h"

namespace TestSupport {
inline bool networkIdle() {
  if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return false;
  for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
    if (!r->isFinished()) return false;
  return true;
}
// What still waits for its reply, for a failure's message.
inline std::string requestsInFlight() {
  QStringList out;
  if (const int ops = ApiHttpClient::sharedClient()->operationQueue()->operationCount())
    out << QStringLiteral("%1 operations of the API client").arg(ops);
  for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
    if (!r->isFinished()) out << r->url().toString();
  return (out.isEmpty() ? QStringLiteral("nothing") : out.join(QStringLiteral(", "))).toStdString();
}
}  // namespace TestSupport
