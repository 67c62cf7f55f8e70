// The stand-in geocoder and suggester answer from the shipped place table,
// asynchronously on the main queue, and keep misses apart from hits.
#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "GeoCoder.h"
#include "GeoCoderListener.h"
#include "GeoPlaceTable.h"
#include "PlaceSuggester.h"
#include "PlaceSuggesterListener.h"

namespace {

// Checks place lookup from two sides. The functions ending in Now return their result directly, so
// the table-driven loops use them to test what is found. The instance calls return whether a
// request was accepted, and the answer reaches a listener or a completion callback once the event
// loop runs. The recorders keep those answers in arrival order, and drain() lets them arrive, so a
// check placed before it shows that nothing was delivered inside the call. The last tests check
// the place table itself.
struct CoderRecorder : GeoCoderListener {
  QList<GeocodeResult> forward;
  QList<ReverseGeocodeResult> reverse;
  void onGeocodeResult(GeoCoder *, const GeocodeResult &r) override { forward << r; }
  void onReverseGeocodeResult(GeoCoder *, const ReverseGeocodeResult &r) override { reverse << r; }
};

struct SuggestRecorder : PlaceSuggesterListener {
  QList<PlaceSuggestResult> results;
  void onSuggestions(PlaceSuggester *, const PlaceSuggestResult &r) override { results << r; }
};

// Handles the events already pending and returns without waiting, so an answer has to be queued
// before this call to be seen after it.
void drain() { QCoreApplication::processEvents(); }

TEST(GeoCoder, ReverseGeocodeNamesTheAddressPartsOfKnownPlaces) {
  struct Case {
    GeoCoordinate at;
    QString province, city, district, street, number, name;
  };
  const Case cases[] = {
      {{39.9087, 116.3975}, "北京市", "北京市", "东城区", "东长安街", "", "天安门"},
      {{31.2400, 121.4905}, "上海市", "上海市", "黄浦区", "中山东一路", "1号", "外滩"},
      {{22.5363, 113.9740}, "广东省", "深圳市", "南山区", "深南大道", "9037号", "世界之窗"},
      {{30.6461, 104.0476}, "四川省", "成都市", "武侯区", "武侯祠大街", "231号", "武侯祠"},
      // Between named places: the district of the nearest district seat only.
      {{30.2596, 120.1000}, "浙江省", "杭州市", "西湖区", "", "", ""},
  };
  for (const Case &c : cases) {
    const ReverseGeocodeResult r = GeoCoder::reverseGeocodeNow(c.at);
    // Names the failing case in the output. The last case has no place name, so the city is what
    // identifies it.
    SCOPED_TRACE(c.name.toStdString() + " / " + c.city.toStdString());
    EXPECT_EQ(r.errorCode, GeoSearchError::kNone);
    EXPECT_EQ(r.addressDetail.country, "中国");
    EXPECT_EQ(r.addressDetail.province, c.province);
    EXPECT_EQ(r.addressDetail.city, c.city);
    EXPECT_EQ(r.addressDetail.district, c.district);
    EXPECT_EQ(r.addressDetail.streetName, c.street);
    EXPECT_EQ(r.addressDetail.streetNumber, c.number);
    EXPECT_EQ(r.name, c.name);
    // The result echoes the point that was asked about, not the place's own point. 外滩 is queried
    // at longitude 121.4905 but geocodes to 121.4900 further down, roughly 48 m away, and still
    // gives its name.
    EXPECT_EQ(r.location, c.at);
  }
}

TEST(GeoCoder, ReverseGeocodeFarFromEveryCityIsNotFound) {
  // The third point lies inside the latitude and longitude bounds that the table test uses for
  // China, so being within those bounds is not enough for a hit.
  const GeoCoordinate nowhere[] = {{0, 0}, {-33.86, 151.21}, {35.0, 80.0}};
  for (const GeoCoordinate &at : nowhere) {
    const ReverseGeocodeResult r = GeoCoder::reverseGeocodeNow(at);
    EXPECT_EQ(r.errorCode, GeoSearchError::kNotFound);
    // A miss must leave the address blank, so that a caller who shows the fields without reading
    // the code displays nothing.
    EXPECT_TRUE(r.addressDetail.city.isEmpty());
    EXPECT_TRUE(r.address.isEmpty());
  }
}

TEST(GeoCoder, GeocodeFindsPlacesPreferringTheQueryCity) {
  struct Case {
    QString address, city;
    GeoCoordinate expected;
  };
  // The city is a preference, not a filter, and may be given in short form. Blanks around an
  // address are ignored, and a province resolves to a single point.
  const Case cases[] = {
      {"天安门", "", {39.9087, 116.3975}},
      {"北京市天安门", "", {39.9087, 116.3975}},       // the place, not the city
      {"  外滩 ", "上海市", {31.2400, 121.4900}},
      {"中山陵", "北京", {32.0643, 118.8485}},         // not in the city: found anywhere
      {"鼓楼区", "南京市", {32.0664, 118.7699}},
      {"西安", "", {34.3416, 108.9398}},               // short form of a city
      {"广东省", "", {23.1291, 113.2644}},
  };
  for (const Case &c : cases) {
    // The query takes the city first and the address second, the reverse of the order in Case.
    const GeocodeResult r = GeoCoder::geocodeNow({c.city, c.address});
    SCOPED_TRACE(c.address.toStdString());
    EXPECT_EQ(r.errorCode, GeoSearchError::kNone);
    EXPECT_DOUBLE_EQ(r.location.latitude, c.expected.latitude);
    EXPECT_DOUBLE_EQ(r.location.longitude, c.expected.longitude);
  }
}

TEST(GeoCoder, GeocodeMissAnswersNotFoundAtZero) {
  // The city is known but the address is not. The answer is a miss rather than a fall back to the
  // centre of the city.
  const GeocodeResult r = GeoCoder::geocodeNow({"北京市", "火星基地一号"});
  EXPECT_EQ(r.errorCode, GeoSearchError::kNotFound);
  // Zero is also a real coordinate, so callers have to tell a miss by the error code and not by
  // the location.
  EXPECT_TRUE(r.location.isZero());
}

TEST(GeoCoder, AnswersArriveLaterOnTheMainQueueAndOnlyToTheCurrentListener) {
  GeoCoder coder;
  CoderRecorder first, second;
  coder.setListener(&first);
  EXPECT_TRUE(coder.geocode(GeocodeQuery{"", "大雁塔"}));
  // Sent while the geocode request is still pending. Both answers are expected below, so one kind
  // of request does not displace the other.
  EXPECT_TRUE(coder.reverseGeocode(ReverseGeocodeQuery{{34.2197, 108.9644}}));
  EXPECT_TRUE(first.forward.isEmpty());  // never inside the call
  // The listener is looked up at delivery, not at the time of the request: both requests were made
  // under first, yet second receives the answers.
  coder.setListener(&second);
  drain();
  EXPECT_TRUE(first.forward.isEmpty());
  // These assertions stop the test before the indexing below could run on an empty list.
  ASSERT_EQ(second.forward.size(), 1);
  ASSERT_EQ(second.reverse.size(), 1);
  EXPECT_DOUBLE_EQ(second.forward[0].location.latitude, 34.2197);
  EXPECT_EQ(second.reverse[0].addressDetail.city, "西安市");
}

TEST(GeoCoder, RefusesInputItCannotSearchAndDropsCancelledAnswers) {
  GeoCoder coder;
  CoderRecorder rec;
  coder.setListener(&rec);
  // A refused request returns false and queues nothing, which is why rec.forward is still empty
  // after the drain. An address made of blanks counts as empty.
  EXPECT_FALSE(coder.geocode(GeocodeQuery{"北京", "   "}));
  // Latitude comes first, and 120 is beyond the limit of 90, as happens when the two values are
  // swapped.
  EXPECT_FALSE(coder.reverseGeocode(ReverseGeocodeQuery{{120.0, 10.0}}));
  EXPECT_TRUE(coder.reverseGeocode(ReverseGeocodeQuery{{39.9087, 116.3975}}));
  // Drops the answer already queued for the request above. The coder stays usable, as the next
  // request shows.
  coder.cancel();
  bool completed = false;
  // With a completion callback the answer goes there and not to the listener, so rec.reverse stays
  // empty although this lookup succeeds.
  EXPECT_TRUE(coder.reverseGeocode(GeoCoordinate{39.9087, 116.3975}, [&](const ReverseGeocodeResult &r) {
    completed = true;
    EXPECT_EQ(r.name, "天安门");
  }));
  drain();
  EXPECT_TRUE(rec.reverse.isEmpty());
  EXPECT_TRUE(rec.forward.isEmpty());
  EXPECT_TRUE(completed);
}

TEST(GeoCoder, NothingIsHeardAfterTheCoderIsGone) {
  // Declared outside the block so that it outlives the coder and can still record an answer that
  // comes too late.
  CoderRecorder rec;
  {
    GeoCoder coder;
    coder.setListener(&rec);
    coder.geocode(GeocodeQuery{"", "西湖"});
  }
  drain();
  EXPECT_TRUE(rec.forward.isEmpty());
}

TEST(PlaceSuggester, MatchesNamesWithTheQueryCityFirst) {
  struct Case {
    QString keyword, city;
    QStringList firstNames;  // expected at the head of the list, in order
    QStringList absent;
  };
  const Case cases[] = {
      {"站", "武汉市", {"武汉站"}, {"钟楼"}},
      {"站", "西安", {"西安站"}, {}},
      {"大学", "南京市", {"南京大学", "北京大学", "武汉大学"}, {}},
      {"西", "", {}, {"东方明珠"}},
      {"广州", "", {"广州塔", "广州东站"}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.keyword.toStdString() + " in " + c.city.toStdString());
    // Here the keyword comes first and the city second, unlike GeocodeQuery.
    const PlaceSuggestResult r = PlaceSuggester::suggestNow({c.keyword, c.city});
    EXPECT_EQ(r.errorCode, GeoSearchError::kNone);
    const QStringList names = r.keyList();
    // A failed ASSERT leaves the whole test, so later cases are not run after a list that is too
    // short.
    ASSERT_GE(names.size(), c.firstNames.size());
    // For the keyword 西 no leading names are given, so this compares two empty lists and the
    // checks below do the work.
    EXPECT_EQ(names.mid(0, c.firstNames.size()), c.firstNames);
    for (const QString &n : names) EXPECT_TRUE(n.contains(c.keyword)) << n.toStdString();
    for (const QString &n : c.absent) EXPECT_FALSE(names.contains(n));
    EXPECT_LE(names.size(), PlaceSuggester::kMaxSuggestions);
  }
}

TEST(PlaceSuggester, OneEntryPerPlaceAndCity) {
  const QStringList names = PlaceSuggester::suggestNow({"北京市", ""}).keyList();
  EXPECT_EQ(names.count("北京市"), 1);  // the municipality is a province and a city
}

TEST(PlaceSuggester, EmptyKeywordIsNotSentAndAMissIsAnEmptySuccess) {
  PlaceSuggester suggester;
  SuggestRecorder rec;
  suggester.setListener(&rec);
  // A city alone does not make a query: the keyword must hold something other than blanks.
  EXPECT_FALSE(suggester.suggest({"", "北京市"}));
  EXPECT_FALSE(suggester.suggest({"  ", ""}));
  EXPECT_TRUE(suggester.suggest({"zzz不存在", "北京市"}));
  EXPECT_TRUE(suggester.suggest({"外", "上海市"}));
  EXPECT_TRUE(rec.results.isEmpty());
  drain();
  ASSERT_EQ(rec.results.size(), 2);
  // A suggestion miss is reported as kNone with an empty list, whereas a geocode miss is
  // kNotFound. The answers come in request order, so index 0 is the miss.
  EXPECT_EQ(rec.results[0].errorCode, GeoSearchError::kNone);
  EXPECT_TRUE(rec.results[0].suggestions.isEmpty());
  ASSERT_FALSE(rec.results[1].suggestions.isEmpty());
  const PlaceSuggestion &s = rec.results[1].suggestions.first();
  EXPECT_EQ(s.name, "外滩");
  EXPECT_EQ(s.city, "上海市");
  EXPECT_EQ(s.district, "黄浦区");
  EXPECT_DOUBLE_EQ(s.location.latitude, 31.24);
}

TEST(GeoPlaceTable, EveryPlaceLiesInChinaAndReversesToItsOwnCity) {
  for (const GeoPlace &p : GeoPlaceTable::shared().places()) {
    SCOPED_TRACE(p.name.toStdString());
    EXPECT_GT(p.coordinate.latitude, 18.0);
    EXPECT_LT(p.coordinate.latitude, 54.0);
    EXPECT_GT(p.coordinate.longitude, 73.0);
    EXPECT_LT(p.coordinate.longitude, 135.0);
    // Provinces, cities and districts get the bounds check alone. A point of interest must also be
    // found by its own coordinate.
    if (p.kind != GeoPlace::Kind::Poi) continue;
    const ReverseGeocodeResult r = GeoCoder::reverseGeocodeNow(p.coordinate);
    EXPECT_EQ(r.addressDetail.city, p.city);
    // Two points of interest with different names therefore cannot share a coordinate, since one
    // of them would come back under the other's name. Keep this in mind when adding to the table.
    EXPECT_EQ(r.name, p.name);
  }
}

TEST(GeoPlaceTable, DistanceMatchesKnownSeparations) {
  // Beijing to Shanghai is about 1,068 km; one degree of latitude about 111 km.
  EXPECT_NEAR(GeoPlaceTable::distance({39.9042, 116.4074}, {31.2304, 121.4737}) / 1000, 1068, 10);
  // distance() returns metres, hence the division. On a sphere of radius 6,371 km one degree is
  // 6,371 × π / 180, about 111.19 km.
  EXPECT_NEAR(GeoPlaceTable::distance({30, 100}, {31, 100}) / 1000, 111.2, 0.5);
  EXPECT_DOUBLE_EQ(GeoPlaceTable::distance({30, 100}, {30, 100}), 0);
}

}  // namespace
