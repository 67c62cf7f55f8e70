// The member's position report: what it sends, what it stores, when it
// skips, its retries and its 1200-second repeat on the virtual clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <memory>

#include "ApiHttpClient.h"
#include "Clock.h"
#include "HostConfig.h"
#include "LocationReporter.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "Value.h"

namespace {
using Status = LocationManager::AuthorizationStatus;
// Used both to stub the host and to check the request, so the spelling has to match the path the
// reporter posts to.
const QString kPath = QStringLiteral("/API/RefrshUserPoint");
// Time for a request that should not come; one local round trip.
constexpr int kNoRequestMs = 250;

// Handles what is pending without waiting for network replies. The repeated passes give work that
// queues more work a turn as well.
void drainMainQueue() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A test starts with a member who has an id and a name, and with location switched on and allowed,
// but with no position: a test that needs a fix simulates one itself. The clock, host address,
// preferences and simulated device are shared by the whole process, so SetUp or TearDown has to
// reset each of them.
class LocationReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual clock is installed before the reporter is made, so that the repeat moves with
    // clock->advance and no test waits 1200 real seconds.
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    HostConfig::setApiHost(host.baseUrl());
    // The default reply is a success. Tests that need failures register another reply for the same
    // path, which takes the place of this one.
    host.on(kPath, {.body = R"({"Result":1,"Data":"","Message":""})"});
    Preferences &prefs = Preferences::standard();
    // Values left by an earlier test would make the later checks on which keys were written
    // meaningless.
    for (const QString &key : {LocationReporter::kLocationKey, LocationReporter::kProvinceKey,
                               LocationReporter::kCityKey, LocationReporter::kCountryKey})
      prefs.removeObject(key);
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"yl3", QStringLiteral("张伟")}});
    LocationManager::simulateDevice(true, Status::AuthorizedWhenInUse);
    reporter = LocationReporter::create();
  }
  void TearDown() override {
    // Nothing of this test may reach the next one's host.
    drainMainQueue();
    // This comes after the drain, so that requests started by answers still in the queue are
    // cancelled too.
    ApiHttpClient::sharedClient()->cancelAllRequests();
    reporter.reset();
    LocationManager::useDeviceSource();
    HostConfig::reset();
    Preferences::standard().removeObject(SessionStore::kUserInfo);
    Clock::install(nullptr);
  }
  // No request arrives beyond `n`.
  [[nodiscard]] bool staysAt(int n) {
    // Draining lets queued work become a request first. The wait for one more must then time out,
    // so a passing call costs the full 250 ms. The exact comparison also fails when fewer than n
    // requests have come.
    drainMainQueue();
    return !host.waitForRequests(n + 1, kNoRequestMs) && host.requestCount() == n;
  }
  QVariantMap storedLocation() const {
    return Preferences::standard().dictionaryForKey(LocationReporter::kLocationKey);
  }

  TestHost host;
  std::shared_ptr<VirtualClock> clock;
  std::shared_ptr<LocationReporter> reporter;
};

