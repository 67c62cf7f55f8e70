#pragma once
// The shared API client keeps headers and its time-out for the whole
// process; tests start each case from a clean one. Header only: the test
// executables that use it link the request layer themselves.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVariant>

#include "ApiHttpClient.h"
#include "OperationQueue.h"
#include "WebRequest.h"

namespace TestSupport {

// Cancels what is in flight, drops every header left on the client and
// puts the time-out back to the default.
inline void resetSharedClient() {
  ApiHttpClient *c = ApiHttpClient::sharedClient();
  c->cancelAllRequests();
  for (const auto &h : c->HTTPHeaderFields()) c->setValue(QVariant(), h.first);
  c->setTimeoutInterval(0);
}

// The client's connections closed, idle ones too. A test host that stops
// waits for every connection it accepted to send a request or to reach its
// keep-alive time (5 s): a spare connection the client opened for requests
// that another one served would hold the case that long. A reply still under
// way is cancelled first: the connections' closing would leave it unfinished
// for good.
inline void closeClientConnections() {
  QList<QNetworkAccessManager *> managers =
      ApiHttpClient::sharedClient()->operationQueue()->findChildren<QNetworkAccessManager *>();
  managers << WebRequest::sharedManager();
  for (QNetworkAccessManager *m : managers) {
    for (QNetworkReply *r : m->findChildren<QNetworkReply *>())
      if (!r->isFinished()) r->abort();
    m->clearConnectionCache();
  }
}

}  // namespace TestSupport
