/*
 * Checks delayed calls, repeating timers, work queues and hand-offs to the main thread. The timer
 * tests run on a virtual clock that stands still until a test advances it, so they need no real
 * waiting and give exact times. The queue and pool tests use real threads, and main-thread
 * callbacks run there when the test turns the Qt event loop. The installed clock is process-wide
 * state, so tests that install a virtual one put nullptr back at the end.
 */
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <thread>
#include "Dispatch.h"

class DispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture keeps its own pointer so a test can advance the same clock that the timers were
    // set on. Time starts at 1000, not zero, so a due time taken as absolute would show.
    clock = std::make_shared<VirtualClock>(1000.0);
    Clock::install(clock);
  }
  void TearDown() override { Clock::install(nullptr); }
  std::shared_ptr<VirtualClock> clock;
};

TEST_F(DispatchTest, AfterDelayFiresInTimeOrderOnVirtualClock) {
  std::vector<int> order;
  Dispatch::after(60, [&] { order.push_back(60); });
  Dispatch::after(1, [&] { order.push_back(1); });
  // Due at 30, inside the first advance below, so a cancel that did nothing would put 30 into the
  // order.
  const auto cancelled = Dispatch::after(30, [&] { order.push_back(30); });
  Dispatch::cancel(cancelled);
  // Stops just short of 60, then the next 0.1 reaches it: 1000 + 59.9 + 0.1 = 1060.
  clock->advance(59.9);
  EXPECT_EQ(order, std::vector<int>{1});
  clock->advance(0.1);
  EXPECT_EQ(order, (std::vector<int>{1, 60}));
  EXPECT_DOUBLE_EQ(clock->now(), 1060.0);
}

TEST_F(DispatchTest, GuardedDelayDropsWhenOwnerIsGone) {
  bool ran = false;
  auto *owner = new QObject;
  Dispatch::after(5, owner, [&] { ran = true; });
  // The owner goes at time 0 of the delay. The advance to 10 then passes the due time 5, and the
  // callback must not run.
  delete owner;
  clock->advance(10);
  EXPECT_FALSE(ran);
}

TEST_F(DispatchTest, RepeatingTimerRepeatsUntilStopped) {
  int ticks = 0;
  RepeatingTimer t;
  t.start(1200, [&] { ++ticks; });
  // Ticks fall at 1200, 2400 and 3600, so one due exactly at the end of the advance counts too.
  clock->advance(3600);
  EXPECT_EQ(ticks, 3);
  t.stop();
  clock->advance(3600);
  EXPECT_EQ(ticks, 3);
}

TEST_F(DispatchTest, RepeatingTimerCanStopItselfAndDiesWithOwner) {
  int ticks = 0;
  {
    RepeatingTimer t;
    // Ticks at 0.5 and 1.0, then stops from inside its own callback; the rest of the 5 must add
    // nothing.
    t.start(0.5, [&] { if (++ticks == 2) t.stop(); });
    clock->advance(5);
    EXPECT_EQ(ticks, 2);
    // Started again but destroyed before the clock moves, so ticks stays at 2 and nothing is left
    // pending on the clock.
    t.start(0.5, [&] { ++ticks; });
  }
  clock->advance(5);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(clock->pendingTimers(), 0);
}

