// The device location manager: services switch, authorisation, the last
// fix, updates with the distance filter, and this machine's real answer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGeoPositionInfoSource>
#include <cmath>
#include <limits>
#include <memory>

#include "LocationManager.h"
#include "LocationManagerDelegate.h"
#include "TestSupport.h"

namespace {
// Runs what is queued on the main queue now (no waiting).
void drainMainQueue() {
  // Several passes, since handling one event can queue another. Events that are not yet due stay
  // unhandled.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

using Status = LocationManager::AuthorizationStatus;

// Keeps fixes, errors and status changes apart, in order of arrival. A batch is appended item by
// item, so fixes.size() counts positions and not calls.
struct Recorder : LocationManagerDelegate {
  QList<DeviceLocation> fixes;
  QList<int> errors;
  QList<Status> statuses;
  void didUpdateLocations(LocationManager *, const QList<DeviceLocation> &l) override { fixes << l; }
  void didFailWithError(LocationManager *, int e) override { errors << e; }
  void didChangeAuthorizationStatus(LocationManager *, Status s) override { statuses << s; }
};

class DeviceLocationTest : public ::testing::Test {
 protected:
  // The simulated device is static and outlives the manager; this hands the machine's own source
  // back even after a failed test.
  void TearDown() override { LocationManager::useDeviceSource(); }
};

// One row: the device's state, then what the request and the updates should make of it. locates
// and updateFails can both be false, as in GrantedNoFixYet, where the manager keeps waiting
// without an error.
struct DeviceCase {
  const char *name;
  bool enabled;
  Status before;
  bool hasFix;
  Status after;         // status after the when-in-use request
  bool locates;         // location() gives the fix
  bool updateFails;     // starting updates ends in kErrorDenied
};

class DeviceStateTest : public DeviceLocationTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceStateTest, AuthorisationLastFixAndUpdates) {
  const DeviceCase &c = GetParam();
  LocationManager::simulateDevice(c.enabled, c.before);
  // The switched-off, denied and restricted rows have a fix too, so their empty location() comes
  // from the state and not from a lack of position.
  if (c.hasFix) LocationManager::simulatePosition(39.9042, 116.4074);
  // simulatePosition must not override a switched-off device.
  LocationManager::simulateDevice(c.enabled, c.before);

  LocationManager manager;
  Recorder rec;
  manager.setDelegate(&rec);
  EXPECT_EQ(LocationManager::locationServicesEnabled(), c.enabled);
  manager.requestWhenInUseAuthorization();
  // Read right after the request, so the simulated answer has to be in place at once. Only a
  // NotDetermined status with services on changes.
  EXPECT_EQ(LocationManager::authorizationStatus(), c.after);
  ASSERT_EQ(manager.location().has_value(), c.locates);
  if (c.locates) {
    EXPECT_DOUBLE_EQ(manager.location()->latitude, 39.9042);
    EXPECT_DOUBLE_EQ(manager.location()->longitude, 116.4074);
  }

  manager.startUpdatingLocation();
  // True in the refused rows as well: starting counts as updating, whether or not a fix can come.
  EXPECT_TRUE(manager.isUpdating());
  // Rows without a location end the wait at once, since GrantedNoFixYet would otherwise use up the
  // full 2000 ms. Their errors have to arrive in the drain that follows.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !rec.errors.isEmpty() || !rec.fixes.isEmpty() || !c.locates; }, 2000));
  drainMainQueue();
  if (c.updateFails) {
    EXPECT_EQ(rec.errors, QList<int>{LocationManager::kErrorDenied});
    EXPECT_TRUE(rec.fixes.isEmpty());
  } else {
    EXPECT_TRUE(rec.errors.isEmpty());
    EXPECT_EQ(rec.fixes.size(), c.locates ? 1 : 0);
  }
  // Only a real change is reported, which is the AskedAndGranted row; setting a delegate or
  // repeating a request sends no status.
  if (c.before == Status::NotDetermined && c.after == Status::AuthorizedWhenInUse) {
    EXPECT_EQ(rec.statuses, QList<Status>{Status::AuthorizedWhenInUse});
  } else {
    EXPECT_TRUE(rec.statuses.isEmpty());
  }
}

// The row names end the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Devices, DeviceStateTest,
    ::testing::Values(
        DeviceCase{"ServicesOff", false, Status::NotDetermined, true, Status::NotDetermined, false, true},
        DeviceCase{"Denied", true, Status::Denied, true, Status::Denied, false, true},
        DeviceCase{"Restricted", true, Status::Restricted, true, Status::Restricted, false, true},
        DeviceCase{"AskedAndGranted", true, Status::NotDetermined, true, Status::AuthorizedWhenInUse, true, false},
        DeviceCase{"GrantedNoFixYet", true, Status::AuthorizedWhenInUse, false, Status::AuthorizedWhenInUse, false,
                   false},
        DeviceCase{"GrantedWithFix", true, Status::AuthorizedAlways, true, Status::AuthorizedAlways, true, false}),
    [](const ::testing::TestParamInfo<DeviceCase> &i) { return std::string(i.param.name); });

