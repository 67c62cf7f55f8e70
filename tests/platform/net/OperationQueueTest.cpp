/*
 * Checks that a queue of web requests lists the live ones, drops the finished ones and silences
 * those it cancels. Adding a request also starts it. Replies held at the test host keep a request
 * live for as long as a test needs, and releasing them after a cancel shows whether a late answer
 * still reaches a completion.
 */
#include "NetTestFixture.h"
#include "OperationQueue.h"
#include "WebRequest.h"

namespace {

using OperationQueueTest = NetTest;

TEST_F(OperationQueueTest, ListsLiveRequestsAndForgetsFinishedOnes) {
  host.on("/slow", {.body = "{}", .hold = true});
  host.on("/fast", {.body = "{}"});
  OperationQueue queue;
  int completions = 0;
  auto count = [&](const QVariant &, const WebResponse &, const WebError &) { ++completions; };
  WebRequest *slow = WebRequest::create(host.url("slow"), WebRequest::Post, {}, {}, nullptr, count);
  WebRequest *fast = WebRequest::create(host.url("fast"), WebRequest::Post, {}, {}, nullptr, count);
  queue.addOperation(slow);
  queue.addOperation(fast);
  EXPECT_EQ(queue.operations(), (QList<WebRequest *>{slow, fast}));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return completions == 1; }));
  // The fast request is gone from the list once its completion has been called; the held one
  // stays.
  EXPECT_EQ(queue.operations(), QList<WebRequest *>{slow});
  // At the host, so the release below sends a late answer.
  ASSERT_TRUE(host.waitForHeld(1));
  queue.cancelAllOperations();
  EXPECT_EQ(queue.operationCount(), 0);
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return host.heldCount() == 0; }));
  // Turns the event loop a little longer, since an answer delivered wrongly would arrive only
  // after the host has let it go.
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_EQ(completions, 1);
}

TEST_F(OperationQueueTest, CompletionMayCancelTheRestOfTheQueue) {
  host.on("/a", {.body = "{}"});
  host.on("/held", {.body = "{}", .hold = true});
  OperationQueue queue;
  bool heldCalled = false, firstCalled = false;
  queue.addOperation(WebRequest::create(host.url("held"), WebRequest::Post, {}, {}, nullptr,
                                        [&](const QVariant &, const WebResponse &, const WebError &) { heldCalled = true; }));
  // The held request must be at the host before the second is added, so that the cancel meets one
  // that is truly waiting for its reply.
  ASSERT_TRUE(host.waitForHeld(1));
  queue.addOperation(WebRequest::create(host.url("a"), WebRequest::Post, {}, {}, nullptr,
                                        [&](const QVariant &, const WebResponse &, const WebError &) {
                                          firstCalled = true;
                                          // Runs inside the completion of a request the same queue
                                          // started, so the queue must bear being emptied while it
                                          // is handling that request's end.
                                          queue.cancelAllOperations();
                                        }));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return firstCalled; }));
  EXPECT_EQ(queue.operationCount(), 0);
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return host.heldCount() == 0; }));
  // Sixty virtual seconds exceed the default time-out of 20, so a timer left over from the
  // cancelled request would fire here and call its completion.
  clock->advance(60);
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_FALSE(heldCalled);
}

}  // namespace