TEST_F(LocationReportTest, ReportsTheFixWithItsAddressParts) {
  LocationManager::simulatePosition(39.9087, 116.3975);  // 天安门
  reporter->updateLocationWithType("2");
  ASSERT_TRUE(host.waitForRequests(1));
  const TestHost::Request r = host.requests()[0];
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, kPath);
  // Point holds the longitude first and then the latitude, both with six decimals: 116.3975 and
  // 39.9087 become "116.397500,39.908700". PointCountry carries the district, as the stored
  // "country" does further down.
  const QList<QPair<QString, QString>> expected = {
      {"CRUID", "100231"},          {"IPAddress", QStringLiteral("天安门")},
      {"Point", "116.397500,39.908700"}, {"PointProvince", QStringLiteral("北京市")},
      {"PointCity", QStringLiteral("北京市")}, {"PointCountry", QStringLiteral("东城区")},
      {"sType", "2"},               {"lat", "39.908700"},
      {"lng", "116.397500"},        {"yl3", QStringLiteral("张伟")},
  };
  for (const auto &[key, value] : expected) {
    EXPECT_TRUE(r.hasForm(key)) << key.toStdString();
    EXPECT_EQ(r.form(key), value) << key.toStdString();
  }
  // The loop proves that the expected fields are there. The equal count proves that nothing else
  // was sent with them.
  EXPECT_EQ(r.formFields.size(), expected.size());

  const QVariantMap location = storedLocation();
  EXPECT_DOUBLE_EQ(location.value("latitude").toDouble(), 39.9087);
  EXPECT_DOUBLE_EQ(location.value("longitude").toDouble(), 116.3975);
  Preferences &prefs = Preferences::standard();
  EXPECT_EQ(prefs.stringForKey("province"), QStringLiteral("北京市"));
  EXPECT_EQ(prefs.stringForKey("city"), QStringLiteral("北京市"));
  EXPECT_EQ(prefs.stringForKey("country"), QStringLiteral("东城区"));
  // The host sees a request before the reporter has handled the reply, so the return to zero has
  // to be waited for.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() == 0; }));
  ASSERT_NE(reporter->locationManager(), nullptr);
  EXPECT_EQ(reporter->locationManager()->distanceFilter(), 100);
  EXPECT_EQ(reporter->locationManager()->desiredAccuracy(), LocationManager::kAccuracyBest);
  EXPECT_TRUE(reporter->locationManager()->isUpdating());
}

// When the report goes out, and what it leaves behind when it does not.
struct SkipCase {
  const char *name;
  bool servicesOn;
  Status status;
  // When this is false no position is simulated, the two coordinates go unused as input, and a
  // stored location is expected to hold 0 and 0.
  bool hasFix;
  double latitude, longitude;
  QVariantMap record;
  bool sends;
  bool storesLocation;   // "location" written
  bool storesParts;      // "province", "city", "country" written
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface.
// TestWithParam would add a second Test base.
class ReportDecisionTest : public LocationReportTest, public ::testing::WithParamInterface<SkipCase> {};

TEST_P(ReportDecisionTest, SendsOnlyWithAFixAndAMember) {
  const SkipCase &c = GetParam();
  LocationManager::simulateDevice(c.servicesOn, c.status);
  if (c.hasFix) {
    LocationManager::simulatePosition(c.latitude, c.longitude);
    // Set again after the position, so that the services and permission of the case hold whatever
    // simulating a position does to them.
    LocationManager::simulateDevice(c.servicesOn, c.status);
  }
  // An empty record stands for no record at all, so the one stored by SetUp is removed, not
  // replaced by an empty map.
  if (c.record.isEmpty()) Preferences::standard().removeObject(SessionStore::kUserInfo);
  else SessionStore::setUserInfoRecord(c.record);

  reporter->updateLocationWithType("1");
  if (c.sends) {
    ASSERT_TRUE(host.waitForRequests(1));
    const TestHost::Request r = host.requests()[0];
    // The expected text is built with six decimals and the longitude first, so the
    // NearPrimeMeridian case wants "-0.001500,51.477900".
    EXPECT_EQ(r.form("Point"), QString::asprintf("%lf,%lf", c.longitude, c.latitude));
    EXPECT_EQ(r.form("lat"), QString::asprintf("%lf", c.latitude));
    // A record without yl3 is expected to send an empty string; the WithoutDisplayName case covers
    // this.
    EXPECT_EQ(r.form("yl3"), Value::str(c.record.value("yl3", QStringLiteral(""))));
  } else {
    EXPECT_TRUE(staysAt(0));
  }
  EXPECT_TRUE(staysAt(c.sends ? 1 : 0));
  // Both ways are settled by now: a handled reply has put the count back to 0, while a skip leaves
  // its own 1 standing.
  EXPECT_EQ(reporter->updateLocationTimes(), c.sends ? 0 : 1);

  Preferences &prefs = Preferences::standard();
  EXPECT_EQ(prefs.contains("location"), c.storesLocation);
  if (c.storesLocation) {
    // The NoFixYet case reaches this line too: the location is written as 0 and 0 although no
    // report goes out.
    EXPECT_DOUBLE_EQ(storedLocation().value("latitude").toDouble(), c.hasFix ? c.latitude : 0);
    EXPECT_DOUBLE_EQ(storedLocation().value("longitude").toDouble(), c.hasFix ? c.longitude : 0);
  }
  EXPECT_EQ(prefs.contains("province"), c.storesParts);
  EXPECT_EQ(prefs.contains("city"), c.storesParts);
  EXPECT_EQ(prefs.contains("country"), c.storesParts);
  // A report that reached the server repeats as type "1"; a skip does not.
  clock->advance(LocationReporter::kRepeatSeconds + 1);
  if (c.sends) {
    ASSERT_TRUE(host.waitForRequests(2));
    EXPECT_EQ(host.requests()[1].form("sType"), "1");
  } else {
    EXPECT_TRUE(staysAt(0));
  }
}

// The same values as the record from SetUp, so the cases that use it differ in device state and
// position alone.
const QVariantMap kMember{{"cruID", "100231"}, {"yl3", QStringLiteral("张伟")}};

// The last three flags show how far a report gets. Services off or a refused permission leave
// nothing behind. A missing record stops it after the location is stored. A missing or null cruID,
// or no fix, stops it after the address parts are stored as well. The final case also shows that a
// cruID kept as a number is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportDecisionTest,
    ::testing::Values(
        SkipCase{"ServicesOff", false, Status::AuthorizedWhenInUse, true, 39.9, 116.4, kMember, false, false, false},
        SkipCase{"Denied", true, Status::Denied, true, 39.9, 116.4, kMember, false, false, false},
        SkipCase{"Restricted", true, Status::Restricted, true, 39.9, 116.4, kMember, false, false, false},
        SkipCase{"NoFixYet", true, Status::AuthorizedWhenInUse, false, 0, 0, kMember, false, true, true},
        SkipCase{"NoRecord", true, Status::AuthorizedWhenInUse, true, 39.9, 116.4, {}, false, true, false},
        SkipCase{"RecordWithoutMemberId", true, Status::AuthorizedWhenInUse, true, 39.9, 116.4,
                 {{"yl3", QStringLiteral("张伟")}}, false, true, true},
        SkipCase{"RecordWithNullMemberId", true, Status::AuthorizedWhenInUse, true, 39.9, 116.4,
                 {{"cruID", Value::null()}}, false, true, true},
        // Fixes within a degree of the equator or the prime meridian are real places too.
        SkipCase{"NearEquator", true, Status::AuthorizedWhenInUse, true, 0.6, 32.58, kMember, true, true, true},
        SkipCase{"NearPrimeMeridian", true, Status::AuthorizedWhenInUse, true, 51.4779, -0.0015, kMember, true, true,
                 true},
        SkipCase{"NormalFix", true, Status::AuthorizedWhenInUse, true, 31.2304, 121.4737, kMember, true, true, true},
        SkipCase{"WithoutDisplayName", true, Status::AuthorizedWhenInUse, true, 31.2304, 121.4737,
                 {{"cruID", 100231}}, true, true, true}),
    [](const ::testing::TestParamInfo<SkipCase> &i) { return std::string(i.param.name); });

