// The location service: without a positioning source it fails as a refused
// phone does; fed positions arrive as fixes on the main queue.
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

#include "Clock.h"
#include "GeoLocator.h"
#include "GeoLocatorListener.h"

namespace {

// Follows a locator from start to stop and records its callbacks as short words, so that one list
// comparison checks both which callbacks came and in what order. Positions are fed through static
// calls that act on a source shared by all locators, while each locator reports to its own
// listener. Starting and stopping are reported inside the call, but fixes and failures wait for
// drain(). The fixture puts in a virtual clock, which makes the fix timestamps exact.
struct LocatorRecorder : GeoLocatorListener {
  QStringList events;
  QList<GeoLocation> fixes;
  QList<int> errors;
  void onWillStart(GeoLocator *) override { events << "start"; }
  void onLocationUpdated(GeoLocator *, const GeoLocation &l) override {
    events << "fix";
    fixes << l;
  }
  void onStopped(GeoLocator *) override { events << "stop"; }
  void onLocationFailed(GeoLocator *, int e) override {
    events << "fail";
    errors << e;
  }
};

class GeoLocatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(5000.0);
    Clock::install(clock);
  }
  // The position source and the clock are shared by the whole process, so both are put back here.
  // Otherwise a simulated position would leak into the next test.
  void TearDown() override {
    GeoLocator::useDeviceSource();
    Clock::install(nullptr);
  }
  static void drain() { QCoreApplication::processEvents(); }
  std::shared_ptr<VirtualClock> clock;
};

TEST_F(GeoLocatorTest, UnavailableLocationIsReportedAsRefused) {
  GeoLocator::simulateUnavailable();
  EXPECT_FALSE(GeoLocator::locationServicesEnabled());
  GeoLocator locator;
  LocatorRecorder rec;
  locator.setListener(&rec);
  locator.startUpdates();
  // The start callback runs before startUpdates() returns; the failure is queued and needs the
  // drain.
  EXPECT_EQ(rec.events, QStringList{"start"});
  drain();
  EXPECT_EQ(rec.events, (QStringList{"start", "fail"}));
  EXPECT_EQ(rec.errors, QList<int>{GeoLocatorError::kDenied});
  EXPECT_FALSE(locator.lastLocation().hasFix());
  locator.stopUpdates();
  // A locator whose start ended in a failure still counts as running, so stopping it is reported.
  EXPECT_EQ(rec.events.last(), "stop");
}

TEST_F(GeoLocatorTest, DeviceWithoutSourceFailsTheSameWayOrDeliversRealFixes) {
  // This machine has no positioning source; a machine with one must at
  // least start cleanly. Either way nothing is invented.
  GeoLocator::useDeviceSource();
  GeoLocator locator;
  LocatorRecorder rec;
  locator.setListener(&rec);
  locator.startUpdates();
  drain();
  if (!GeoLocator::locationServicesEnabled()) {
    EXPECT_EQ(rec.events, (QStringList{"start", "fail"}));
    EXPECT_EQ(rec.errors, QList<int>{GeoLocatorError::kDenied});
  }
  // Without a source the list is empty and this loop checks nothing; with one, each delivered fix
  // must be a usable one.
  for (const GeoLocation &fix : rec.fixes) EXPECT_TRUE(fix.hasFix());
  locator.stopUpdates();
}

TEST_F(GeoLocatorTest, FedPositionsArriveAsFixesWhileRunning) {
  // Fed before any locator exists. The source keeps the position and hands it over once updates
  // start.
  GeoLocator::simulatePosition({30.5928, 114.3055}, 25);
  EXPECT_TRUE(GeoLocator::locationServicesEnabled());
  GeoLocator locator;
  LocatorRecorder rec;
  locator.setListener(&rec);
  locator.startUpdates();
  EXPECT_TRUE(rec.fixes.isEmpty());  // never inside startUpdates
  drain();
  ASSERT_EQ(rec.fixes.size(), 1);
  EXPECT_EQ(rec.fixes[0].coordinate, (GeoCoordinate{30.5928, 114.3055}));
  EXPECT_DOUBLE_EQ(rec.fixes[0].horizontalAccuracy, 25);
  // The timestamp is read from the installed clock: 5000 here, and 5030 for the second fix after
  // the clock advances by 30.
  EXPECT_DOUBLE_EQ(rec.fixes[0].timestamp, 5000.0);

  clock->advance(30);
  GeoLocator::simulatePosition({30.6, 114.31});
  drain();
  ASSERT_EQ(rec.fixes.size(), 2);
  EXPECT_EQ(locator.lastLocation().coordinate, (GeoCoordinate{30.6, 114.31}));
  EXPECT_DOUBLE_EQ(locator.lastLocation().timestamp, 5030.0);

  locator.stopUpdates();
  GeoLocator::simulatePosition({31.0, 115.0});
  drain();
  EXPECT_EQ(rec.fixes.size(), 2);  // stopped: nothing more
  // Comparing the whole list also rules out a second start or an extra fix between the expected
  // events.
  EXPECT_EQ(rec.events, (QStringList{"start", "fix", "fix", "stop"}));
}

TEST_F(GeoLocatorTest, StopBeforeTheFirstFixDropsItAndStartTwiceStartsOnce) {
  GeoLocator::simulatePosition({22.5431, 114.0579});
  GeoLocator locator;
  LocatorRecorder rec;
  locator.setListener(&rec);
  locator.startUpdates();
  // Starting while running and stopping while stopped have no effect, so four calls leave just one
  // start and one stop.
  locator.startUpdates();
  locator.stopUpdates();
  locator.stopUpdates();
  // The first fix was already due when the locator stopped, so the drain must not deliver it.
  drain();
  EXPECT_EQ(rec.events, (QStringList{"start", "stop"}));
}

TEST_F(GeoLocatorTest, LocatorGoneBeforeDeliveryCallsNobody) {
  GeoLocator::simulatePosition({22.5431, 114.0579});
  LocatorRecorder rec;
  {
    GeoLocator locator;
    locator.setListener(&rec);
    locator.startUpdates();
  }
  drain();
  // Destroying a running locator drops the pending fix and does not report a stop either.
  EXPECT_EQ(rec.events, QStringList{"start"});
}

}  // namespace
