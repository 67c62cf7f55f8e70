// Pictures by URL: placeholder first, then memory, disk or network; the
// newest URL of a view wins; failures keep the placeholder.
#include <gtest/gtest.h>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "Clock.h"
#include "ImageDiskCache.h"
#include "ImageView.h"
#include "UnderWay.h"
#include "RemoteImage.h"
#include "TestHost.h"
#include "TestSupport.h"

namespace {

QImage filled(QColor color, QSize size = QSize(8, 6)) {
  QImage image(size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// Gives both the body the host serves and the bytes expected in the cache file. Comparing the two
// relies on the same picture encoding to the same bytes each time.
std::string png(const QImage &image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

// The content type is set along with the bytes, so tests that need another type, status or header
// build their own reply instead.
TestHost::Reply picture(const QImage &image) { return {.body = png(image), .contentType = "image/png"}; }

// A null first picture never matches, so two missing pictures do not pass as equal. Both sides are
// converted to one format because QImage's comparison takes the format into account.
bool sameImage(const QImage &a, const QImage &b) {
  return !a.isNull() && a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class RemoteImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ImageDiskCache::shared().clearMemory();
    ImageDiskCache::shared().clearDisk();
    // The cache is shared by the whole process and clears its files in the background. Waiting
    // here keeps a late clear from removing what the test itself is about to store.
    ImageDiskCache::shared().waitForDisk();
    host.on("/img/red.png", picture(red));
    host.on("/img/blue.png", picture(blue));
  }
  void TearDown() override {
    // Takes away the virtual clock that some tests install. It is process-wide, so later tests
    // would otherwise run on a time that stands still.
    Clock::install(nullptr);
    ImageDiskCache::shared().waitForDisk();
  }
  // Waits for downloads, and returns false if they don't finish in time. Tests that look at cache
  // files call waitForDisk() as well, since writing goes on separately.
  [[nodiscard]] bool settled() {
    return TestSupport::waitUntil([] { return RemoteImage::pendingDownloads() == 0; });
  }

  TestHost host;
  // The three pictures differ in size as well as in colour: 8x6, 5x5 and 4x4. A mix-up between
  // them can't pass sameImage().
  const QImage red = filled(Qt::red);
  const QImage blue = filled(Qt::blue, QSize(5, 5));
  const QImage placeholder = filled(Qt::gray, QSize(4, 4));
};

TEST_F(RemoteImageTest, PlaceholderThenNetworkThenMemoryThenDisk) {
  ui::ImageView first;
  const QString url = host.url("img/red.png");
  RemoteImage::setImage(&first, url, placeholder);
  EXPECT_TRUE(sameImage(first.image(), placeholder)) << "the placeholder shows at once";
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(first.image(), red); }));
  EXPECT_EQ(host.requestCount(), 1);

  // Memory: shown at once, without a request.
  QLabel plain;
  // The label is 16x12, twice the picture's size. The test therefore compares shownImage(), and
  // for the pixmap checks just that there is one.
  plain.resize(16, 12);
  RemoteImage::setImage(&plain, url, placeholder);
  EXPECT_TRUE(sameImage(RemoteImage::shownImage(&plain), red));
  EXPECT_FALSE(plain.pixmap().isNull());
  EXPECT_EQ(host.requestCount(), 1);

  // Disk: the downloaded bytes under the SHA-1 of the URL, read back later.
  ImageDiskCache::shared().waitForDisk();
  const QString file = ImageDiskCache::shared().cachePathForKey(url);
  // The name ends in the 40 hex digits of the hash, with no picture extension after them.
  EXPECT_TRUE(file.endsWith(QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex())));
  QFile stored(file);
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  // The file holds the reply's own bytes, not a picture encoded anew.
  EXPECT_EQ(stored.readAll().toStdString(), png(red));
  EXPECT_EQ(QDir(ImageDiskCache::shared().directory()).entryList(QDir::Files).size(), 1) << "no temporary files left";

  // With memory empty and the file still there, the next ask has to take the disk path.
  ImageDiskCache::shared().clearMemory();
  ui::ImageView third;
  bool reported = false;
  RemoteImage::setImage(&third, url, placeholder, [&](const QImage &image, bool ok) { reported = ok && sameImage(image, red); });
  EXPECT_TRUE(sameImage(third.image(), placeholder));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(third.image(), red); }));
  // There is no extra wait here: the callback must have run by the time the view is seen to show
  // the picture.
  EXPECT_TRUE(reported);
  EXPECT_EQ(host.requestCount(), 1) << "the disk copy serves without the network";
}