TEST_F(LocationReportTest, FarFromEveryPlaceSendsEmptyAddressParts) {
  // An old city is planted so that the last check can prove it was overwritten and not just left
  // alone.
  Preferences::standard().setObject("city", QStringLiteral("上海市"));
  LocationManager::simulatePosition(0.6, 0.6);
  reporter->updateLocationWithType("3");
  ASSERT_TRUE(host.waitForRequests(1));
  const TestHost::Request r = host.requests()[0];
  for (const char *key : {"IPAddress", "PointProvince", "PointCity", "PointCountry"}) {
    // Presence is checked apart from the value, because a field sent empty is not the same as a
    // field left out.
    EXPECT_TRUE(r.hasForm(key)) << key;
    EXPECT_EQ(r.form(key), "") << key;
  }
  EXPECT_EQ(r.form("Point"), "0.600000,0.600000");
  // The key has to stay in the preferences with an empty string as its value. A removed key would
  // not compare equal to it.
  EXPECT_EQ(Preferences::standard().objectForKey("city"), QVariant(QStringLiteral("")));
}

TEST_F(LocationReportTest, ReportsThePositionOfItsStartNotALaterOne) {
  LocationManager::simulatePosition(39.9087, 116.3975);
  reporter->updateLocationWithType("1");
  // A new fix arrives while the geocoder works.
  LocationManager::simulatePosition(31.2304, 121.4737);
  ASSERT_TRUE(host.waitForRequests(1));
  // Coordinate and address must belong to the same fix. Had the later one slipped in, the latitude
  // would read "31.230400" and the province would be Shanghai's.
  EXPECT_EQ(host.requests()[0].form("lat"), "39.908700");
  EXPECT_EQ(host.requests()[0].form("PointProvince"), QStringLiteral("北京市"));
}

