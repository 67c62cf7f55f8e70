// How a page with a place row starts locating: the manager made once, asked
// for when-in-use, updating, the last fix handed back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "LocationManagerDelegate.h"
#include "LocationStart.h"

// A page with a place row, hearing its manager.
struct LocationStartPage : LocationManagerDelegate {
  int updates = 0;
  void didUpdateLocations(LocationManager *, const QList<DeviceLocation> &) override { ++updates; }
};

namespace {
// The manager's answers come on the main queue.
void settleLocationStart() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}
}  // namespace

class LocationStartTest : public ::testing::Test {
 protected:
  void TearDown() override {
    manager.reset();
    settleLocationStart();
    LocationManager::useDeviceSource();
  }
  LocationStartPage page;
  std::unique_ptr<LocationManager> manager;
};

TEST_F(LocationStartTest, MakesTheManagerOnceAsksAndStarts) {
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::NotDetermined);
  LocationManager::simulatePosition(39.9087, 116.3975);
  const std::optional<DeviceLocation> fix = LocationStart::start(manager, &page);
  ASSERT_TRUE(manager);
  EXPECT_EQ(LocationManager::authorizationStatus(), LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
  ASSERT_TRUE(fix);
  EXPECT_DOUBLE_EQ(fix->latitude, 39.9087);
  EXPECT_EQ(manager->delegate(), &page);
  EXPECT_EQ(manager->distanceFilter(), 100);
  EXPECT_EQ(manager->desiredAccuracy(), LocationManager::kAccuracyBest);
  EXPECT_TRUE(manager->isUpdating());
  settleLocationStart();
  EXPECT_EQ(page.updates, 1);

  // A second tap keeps the manager and its delegate, and reads the new fix.
  LocationManager *first = manager.get();
  LocationManager::simulatePosition(31.2304, 121.4737);
  const std::optional<DeviceLocation> again = LocationStart::start(manager, nullptr);
  EXPECT_EQ(manager.get(), first);
  EXPECT_EQ(manager->delegate(), &page);
  ASSERT_TRUE(again);
  EXPECT_DOUBLE_EQ(again->latitude, 31.2304);
}

TEST_F(LocationStartTest, RefusedLocatingHandsBackNoFix) {
  LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::Denied);
  LocationManager::simulatePosition(39.9087, 116.3975);
  EXPECT_FALSE(LocationStart::start(manager, &page));
  ASSERT_TRUE(manager);
  EXPECT_EQ(LocationManager::authorizationStatus(), LocationManager::AuthorizationStatus::Denied);
}