TEST_F(RemoteImageTest, ViewKeepsItsNewestUrl) {
  // hold keeps the reply back until host.release(), so the test decides which of the two pictures
  // arrives last.
  host.on("/img/slow.png", {.body = png(red), .contentType = "image/png", .hold = true});
  ui::ImageView view;
  RemoteImage::setImage(&view, host.url("img/slow.png"), placeholder);
  // The first request must have reached the host before the URL changes. Otherwise the test might
  // replace an ask that had not started.
  ASSERT_TRUE(host.waitForRequests(1));
  RemoteImage::setImage(&view, host.url("img/blue.png"), placeholder);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(view.image(), blue); }));
  // Released once blue is showing, so the reply for red comes after it and would win if the last
  // arrival counted.
  host.release();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(sameImage(view.image(), blue)) << "the older reply must not overwrite the newer picture";
  EXPECT_EQ(RemoteImage::currentURL(&view), host.url("img/blue.png"));

  // A cleared URL shows the placeholder and drops any picture still coming.
  host.on("/img/slow2.png", {.body = png(red), .contentType = "image/png", .hold = true});
  RemoteImage::setImage(&view, host.url("img/slow2.png"), placeholder);
  // Requests are counted from the start of the test: slow.png, blue.png and now slow2.png.
  ASSERT_TRUE(host.waitForRequests(3));
  RemoteImage::setImage(&view, QString(), placeholder);
  host.release();
  ASSERT_TRUE(settled());
  EXPECT_TRUE(sameImage(view.image(), placeholder));
}

// A picture is under way (UnderWay) from the ask until its views show it,
// fetched or read from disk, and so is the check of a kept copy with its
// host: once nothing is under way, every view shows its picture.
TEST_F(RemoteImageTest, APictureIsUnderWayUntilItsViewsShowIt) {
  // The counters are shared by the process, so work left from earlier has to drain before exact
  // counts mean anything.
  ASSERT_TRUE(TestSupport::waitUntil([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
  const auto pictures = [] { return UnderWay::count(UnderWay::Kind::Picture); };
  host.on("/img/slow.png", {.body = png(red), .contentType = "image/png", .hold = true});
  const QString url = host.url("img/slow.png");
  ui::ImageView view;
  RemoteImage::setImage(&view, url, placeholder);
  EXPECT_EQ(pictures(), 1);
  // Waits until the host really holds the reply, so that release() has one to let go.
  ASSERT_TRUE(host.waitForHeld(1));
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
  EXPECT_TRUE(sameImage(view.image(), red));

  ImageDiskCache::shared().clearMemory();
  // Makes the kept copy due for a check with its host, without moving a clock forward. Without
  // this the copy would be served from disk as recently checked and no second request would come.
  RemoteImage::askAgain(url);
  ui::ImageView again;
  RemoteImage::setImage(&again, url, placeholder);
  EXPECT_EQ(pictures(), 1) << "read from disk";
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(again.image(), red); }));
  // The handler still holds its replies, so the check stops here. The view already shows red, yet
  // the picture still counts as under way until the host has answered.
  ASSERT_TRUE(host.waitForHeld(1));
  EXPECT_EQ(pictures(), 1) << "the kept copy checked with its host";
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
  // One request for the download and one for the check. Reading from disk added none.
  EXPECT_EQ(host.requestCount(), 2);
}

TEST_F(RemoteImageTest, OneDownloadServesEveryViewAskingAtOnce) {
  std::vector<std::unique_ptr<ui::ImageView>> views;
  // The five asks follow each other without a turn of the event loop, so the first download can't
  // have finished before the last view joins it.
  for (int i = 0; i < 5; ++i) {
    views.push_back(std::make_unique<ui::ImageView>());
    RemoteImage::setImage(views.back().get(), host.url("img/red.png"), placeholder);
  }
  // One view goes away before the picture comes.
  views[2].reset();
  ASSERT_TRUE(settled());
  // The slot of the view that went away is null and is skipped. The other four must still be
  // served, whichever of them asked first.
  for (const auto &view : views)
    if (view) EXPECT_TRUE(sameImage(view->image(), red));
  EXPECT_EQ(host.requestCount(), 1);
}