TEST_F(DispatchTest, MainAsyncRunsOnNextTurnAndSerialQueueKeepsOrder) {
  bool ran = false;
  Dispatch::mainAsync([&] { ran = true; });
  // The callback is queued and not run inside the call, even though the caller is already on the
  // main thread.
  EXPECT_FALSE(ran);
  QCoreApplication::processEvents();
  EXPECT_TRUE(ran);

  Dispatch::SerialQueue q("test");
  std::vector<int> seen;
  for (int i = 0; i < 100; ++i) q.async([&seen, i] { seen.push_back(i); });
  // Waits for the queued blocks; seen has no lock, so it may be read here after this call and not
  // before.
  q.drain();
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST_F(DispatchTest, GlobalAsyncResultComesBackToMain) {
  // Written on a worker, hence atomic. The plain bool below is written and read on the main
  // thread.
  std::atomic<bool> worked{false};
  bool back = false;
  Dispatch::globalAsync([&] {
    worked = true;
    Dispatch::mainAsync([&] { back = true; });
  });
  QElapsedTimer t;
  t.start();
  while (!back && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(worked);
  EXPECT_TRUE(back);
}

TEST(ClockTest, CancellingAnOldClocksTimerLeavesTheNewClockAlone) {
  // Both clocks start at 0 and get the same delay, so timer ids counted per clock could be equal.
  // The old id must still not cancel the new timer.
  auto first = std::make_shared<VirtualClock>(0.0);
  Clock::install(first);
  const auto oldId = Dispatch::after(5, [] {});
  auto second = std::make_shared<VirtualClock>(0.0);
  Clock::install(second);
  bool fired = false;
  Dispatch::after(5, [&] { fired = true; });
  Dispatch::cancel(oldId);  // a late cancel after the clock was swapped
  second->advance(5);
  Clock::install(nullptr);
  EXPECT_TRUE(fired);
}

// The app's clock keeps the system's zone a moment instead of looking it up
// for every time text, and still follows a change of it.
TEST(ClockTest, TheRealClockFollowsAChangeOfTheSystemZone) {
  Clock::install(nullptr);
  const QByteArray oldTz = qgetenv("TZ");
  qputenv("TZ", "Asia/Shanghai");
  QElapsedTimer t;
  t.start();
  // A read may still answer the kept zone, so this polls for up to 3 seconds before the check.
  while (Clock::instance().timeZone().id() != "Asia/Shanghai" && t.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(Clock::instance().timeZone().id(), "Asia/Shanghai");
  qputenv("TZ", "America/New_York");
  t.restart();
  while (Clock::instance().timeZone().id() != "America/New_York" && t.elapsed() < 3000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  EXPECT_EQ(Clock::instance().timeZone().id(), "America/New_York");
  // A null value means TZ was not set at all, which differs from set but empty, so it is unset
  // again.
  if (oldTz.isNull()) qunsetenv("TZ");
  else qputenv("TZ", oldTz);
}

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>

// Work off the main thread runs below it, so a burst of it on two cores does
// not take the main thread's turns; the main thread keeps its own place. The
// levels are taken from where the suite started: it may itself run niced.
TEST_F(DispatchTest, WorkersRunBelowTheMainThread) {
  // On Linux a thread id given here answers the nice value of that one thread.
  const auto niceHere = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())); };
  const int mainBefore = niceHere();
  if (mainBefore >= 19) GTEST_SKIP() << "started at nice " << mainBefore << ": no thread can run below it";
  // From 0 this gives 10; from 12 it gives 19, since 22 is past the highest nice value.
  const int expected = std::min(mainBefore + 10, 19);
  // -100 lies outside the nice range and marks a value not yet written. The thread's value is
  // written last, so waiting for it covers the pool's as well.
  std::atomic<int> inQueue{-100}, inPool{-100}, inTheirThread{-100};
  Dispatch::SerialQueue q("nice");
  q.async([&] { inQueue = niceHere(); });
  q.drain();
  Dispatch::globalAsync([&] {
    inPool = niceHere();
    // A thread a worker starts begins at the worker's level and lowering it
    // again keeps it there.
    std::thread([&] {
      Dispatch::setBackgroundPriority();
      inTheirThread = niceHere();
    }).join();
  });
  QElapsedTimer t;
  t.start();
  while (inTheirThread == -100 && t.elapsed() < 5000) QThread::msleep(1);
  EXPECT_GT(inQueue.load(), mainBefore);
  EXPECT_EQ(inQueue.load(), expected);
  EXPECT_EQ(inPool.load(), expected);
  EXPECT_EQ(inTheirThread.load(), expected);
  // Called on the main thread, this must change nothing.
  Dispatch::setBackgroundPriority();
  EXPECT_EQ(niceHere(), mainBefore);
}
#endif