TEST_F(DeviceLocationTest, RunningManagersHearNewFixesPastTheDistanceFilter) {
  LocationManager::simulateDevice(true, Status::AuthorizedWhenInUse);
  LocationManager::simulatePosition(31.2304, 121.4737);
  LocationManager manager;
  Recorder rec;
  manager.setDelegate(&rec);
  // In metres. A degree of latitude is about 111 km, so 31.2304 to 31.2309 is 0.0005 degrees or 55
  // m, and to 31.2324 it is 0.0020 degrees or 222 m. The first fix is delivered whatever the
  // filter.
  manager.setDistanceFilter(100);
  manager.startUpdatingLocation();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return rec.fixes.size() == 1; }));

  // About 55 m north: filtered out. About 220 m: heard.
  LocationManager::simulatePosition(31.2309, 121.4737);
  LocationManager::simulatePosition(31.2324, 121.4737);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return rec.fixes.size() == 2; }));
  drainMainQueue();
  // Checked again after the drain, because the filtered fix could still have been queued behind
  // the one waited for.
  ASSERT_EQ(rec.fixes.size(), 2);
  EXPECT_DOUBLE_EQ(rec.fixes[1].latitude, 31.2324);
  // The last fix is the newest one, filtered or not.
  EXPECT_DOUBLE_EQ(manager.location()->latitude, 31.2324);

  manager.stopUpdatingLocation();
  // Far beyond the 100 m filter, so the silence comes from the stop and not from the distance.
  LocationManager::simulatePosition(32.0, 121.0);
  drainMainQueue();
  EXPECT_EQ(rec.fixes.size(), 2) << "a stopped manager hears nothing";
}

TEST_F(DeviceLocationTest, ImpossibleFixesAreIgnored) {
  LocationManager::simulateDevice(true, Status::AuthorizedWhenInUse);
  // A good fix goes first, so there is something the bad ones could overwrite.
  LocationManager::simulatePosition(22.5431, 114.0579);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One fault each: not a number, latitude above 90, longitude below -180, infinite. NaN compares
  // false with everything, so a test such as lat > 90 alone would let it through.
  for (auto [lat, lng] : {std::pair{nan, 10.0}, {91.0, 10.0}, {10.0, -180.5}, {INFINITY, 0.0}})
    LocationManager::simulatePosition(lat, lng);
  LocationManager manager;
  ASSERT_TRUE(manager.location());
  EXPECT_DOUBLE_EQ(manager.location()->latitude, 22.5431);
  EXPECT_DOUBLE_EQ(manager.location()->longitude, 114.0579);
}

TEST_F(DeviceLocationTest, NoFixAfterTheDeviceForgetsIt) {
  LocationManager::simulateDevice(true, Status::AuthorizedWhenInUse);
  LocationManager::simulatePosition(22.5, 114.0);
  // The device stays set up as authorized, so the empty location comes from the forgotten fix.
  LocationManager::simulateNoFix();
  LocationManager manager;
  EXPECT_FALSE(manager.location().has_value());
}

TEST_F(DeviceLocationTest, ThisMachineAnswersAtOnceWithoutAFix) {
  LocationManager::useDeviceSource();
  // Null when Qt finds no positioning source on this machine. Created without a parent, so the
  // unique_ptr is its only owner.
  std::unique_ptr<QGeoPositionInfoSource> probe(QGeoPositionInfoSource::createDefaultSource(nullptr));
  // A machine with a last known position would rightly give a fix, and the checks below would not
  // apply.
  if (probe && probe->lastKnownPosition().isValid()) GTEST_SKIP() << "this machine knows where it is";
  LocationManager manager;
  Recorder rec;
  manager.setDelegate(&rec);
  manager.requestWhenInUseAuthorization();
  // No fix now, whatever the machine offers; never a made-up one.
  EXPECT_FALSE(manager.location().has_value());
  manager.startUpdatingLocation();
  // With a source present, errors depend on the machine, so they are checked only without one;
  // that no fix arrives is checked either way.
  if (!probe) {
    // No positioning at all: the answer a refused permission gives.
    EXPECT_FALSE(LocationManager::locationServicesEnabled());
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !rec.errors.isEmpty(); }));
    EXPECT_EQ(rec.errors, QList<int>{LocationManager::kErrorDenied});
  }
  drainMainQueue();
  EXPECT_TRUE(rec.fixes.isEmpty());
  manager.stopUpdatingLocation();
}

}  // namespace
