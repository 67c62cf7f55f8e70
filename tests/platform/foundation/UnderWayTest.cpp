// The count of what the app asked for and has not had yet: holds, and the
// work Dispatch hands to the pool, a serial queue or the main queue, counted
// until it ran, with whatever it posts counted before it ends.
#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QObject>
#include <QThreadPool>
#include <atomic>

#include "Dispatch.h"
#include "UnderWay.h"
#include "TestSupport.h"

namespace {

using UnderWay::Kind;

class UnderWayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TestSupport::waitUntil([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
  }
  static void runPosted() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
  }
};

TEST_F(UnderWayTest, AHoldCountsWhileItLivesEachCopyAgainAndAMoveOnce) {
  {
    UnderWay::Hold a(Kind::Http);
    EXPECT_EQ(UnderWay::count(Kind::Http), 1);
    UnderWay::Hold copy = a;
    EXPECT_EQ(UnderWay::count(Kind::Http), 2);
    UnderWay::Hold moved = std::move(copy);
    EXPECT_EQ(UnderWay::count(Kind::Http), 2);
    EXPECT_EQ(copy.weight(), 0);
    moved.add(Kind::Http, 3);
    EXPECT_EQ(UnderWay::count(Kind::Http), 5);
    moved.release(10);  // no more than it holds
    EXPECT_EQ(UnderWay::count(Kind::Http), 1);
    EXPECT_EQ(UnderWay::describe(), QStringLiteral("Http 1"));
    a = UnderWay::Hold(Kind::Picture);  // the old count ends with the assignment
    EXPECT_EQ(UnderWay::count(Kind::Http), 0);
    EXPECT_EQ(UnderWay::count(Kind::Picture), 1);
  }
  EXPECT_EQ(UnderWay::total(), 0);
  EXPECT_EQ(UnderWay::describe(), QString());
}

// A pool job posts its answer to the main queue and ends: the answer is
// counted until it ran there, and counts while it runs.
TEST_F(UnderWayTest, PoolWorkAndTheAnswerItPostsAreCountedUntilTheAnswerRan) {
  std::atomic<bool> go{false};
  int whileAnswering = -1;
  bool answered = false;
  Dispatch::globalAsync([&] {
    while (!go) QThread::yieldCurrentThread();
    Dispatch::mainAsync([&] {
      whileAnswering = UnderWay::count(Kind::Work);
      answered = true;
    });
  });
  EXPECT_EQ(UnderWay::count(Kind::Work), 1) << "the job, not yet run";
  go = true;
  // The job has ended and its answer waits in the main queue, not yet run.
  QThreadPool::globalInstance()->waitForDone();
  EXPECT_FALSE(answered);
  EXPECT_EQ(UnderWay::count(Kind::Work), 1) << "the answer, posted and not yet run";
  runPosted();
  ASSERT_TRUE(answered);
  EXPECT_EQ(whileAnswering, 1);
  EXPECT_EQ(UnderWay::total(), 0);
}

TEST_F(UnderWayTest, SerialQueueJobsAreCountedUntilEachRan) {
  Dispatch::SerialQueue queue(QStringLiteral("in flight test"));
  std::atomic<bool> go{false};
  bool answered = false;
  queue.async([&] {
    while (!go) QThread::yieldCurrentThread();
  });
  queue.async([&] { Dispatch::mainAsync([&] { answered = true; }); });
  EXPECT_EQ(UnderWay::count(Kind::Work), 2);
  go = true;
  queue.drain();
  EXPECT_EQ(UnderWay::count(Kind::Work), 1) << "the second job's answer";
  runPosted();
  EXPECT_TRUE(answered);
  EXPECT_EQ(UnderWay::total(), 0);
}

TEST_F(UnderWayTest, AnAnswerDroppedWithItsGuardEndsItsCount) {
  auto *guard = new QObject;
  bool ran = false;
  Dispatch::mainAsync(guard, [&] { ran = true; });
  EXPECT_EQ(UnderWay::count(Kind::Work), 1);
  delete guard;
  runPosted();
  EXPECT_FALSE(ran);
  EXPECT_EQ(UnderWay::total(), 0);
}

}  // namespace