TEST_F(LocationReportTest, ServerFailureMakesFourAttemptsThenStops) {
  host.on(kPath, {.status = 500, .body = "{}"});
  LocationManager::simulatePosition(31.2304, 121.4737);
  reporter->updateLocationWithType("3");
  // The first try and three retries make four, each adding one to the count. The clock is not
  // advanced in between, so the retries do not depend on it.
  ASSERT_TRUE(host.waitForRequests(4));
  EXPECT_TRUE(staysAt(4));
  // A retry keeps the type it was started with, unlike the timed repeat, which goes out as "1".
  for (const TestHost::Request &r : host.requests()) EXPECT_EQ(r.form("sType"), "3");
  EXPECT_EQ(reporter->updateLocationTimes(), 4);
  // No repeat after a failed chain.
  clock->advance(LocationReporter::kRepeatSeconds * 2);
  EXPECT_TRUE(staysAt(4));

  // A later report that reaches the server resets the count.
  host.on(kPath, {.body = R"({"Result":1})"});
  // The count still stands at 4 here and the report goes out all the same: the limit ends one
  // chain of attempts and does not block the next call.
  reporter->updateLocationWithType("1");
  ASSERT_TRUE(host.waitForRequests(5));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() == 0; }));
}

TEST_F(LocationReportTest, UnreachableHostAlsoStopsAfterFourAttempts) {
  // The address is taken while the host is running and set again once it has stopped, so the
  // attempts go to a place that no longer answers.
  const QString base = host.baseUrl();
  host.stop();
  HostConfig::setApiHost(base);
  LocationManager::simulatePosition(31.2304, 121.4737);
  reporter->updateLocationWithType("1");
  // With the host stopped there are no requests to count, so the reporter's own counter shows when
  // the chain is over.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() == 4; }));
  drainMainQueue();
  // This waits for a change that must not come. A timeout after 250 ms means the count held at 4
  // and no fifth attempt began.
  EXPECT_FALSE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() != 4; }, kNoRequestMs));
}

TEST_F(LocationReportTest, FailuresThenSuccessResetTheCount) {
  // The two error statuses bring the count to 1 and then 2. The third attempt gets a reply and
  // sets it back to 0, even though that reply carries Result 0.
  host.onSequence(kPath, {{.status = 500}, {.status = 503}, {.body = R"({"Result":0,"Message":"x"})"}});
  LocationManager::simulatePosition(31.2304, 121.4737);
  reporter->updateLocationWithType("2");
  ASSERT_TRUE(host.waitForRequests(3));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() == 0; }))
      << "any reply counts as reaching the server, whatever its Result";
  EXPECT_TRUE(staysAt(3));
}

TEST_F(LocationReportTest, ASuccessfulReportRepeatsAsTypeOneEvery1200Seconds) {
  LocationManager::simulatePosition(31.2304, 121.4737);
  reporter->updateLocationWithType("3");
  ASSERT_TRUE(host.waitForRequests(1));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() == 0; }));

  // At 1199 seconds nothing may have gone out. The single second added next brings the clock to
  // exactly 1200, and the repeat must then be due.
  clock->advance(LocationReporter::kRepeatSeconds - 1);
  EXPECT_TRUE(staysAt(1));
  clock->advance(1);
  ASSERT_TRUE(host.waitForRequests(2));
  EXPECT_EQ(host.requests()[1].form("sType"), "1");
  // The repeat's reply has to be handled before the clock moves again, or the next repeat might
  // not be scheduled yet when the time passes.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() == 0; }));

  clock->advance(LocationReporter::kRepeatSeconds);
  ASSERT_TRUE(host.waitForRequests(3));
  EXPECT_EQ(host.requests()[2].form("sType"), "1");
}

