#pragma once
// The shared API client keeps headers and its time-out for the whole
// process; tests start each case from a clean one. Header only: the test
// executables that use it link the request layer themselves.
#include <QVariant>

#include "ApiHttpClient.h"

namespace TestSupport {

// Cancels what is in flight, drops every header left on the client and
// puts the time-out back to the default.
inline void resetSharedClient() {
  ApiHttpClient *c = ApiHttpClient::sharedClient();
  c->cancelAllRequests();
  for (const auto &h : c->HTTPHeaderFields()) c->setValue(QVariant(), h.first);
  c->setTimeoutInterval(0);
}

}  // namespace TestSupport