TEST_F(RemoteImageTest, FailuresKeepThePlaceholderAndCacheNothing) {
  host.on("/img/text", {.body = "<html>not a picture</html>", .contentType = "text/html"});
  host.on("/img/cut.png", {.body = png(filled(Qt::green, QSize(200, 200))), .contentType = "image/png",
                           .fault = TestHost::Reply::Fault::CloseMidBody});
  // The body is a good picture, so a loader that just tried to decode it would succeed. The 404
  // status has to decide.
  host.on("/img/gone.png", {.status = 404, .body = png(red), .contentType = "image/png"});
  // These two paths would serve a real picture if asked. A failure for the bare addresses below
  // can then come only from their being turned down before a request is made.
  for (const char *path : {"/", "/img/"}) host.on(path, picture(red));
  struct Case {
    const char *name;
    QString url;
    // Whether a request may reach the host. False marks addresses that have to fail without any
    // network traffic.
    bool asksHost;
  };
  const Case cases[] = {
      {"not found", host.url("img/gone.png"), true},
      {"not a picture", host.url("img/text"), true},
      {"connection closed mid-body", host.url("img/cut.png"), true},
      {"empty address", QString(), false},
      // An empty picture path joined to a host's base address.
      {"host root", host.url(QString()), false},
      {"host without a path", host.url(QString()).chopped(1), false},
      {"image base", host.url("img/"), false},
      {"host only path", QStringLiteral("http:///img/red.png"), false},
      {"local file", QStringLiteral("file:///etc/hostname"), false},
      {"other scheme", QStringLiteral("ftp://127.0.0.1/img/red.png"), false},
  };
  for (const Case &c : cases) {
    // The host is shared by the cases, so its log is emptied to make requestCount() speak for one
    // case alone.
    host.clearRequests();
    ui::ImageView view;
    // The view starts with a picture, so the test also shows that a failing address replaces the
    // old picture by the placeholder.
    view.setImage(red);
    // ok starts as true, so the check below passes only if the callback really reports the
    // failure.
    bool called = false, ok = true;
    RemoteImage::setImage(&view, c.url, placeholder, [&](const QImage &, bool success) {
      called = true;
      ok = success;
    });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return called; })) << c.name;
    EXPECT_FALSE(ok) << c.name;
    EXPECT_TRUE(sameImage(view.image(), placeholder)) << c.name;
    EXPECT_EQ(host.requestCount() > 0, c.asksHost) << c.name;
  }
  // A write still under way would be missed by the count, so the disk is waited for first.
  ImageDiskCache::shared().waitForDisk();
  EXPECT_EQ(ImageDiskCache::shared().diskCount(), 0);
}

TEST_F(RemoteImageTest, TimeOutOnTheAppClockKeepsThePlaceholder) {
  auto clock = std::make_shared<VirtualClock>(1000.0);
  // Installed before the picture is asked for, so that the download's time limit is measured on
  // this clock from the start.
  Clock::install(clock);
  host.on("/img/stuck.png", {.body = png(red), .contentType = "image/png", .hold = true});
  ui::ImageView view;
  bool called = false, ok = true;
  RemoteImage::setImage(&view, host.url("img/stuck.png"), placeholder, [&](const QImage &, bool success) {
    called = true;
    ok = success;
  });
  // The request must be out before the clock moves, or the jump could come before the time limit
  // has begun.
  ASSERT_TRUE(host.waitForRequests(1));
  // Moves the app's time from 1000 to 1060 in one step. The host still holds its reply, so the
  // failure can come only from the time limit.
  clock->advance(60);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return called; }));
  EXPECT_FALSE(ok);
  EXPECT_TRUE(sameImage(view.image(), placeholder));
  host.release();
}

TEST_F(RemoteImageTest, ButtonsGetImageAndBackground) {
  QPushButton image, background;
  image.resize(40, 40);
  background.resize(60, 30);
  RemoteImage::setButtonImage(&image, QUrl(host.url("img/red.png")), placeholder);
  RemoteImage::setButtonBackground(&background, QUrl(host.url("img/blue.png")), placeholder);
  EXPECT_TRUE(sameImage(RemoteImage::shownImage(&background), placeholder));
  ASSERT_TRUE(settled());
  EXPECT_TRUE(sameImage(RemoteImage::shownImage(&image), red));
  EXPECT_TRUE(sameImage(RemoteImage::shownImage(&background), blue));
  // An image keeps its own size, 8x6, inside the 40x40 button. The background is the other way
  // round: a 5x5 picture gets an icon size of 60x30.
  EXPECT_EQ(image.iconSize(), red.size());
  EXPECT_EQ(background.iconSize(), background.size()) << "a background fills the button";
}

