// A request counts as under way (UnderWay, Http) from its start until its
// completion has run: what the completion starts is counted before it ends.
#include "UnderWay.h"
#include "NetTestFixture.h"
#include "WebRequest.h"

namespace {

// Reads the count of HTTP requests under way, which is shared by the whole process rather than
// kept per test. The exact numbers expected below hold only if nothing else is running.
class WebRequestUnderWayTest : public NetTest {
 protected:
  // The base set-up comes first, since it installs the virtual clock. The wait then lets whatever
  // earlier tests left under way finish, so that counting starts from zero.
  void SetUp() override {
    NetTest::SetUp();
    ASSERT_TRUE(TestSupport::waitUntil([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
  }
  static int http() { return UnderWay::count(UnderWay::Kind::Http); }
};

TEST_F(WebRequestUnderWayTest, ARequestCountsUntilItsCompletionRanAndWhatThatStartsIsCountedFirst) {
  // Both replies are held, so each request stays under way until the test releases it and the
  // counts in between do not depend on timing.
  host.on("/API/First", {.body = R"({"Result":1})", .hold = true});
  host.on("/API/Second", {.body = R"({"Result":2})", .hold = true});
  // Minus one means that the completion has not run yet; the wait below relies on it, as a real
  // count is zero or more.
  int duringFirst = -1, afterStartingSecond = -1;
  bool secondDone = false;
  WebRequest *first = WebRequest::create(host.url("API/First"), WebRequest::Get, {}, {}, nullptr,
                                         [&](const QVariant &, const WebResponse &, const WebError &) {
                                           duringFirst = http();
                                           WebRequest::create(host.url("API/Second"), WebRequest::Get, {}, {}, nullptr,
                                                              [&](const QVariant &, const WebResponse &,
                                                                  const WebError &) { secondDone = true; })
                                               ->start();
                                           afterStartingSecond = http();
                                         });
  EXPECT_EQ(http(), 0) << "a request not started is not under way";
  first->start();
  EXPECT_EQ(http(), 1);
  ASSERT_TRUE(host.waitForHeld(1));
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return duringFirst >= 0; }));
  EXPECT_EQ(duringFirst, 1) << "counted while its completion runs";
  // Two: the first, whose completion is still running, and the second it has just started. The
  // total therefore never drops to zero between them, and a wait for zero cannot end too early.
  EXPECT_EQ(afterStartingSecond, 2);
  EXPECT_EQ(http(), 1) << "the second, held by the host";
  // The second must be held at the host before the release, so that there is a reply to let go.
  ASSERT_TRUE(host.waitForHeld(1));
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return secondDone; }));
  EXPECT_EQ(http(), 0);
}

TEST_F(WebRequestUnderWayTest, ACancelledFailedOrTimedOutRequestEndsItsCount) {
  host.on("/API/Slow", {.body = "{}", .hold = true});
  QPointer<WebRequest> cancelled = WebRequest::create(host.url("API/Slow"), WebRequest::Get, {}, {}, nullptr, {});
  cancelled->start();
  EXPECT_EQ(http(), 1);
  cancelled->cancel();
  // Read with no turn of the event loop after the cancel, so the count must end within the call
  // itself.
  EXPECT_EQ(http(), 0) << "cancelled";

  bool timedOut = false;
  WebRequest *slow = WebRequest::create(host.url("API/Slow"), WebRequest::Get, {}, {}, nullptr,
                                        [&](const QVariant &, const WebResponse &, const WebError &e) {
                                          timedOut = e.kind() == WebError::Timeout;
                                        });
  slow->setTimeoutSeconds(5);
  slow->start();
  // Advancing by exactly the limit is enough: the time-out fires at 5 seconds and, as the next
  // line shows, within this call.
  clock->advance(5);
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(http(), 0) << "timed out";

  const QString refused = host.url("API/Gone");
  host.stop();
  bool failed = false;
  WebRequest::post(refused, {}, [&](const QByteArray &, const WebResponse &, const WebError &e) { failed = bool(e); });
  // The request counts as soon as it is posted; the refusal is reported only later, through the
  // event loop, and ends the count then.
  EXPECT_EQ(http(), 1);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return failed; }));
  EXPECT_EQ(http(), 0) << "refused";
}

}  // namespace