TEST_F(LocationReportTest, AReporterLetGoKeepsItsPendingRepeat) {
  LocationManager::simulatePosition(31.2304, 121.4737);
  // A weak pointer watches the reporter without owning it. Once the fixture's own handle is reset,
  // first the running report and then the waiting repeat must keep the object alive.
  std::weak_ptr<LocationReporter> weak = reporter;
  reporter->updateLocationWithType("3");
  reporter.reset();  // the publishing screen lets its instance go
  ASSERT_FALSE(weak.expired()) << "the pending report holds it";
  ASSERT_TRUE(host.waitForRequests(1));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !weak.expired() && weak.lock()->updateLocationTimes() == 0; }));
  clock->advance(LocationReporter::kRepeatSeconds);
  ASSERT_TRUE(host.waitForRequests(2));
  EXPECT_EQ(host.requests()[1].form("sType"), "1");
}

TEST_F(LocationReportTest, SkippedReportsCountUntilOneReachesTheServer) {
  LocationManager::simulateDevice(false, Status::NotDetermined);
  // Each skipped call adds one to the count and sends nothing. Nothing puts the count back in
  // between, so it reads 1, 2, 3 and 4.
  for (int i = 1; i <= 4; ++i) {
    reporter->updateLocationWithType("1");
    EXPECT_EQ(reporter->updateLocationTimes(), i);
  }
  EXPECT_EQ(reporter->locationManager(), nullptr) << "made only once location is available";
  EXPECT_TRUE(staysAt(0));
}

TEST_F(LocationReportTest, ManySuccessfulReportsKeepOneRepeat) {
  // Each publish reports with type "3"; the reports after them must not pile up.
  LocationManager::simulatePosition(31.2304, 121.4737);
  // The reports go out at 0, 60 and 120 seconds on the virtual clock, so their repeats would fall
  // at 1200, 1260 and 1320. Waiting for each count to return to zero makes sure one report is
  // finished before the next begins.
  for (int i = 1; i <= 3; ++i) {
    if (i > 1) clock->advance(60);
    reporter->updateLocationWithType("3");
    ASSERT_TRUE(host.waitForRequests(i));
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() == 0; }));
  }
  // The first two reports' repeats would come now and a minute later: the
  // later reports replaced them.
  clock->advance(LocationReporter::kRepeatSeconds - 120);
  // The clock stands at 120 + 1080 = 1200 seconds here, when the first report's repeat would have
  // been due.
  EXPECT_TRUE(staysAt(3));
  clock->advance(60);
  EXPECT_TRUE(staysAt(3));
  // The last report's repeat.
  clock->advance(60);
  // Now it is 1320 seconds, which is 1200 after the third report, and the one remaining repeat
  // goes out.
  ASSERT_TRUE(host.waitForRequests(4));
  EXPECT_EQ(host.requests()[3].form("sType"), "1");
  EXPECT_TRUE(staysAt(4)) << "one repeat, not one per report";
  ASSERT_TRUE(TestSupport::waitUntil([&] { return reporter->updateLocationTimes() == 0; }));
  clock->advance(LocationReporter::kRepeatSeconds);
  // The repeat has set up one successor of its own, so another 1200 seconds add exactly one
  // request.
  ASSERT_TRUE(host.waitForRequests(5));
  EXPECT_TRUE(staysAt(5));
}

TEST_F(LocationReportTest, TheAppHasOneReporter) {
  std::shared_ptr<LocationReporter> first = LocationReporter::shared();
  EXPECT_EQ(LocationReporter::shared(), first) << "every caller reports through the same one";
  // create() in SetUp makes an instance of its own, apart from the shared one.
  EXPECT_NE(first, reporter);
  LocationManager::simulatePosition(31.2304, 121.4737);
  first->updateLocationWithType("3");
  ASSERT_TRUE(host.waitForRequests(1));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return first->updateLocationTimes() == 0; }));
  // Kept just to compare identity and never dereferenced, so that it does not count as an owner
  // while the handle is let go.
  const LocationReporter *raw = first.get();
  // A publishing screen that let its handle go: the next one finds the same
  // reporter while its repeat is pending.
  first.reset();
  EXPECT_EQ(LocationReporter::shared().get(), raw);
}

}  // namespace
