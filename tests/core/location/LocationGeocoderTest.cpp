// The device geocoder over the shipped place table: placemarks, misses,
// cancels and one answer for every search.
#include <gtest/gtest.h>

#include "LocationGeocoder.h"
#include "TestSupport.h"

namespace {
// Collects what one search hands to its completion. done is the flag the tests wait on, so error
// and placemarks are read after it turns true.
struct Answer {
  bool done = false;
  QList<Placemark> placemarks;
  int error = -1;
};

// The returned callback holds a reference, so the Answer must outlive its search. A second call
// for the same Answer fails the test before it overwrites the first result.
LocationGeocoder::Completion into(Answer &a) {
  return [&a](const QList<Placemark> &p, int e) {
    EXPECT_FALSE(a.done) << "answered twice";
    a.done = true;
    a.placemarks = p;
    a.error = e;
  };
}

DeviceLocation at(double lat, double lng) {
  DeviceLocation l;
  l.latitude = lat;
  l.longitude = lng;
  return l;
}

// A row that expects an error leaves its four address strings unread, as the test returns once it
// has seen that no placemark came.
struct PlaceCase {
  const char *name;
  double lat, lng;
  int error;
  const char *placeName, *province, *city, *district;
};

class GeocoderPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(GeocoderPlaceTest, FindsTheAddressParts) {
  const PlaceCase &c = GetParam();
  LocationGeocoder geocoder;
  Answer a;
  geocoder.reverseGeocodeLocation(at(c.lat, c.lng), into(a));
  EXPECT_FALSE(a.done) << "answers on the main queue, not at once";
  ASSERT_TRUE(TestSupport::waitUntil([&] { return a.done; }));
  EXPECT_EQ(a.error, c.error);
  if (c.error != LocationGeocoder::kErrorNone) {
    EXPECT_TRUE(a.placemarks.isEmpty());
    return;
  }
  ASSERT_EQ(a.placemarks.size(), 1);
  const Placemark &p = a.placemarks[0];
  EXPECT_EQ(p.name, QString::fromUtf8(c.placeName));
  EXPECT_EQ(p.administrativeArea, QString::fromUtf8(c.province));
  EXPECT_EQ(p.locality, QString::fromUtf8(c.city));
  // Equality cannot tell a null QString from an empty one, so this line checks it separately: a
  // row with "" as its district wants a null subLocality, while a row such as "东城区" wants a string
  // that is not null.
  EXPECT_EQ(p.subLocality.isNull(), *c.district == 0);
  EXPECT_EQ(p.subLocality, QString::fromUtf8(c.district));
}

INSTANTIATE_TEST_SUITE_P(
    Places, GeocoderPlaceTest,
    ::testing::Values(PlaceCase{"Landmark", 39.9087, 116.3975, LocationGeocoder::kErrorNone, "天安门", "北京市",
                                "北京市", "东城区"},
                      PlaceCase{"DistrictOnly", 39.9590, 116.2982, LocationGeocoder::kErrorNone, "北京市海淀区",
                                "北京市", "北京市", "海淀区"},
                      PlaceCase{"OpenSea", 0.6, 0.6, LocationGeocoder::kErrorNoResult, "", "", "", ""},
                      PlaceCase{"OffTheGlobe", 95, 10, LocationGeocoder::kErrorNoResult, "", "", "", ""}),
    [](const ::testing::TestParamInfo<PlaceCase> &i) { return std::string(i.param.name); });

TEST(LocationGeocoderTest, NoLocationIsAnsweredWithAnError) {
  LocationGeocoder geocoder;
  Answer a;
  geocoder.reverseGeocodeLocation(std::nullopt, into(a));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return a.done; }));
  EXPECT_EQ(a.error, LocationGeocoder::kErrorNoResult);
  EXPECT_TRUE(a.placemarks.isEmpty());
}

TEST(LocationGeocoderTest, ANewSearchCancelsTheOneInFlight) {
  LocationGeocoder geocoder;
  Answer first, second;
  geocoder.reverseGeocodeLocation(at(39.9087, 116.3975), into(first));
  // No event loop turn lies between the two calls, so the first search is still waiting when the
  // second starts. Its completion still runs, with the cancel error and no placemarks.
  geocoder.reverseGeocodeLocation(at(31.2304, 121.4737), into(second));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return first.done && second.done; }));
  EXPECT_EQ(first.error, LocationGeocoder::kErrorCanceled);
  EXPECT_TRUE(first.placemarks.isEmpty());
  ASSERT_EQ(second.placemarks.size(), 1);
  EXPECT_EQ(second.placemarks[0].locality, QStringLiteral("上海市"));
  EXPECT_FALSE(geocoder.isGeocoding());
}

TEST(LocationGeocoderTest, CancelWithNothingInFlightDoesNothing) {
  LocationGeocoder geocoder;
  // This cancel meets an idle geocoder and must leave it usable. The later one meets a waiting
  // search, whose completion is called with the cancel error instead of being dropped.
  geocoder.cancelGeocode();
  Answer a;
  geocoder.reverseGeocodeLocation(at(39.9087, 116.3975), into(a));
  geocoder.cancelGeocode();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return a.done; }));
  EXPECT_EQ(a.error, LocationGeocoder::kErrorCanceled);
}

}  // namespace
