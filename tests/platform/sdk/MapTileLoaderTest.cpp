// Tiles come from the configured address template, once each, into the
// memory cache; bad or oversized replies are dropped, and nothing is fetched
// in the background or without a usable template.
#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include "GeoMapView.h"
#include "MapTileLoader.h"
#include "TestHost.h"
#include "TestImages.h"
#include "TestSupport.h"

namespace {

std::string pngOf(QColor color) { return TestImages::pngBytes(color, {256, 256}); }

class MapTileLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { loader().setUrlTemplate(host.url("t/{z}/{x}/{y}.png")); }
  // The loader is shared by all tests in the process, so the pause and the template are undone
  // here; with an empty template it asks nothing of a host that is about to go.
  void TearDown() override {
    loader().setPaused(false);
    loader().setUrlTemplate(QString());
  }
  static MapTileLoader &loader() { return MapTileLoader::shared(); }
  TestHost host;
};

TEST_F(MapTileLoaderTest, FetchesEachTileOnceAndServesItFromMemory) {
  host.on("/t/3/4/4.png", {.body = pngOf(Qt::red), .contentType = "image/png"});
  EXPECT_EQ(loader().addressOf(3, 4, 4), host.url("t/3/4/4.png"));
  EXPECT_TRUE(loader().tile(3, 4, 4).isNull());
  EXPECT_TRUE(loader().tile(3, 4, 4).isNull());  // already under way
  // Each poll calls tile() again while the reply is on its way, so the single request counted
  // below also shows that repeated asking starts no second fetch.
  ASSERT_TRUE(TestSupport::waitUntil([] { return !loader().tile(3, 4, 4).isNull(); }));
  EXPECT_EQ(loader().tile(3, 4, 4).pixelColor(10, 10), QColor(Qt::red));
  EXPECT_EQ(host.requestCount(), 1);
}

TEST_F(MapTileLoaderTest, TheMapDrawsLoadedTilesWhereTheyBelong) {
  host.on("/t/3/4/4.png", {.body = pngOf(Qt::blue), .contentType = "image/png"});
  GeoMapView map;
  map.resize(200, 200);
  map.centerOn({0, 0});
  map.setZoom(3);
  map.grab();  // painting asks for the tiles on screen
  ASSERT_TRUE(TestSupport::waitUntil([] { return !loader().tile(3, 4, 4).isNull(); }));
  // The first grab only started the fetch; this one paints from memory. The world is 8 tiles wide
  // at zoom 3, so tile (4, 4) begins at pixel (100, 100) of the 200 by 200 view: (150, 150) lies
  // inside it and (50, 50) in tile (3, 3).
  const QImage img = map.grab().toImage();
  // Tile (4, 4) starts at the centre of a zoom-3 world centred on (0, 0).
  EXPECT_EQ(img.pixelColor(150, 150), QColor(Qt::blue));
  EXPECT_NE(img.pixelColor(50, 50), QColor(Qt::blue));
}

TEST_F(MapTileLoaderTest, BadRepliesAreDroppedAndNotFetchedAgainUntilForeground) {
  struct Case {
    const char *path;
    TestHost::Reply reply;
  };
  // The second reply carries a valid picture, so its status 500 alone must be enough to have it
  // dropped.
  const Case cases[] = {
      {"/t/5/1/1.png", {.body = "not a picture", .contentType = "image/png"}},
      {"/t/5/1/2.png", {.status = 500, .body = pngOf(Qt::green)}},
      {"/t/5/1/3.png", {.body = std::string(MapTileLoader::kMaxTileBytes + 4096, 'x'), .contentType = "image/png"}},
  };
  for (const Case &c : cases) host.on(c.path, c.reply);
  for (int y = 1; y <= 3; ++y) loader().tile(5, 1, y);
  // Failed fetches must leave the pending count too, or this wait would time out.
  ASSERT_TRUE(TestSupport::waitUntil([] { return loader().pendingCount() == 0; }));
  const int asked = host.requestCount();
  EXPECT_EQ(asked, 3);
  // These calls would each start a new fetch if the loader did not remember the failures, which is
  // why the request count is compared again after them.
  for (int y = 1; y <= 3; ++y) EXPECT_TRUE(loader().tile(5, 1, y).isNull());
  QCoreApplication::processEvents();
  EXPECT_EQ(host.requestCount(), asked);  // no retry storm
  GeoMapView::enterBackground();
  GeoMapView::enterForeground();
  // The round trip through the background clears the remembered failure, so this one call takes
  // the count from 3 to 4.
  loader().tile(5, 1, 2);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return host.requestCount() == asked + 1; }));
}

TEST_F(MapTileLoaderTest, NothingIsFetchedInTheBackgroundOrWithoutAUsableTemplate) {
  // The host could serve this tile, so an empty result below comes from the loader declining to
  // ask.
  host.on("/t/4/2/2.png", {.body = pngOf(Qt::red), .contentType = "image/png"});
  GeoMapView::enterBackground();
  EXPECT_TRUE(loader().tile(4, 2, 2).isNull());
  EXPECT_EQ(loader().pendingCount(), 0);
  GeoMapView::enterForeground();

  // A null template, two with the file and ftp schemes, and one with no scheme. The last three
  // hold all the placeholders, so the address itself is what rules them out.
  const QString unusable[] = {QString(), "file:///etc/{z}/{x}/{y}", "ftp://example.org/{z}/{x}/{y}.png", "{z}/{x}/{y}"};
  for (const QString &t : unusable) {
    loader().setUrlTemplate(t);
    EXPECT_FALSE(loader().enabled()) << t.toStdString();
    EXPECT_TRUE(loader().tile(4, 2, 2).isNull());
    EXPECT_EQ(loader().pendingCount(), 0);
  }
  EXPECT_EQ(host.requestCount(), 0);
}

}  // namespace
