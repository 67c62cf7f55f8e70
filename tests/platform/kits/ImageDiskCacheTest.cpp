// The shared picture cache: memory under a cost limit, files on disk,
// housekeeping on the app clock.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "Clock.h"
#include "ImageDiskCache.h"
#include "TestImages.h"
#include "TestSupport.h"

namespace {
using TestImages::pngOf;

// ARGB32 takes four bytes a pixel, so the memory cost of a square follows from its side: 100 x 100
// x 4 = 40,000.
QImage square(int side, QColor color) {
  QImage image(side, side, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}
}  // namespace

class ImageDiskCacheTest : public ::testing::Test {
 protected:
  // The installed clock is global, so it is removed after each test; otherwise a virtual clock
  // would carry over into the next one.
  void TearDown() override { Clock::install(nullptr); }
  QTemporaryDir dir;
};

TEST_F(ImageDiskCacheTest, MemoryKeepsNewestWithinItsCostLimit) {
  ImageDiskCache cache(dir.path() + QStringLiteral("/images"));
  const QImage big = square(100, Qt::red);  // 40,000 bytes each
  // Room for three pictures, 120,000 bytes. Five are stored, so at least the two oldest must go.
  cache.setMaxMemoryCost(big.sizeInBytes() * 3);
  for (int i = 0; i < 5; ++i) cache.storeImage(big, QByteArray(), QStringLiteral("k%1").arg(i));
  EXPECT_LE(cache.memoryCost(), cache.maxMemoryCost());
  EXPECT_TRUE(cache.imageFromMemoryCache(QStringLiteral("k0")).isNull()) << "oldest went first";
  EXPECT_FALSE(cache.imageFromMemoryCache(QStringLiteral("k4")).isNull());
  cache.purgeMemory();
  EXPECT_TRUE(cache.imageFromMemoryCache(QStringLiteral("k4")).isNull());
  EXPECT_EQ(cache.memoryCost(), 0);
}

TEST_F(ImageDiskCacheTest, DiskRoundTripMeasureAndClear) {
  ImageDiskCache cache(dir.path() + QStringLiteral("/images"));
  const QImage a = square(4, Qt::green), b = square(6, Qt::blue);
  cache.storeImage(a, pngOf(a), QStringLiteral("http://h/a.png"));
  cache.storeImage(b, pngOf(b), QStringLiteral("http://h/b.png"));
  // Without encoded bytes the picture stays in memory and no file is written, hence two files
  // below and not three.
  cache.storeImage(b, QByteArray(), QStringLiteral("http://h/memory-only.png"));
  // Waits for the writes to finish, because the count and the size are read from the disk next.
  cache.waitForDisk();
  EXPECT_EQ(cache.diskCount(), 2);
  EXPECT_EQ(cache.diskBytes(), pngOf(a).size() + pngOf(b).size());

  // With memory empty, the query can be answered only from the file.
  cache.clearMemory();
  QImage read;
  bool done = false;
  cache.queryDiskCache(QStringLiteral("http://h/b.png"), [&](const QImage &image) {
    read = image;
    done = true;
  });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
  EXPECT_EQ(read.size(), b.size());
  EXPECT_FALSE(cache.imageFromMemoryCache(QStringLiteral("http://h/b.png")).isNull()) << "a disk hit warms memory";

  // A damaged file is no picture.
  QFile damaged(cache.cachePathForKey(QStringLiteral("http://h/a.png")));
  // Truncating keeps the file in place under its key but replaces its content, so the read fails
  // on decoding and not on a missing file.
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
  damaged.write("\x89PNG garbage");
  damaged.close();
  EXPECT_TRUE(cache.imageFromDiskCache(QStringLiteral("http://h/a.png")).isNull());

  int count = -1;
  qint64 bytes = -1;
  cache.measureDisk([&](int c, qint64 b) {
    count = c;
    bytes = b;
  });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return count >= 0; }));
  // The damaged file still counts, since measuring looks at files and not at whether they decode.
  // Its size has changed, so the bytes are compared with a fresh count and not with the PNG sizes.
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bytes, cache.diskBytes());

  bool cleared = false;
  cache.wipeDisk([&] { cleared = true; });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return cleared; }));
  EXPECT_EQ(cache.diskCount(), 0);
  EXPECT_EQ(cache.diskBytes(), 0);
}

TEST_F(ImageDiskCacheTest, PruneRemovesOnlyFilesOlderThanMaxAge) {
  // Starts at the real time because new files get their modification time from the system; a clock
  // starting elsewhere would give them a wrong age.
  auto clock = std::make_shared<VirtualClock>(QDateTime::currentSecsSinceEpoch());
  Clock::install(clock);
  ImageDiskCache cache(dir.path() + QStringLiteral("/images"));
  const QImage a = square(4, Qt::green);
  cache.storeImage(a, pngOf(a), QStringLiteral("old"));
  cache.storeImage(a, pngOf(a), QStringLiteral("new"));
  cache.waitForDisk();
  QFile old(cache.cachePathForKey(QStringLiteral("old")));
  ASSERT_TRUE(old.open(QIODevice::ReadWrite));
  // Sets one file back eight days, which is past the cache's default age limit, while the other
  // keeps the time it was written.
  ASSERT_TRUE(old.setFileTime(QDateTime::fromSecsSinceEpoch(qint64(clock->now() - 8 * 24 * 3600)),
                              QFileDevice::FileModificationTime));
  old.close();
  struct Step {
    double advance;
    int left;
  };
  // With no advance just the file set back is removed and one is left. Eight more days make the
  // second file too old as well, and none is left.
  for (Step step : {Step{0, 1}, Step{8 * 24 * 3600, 0}}) {
    clock->advance(step.advance);
    bool done = false;
    cache.pruneDisk([&] { done = true; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return done; }));
    EXPECT_EQ(cache.diskCount(), step.left) << step.advance;
  }
}