// A picture keeps its address when its owner changes it. The kept copy shows
// at once; once the app has not asked about it for a while (a restart, or
// five minutes), it asks with the host's validator and takes a changed one.
TEST_F(RemoteImageTest, AKeptPictureIsAskedAboutAgainAndAChangedOneReplaces) {
  auto clock = std::make_shared<VirtualClock>(1000.0);
  Clock::install(clock);
  const QString url = host.url("img/head.png");
  // Sets a new reply for the same path, with the ETag that the cache should send back at its next
  // check.
  auto served = [&](const QImage &image, const char *etag) {
    host.on("/img/head.png", {.body = png(image), .contentType = "image/png", .headers = {{"ETag", etag}}});
  };
  // Memory is emptied first, because a picture found there would be shown without going through
  // the disk copy.
  auto showFresh = [&](ui::ImageView &view, QSize cover = QSize()) {
    ImageDiskCache::shared().clearMemory();
    if (cover.isValid()) RemoteImage::setImage(&view, QUrl(url), placeholder, cover);
    else RemoteImage::setImage(&view, url, placeholder);
  };
  served(red, "\"r\"");
  ui::ImageView first;
  RemoteImage::setImage(&first, url, placeholder);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(first.image(), red); }));
  ASSERT_TRUE(settled());
  ImageDiskCache::shared().waitForDisk();

  // The owner sets a new picture at the same address.
  served(blue, "\"b\"");
  ui::ImageView soon;
  showFresh(soon);
  // The host already has blue, so seeing red proves that the picture came from the kept copy.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(soon.image(), red); }));
  ASSERT_TRUE(settled());
  EXPECT_EQ(host.requestCount(), 1) << "just asked about: the kept copy serves";

  // One second more than the five minutes, or 300 seconds, during which a copy is not asked about
  // again.
  clock->advance(301);
  ui::ImageView later, small;
  showFresh(later);
  // Asks for the same address at 2x2 while the first ask is still under way. Memory is not cleared
  // in between, so both can share one read and one check.
  RemoteImage::setImage(&small, QUrl(url), placeholder, QSize(2, 2));
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(later.image(), blue); })) << "the changed picture shows";
  ASSERT_TRUE(settled());
  // The first download plus one check, though two views asked at two sizes.
  ASSERT_EQ(host.requestCount(), 2);
  // The check carries the ETag that came with red, so the validator was stored along with the
  // picture.
  EXPECT_EQ(host.requests()[1].header("If-None-Match"), "\"r\"");
  // The picture was decoded smaller, so sameImage() can't compare it with the 5x5 original. One
  // pixel of the flat colour is enough.
  EXPECT_EQ(small.image().pixelColor(0, 0), QColor(Qt::blue)) << "at every decoded size";
  ImageDiskCache::shared().waitForDisk();
  QFile stored(ImageDiskCache::shared().cachePathForKey(url));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll().toStdString(), png(blue)) << "and is kept for the next start";

  // Unchanged: the host answers 304 without the picture, and the copy stays.
  host.on("/img/head.png", {.status = 304, .contentType = "image/png", .headers = {{"ETag", "\"b\""}}});
  // The last check was at 1301 on this clock, so it has to move again, to 1602, before the copy is
  // due once more.
  clock->advance(301);
  ui::ImageView again;
  showFresh(again);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(again.image(), blue); }));
  ASSERT_TRUE(settled());
  ASSERT_EQ(host.requestCount(), 3);
  // The validator changed together with the picture: sending the one for red would make the host's
  // answer meaningless for the blue copy.
  EXPECT_EQ(host.requests()[2].header("If-None-Match"), "\"b\"");
  EXPECT_TRUE(sameImage(again.image(), blue));
  EXPECT_EQ(ImageDiskCache::shared().diskCount(), 1) << "validators are not counted as pictures";
}

TEST_F(RemoteImageTest, EveryViewThatJoinedADiskReadGetsTheChangedPicture) {
  auto clock = std::make_shared<VirtualClock>(1000.0);
  Clock::install(clock);
  const QString url = host.url("img/head.png");
  host.on("/img/head.png", {.body = png(red), .contentType = "image/png", .headers = {{"ETag", "\"r\""}}});
  ui::ImageView first;
  RemoteImage::setImage(&first, url, placeholder);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(first.image(), red); }));
  ASSERT_TRUE(settled());
  // The file has to be written before memory is cleared below, otherwise the views would find no
  // kept copy to read.
  ImageDiskCache::shared().waitForDisk();

  // A while later the owner has a new picture at the same address; three
  // rows show it at once from disk, one of them at a smaller size.
  host.on("/img/head.png", {.body = png(blue), .contentType = "image/png", .headers = {{"ETag", "\"b\""}}});
  clock->advance(301);
  ImageDiskCache::shared().clearMemory();
  // Three views ask for the full picture and two for 2x2, with no turn of the event loop between
  // them. The later ones join work already started for the same address.
  ui::ImageView a, b, c, small1, small2;
  for (ui::ImageView *view : {&a, &b, &c}) RemoteImage::setImage(view, url, placeholder);
  for (ui::ImageView *view : {&small1, &small2}) RemoteImage::setImage(view, QUrl(url), placeholder, QSize(2, 2));
  // Only one view is waited for. The others are checked after settled(), so a view left out of the
  // replacement would still show red and fail.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return sameImage(a.image(), blue); }));
  ASSERT_TRUE(settled());
  // The first download and a single check. A check for each view, or for each size, would raise
  // the count above two.
  EXPECT_EQ(host.requestCount(), 2) << "one check for every view";
  EXPECT_TRUE(sameImage(b.image(), blue));
  EXPECT_TRUE(sameImage(c.image(), blue));
  for (ui::ImageView *view : {&small1, &small2}) EXPECT_EQ(view->image().pixelColor(0, 0), QColor(Qt::blue));
}
