// A test host's record cleared for a step holds only what came after: the
// clear lets what the app asked for land first (a request still waiting in
// the app for a connection would reach the host after it and count as the
// step's), and waits neither for a poller between its ticks nor for a reply
// the host holds for the test.
#include <QTimer>
#include <functional>

#include "HeldConnections.h"
#include "NetTestFixture.h"
#include "WebRequest.h"

namespace {

class ClearedRecordTest : public NetTest {};

TEST_F(ClearedRecordTest, ARequestStillInTheAppLandsBeforeTheRecordIsCleared) {
  TestSupport::holdSharedConnections(host);
  ASSERT_FALSE(HasFatalFailure());
  bool lateAnswered = false;
  WebRequest::post(host.url("late"), {}, [&](const QByteArray &, const WebResponse &, const WebError &) {
    lateAnswered = true;
  });
  TestSupport::pauseThenCheckNothing(50);
  ASSERT_TRUE(host.requestsTo("/late").isEmpty()) << "the late request waits in the app";
  // The held replies go at the next turn of the event loop; the late request follows them.
  QObject turn;
  QTimer::singleShot(0, &turn, [&] { host.release(); });
  host.clearRequests();
  EXPECT_TRUE(lateAnswered) << "the clear waited for the late request's answer";
  ASSERT_EQ(TestHost::waitUntilLanded(), "");
  EXPECT_TRUE(host.requests().isEmpty()) << "nothing of the earlier step reached the host after the clear";
}

TEST_F(ClearedRecordTest, NeitherAPollerNorAHeldReplyKeepsTheClearWaiting) {
  host.on("/poll", {.body = "{}"});
  host.on("/held", {.hold = true});
  QTimer poller;
  poller.setInterval(250);
  QObject::connect(&poller, &QTimer::timeout, [&] { WebRequest::post(host.url("poll"), {}, {}); });
  struct Case {
    const char *name;
    std::function<void()> start, stop;
  };
  const Case cases[] = {
      {"a poller, between its ticks",
       [&] {
         poller.start();
         ASSERT_TRUE(TestSupport::waitUntil([&] { return host.requestsTo("/poll").size() >= 2; })) << "the poller asks";
       },
       [&] { poller.stop(); }},
      {"a reply the host holds",
       [&] {
         WebRequest::post(host.url("held"), {}, {});
         ASSERT_TRUE(host.waitForHeld(1));
       },
       [&] { host.release(); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.start();
    EXPECT_EQ(TestHost::waitUntilLanded(), "");
    host.clearRequests();
    c.stop();
    ASSERT_EQ(TestHost::waitUntilLanded(), "") << "the case's own asks in";
  }
}

}  // namespace
