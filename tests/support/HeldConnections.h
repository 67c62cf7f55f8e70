#pragma once
// Holds every connection the app's shared network manager opens to a test
// host (Qt opens six to one host at a time): the next request on it waits in
// the app, under way, until host.release(). A request that reaches the host
// late, as on a loaded machine, made to order. Header only: the programs
// that use it link the request layer.
#include <gtest/gtest.h>

#include "TestHost.h"
#include "WebRequest.h"

namespace TestSupport {

inline constexpr int kConnectionsAHost = 6;

inline void holdSharedConnections(TestHost &host) {
  host.on(QStringLiteral("/HoldsAConnection"), {.hold = true});
  for (int i = 0; i < kConnectionsAHost; ++i) WebRequest::post(host.url(QStringLiteral("HoldsAConnection")), {}, {});
  ASSERT_TRUE(host.waitForHeld(kConnectionsAHost)) << "every shared connection held";
}

}  // namespace TestSupport
