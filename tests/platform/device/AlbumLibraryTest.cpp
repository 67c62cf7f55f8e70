// The picture library on this machine: albums, album order, filters and the
// media-info dictionaries made from its pictures.
#include <gtest/gtest.h>

#include <QFileInfo>

#include "AlbumFolder.h"
#include "AssetsGroup.h"
#include "MediaInfo.h"
#include "MultiImagePicker.h"
#include "Screen.h"

// Builds small picture folders with known file times and reads them back as albums, assets and
// media-info dictionaries. Albums come either from a scan of the library folder or from an
// AssetsGroup opened on a path; its filter decides which assets it lists, and MediaInfo turns one
// asset into a dictionary with type, URL and picture. The screen size bounds that picture and is
// static, so the test that sets it does so first and resets it at the end.
TEST(AlbumLibraryTest, AssetsAreOldestFirstWhateverTheirNames) {
  AlbumFolder lib;
  // Three orders that differ: written c, a, b, z; by name a, b, c, z; by time z, a, b, c. Only the
  // last may come out.
  lib.addPicture("c.png", 3);
  lib.addPicture("a.png", 1);
  lib.addPicture("b.jpg", 2);
  lib.addPicture("z.png", 0);
  const auto albums = AssetsGroup::albumsInLibrary(lib.path());
  ASSERT_FALSE(albums.isEmpty());
  QStringList names;
  for (const Asset &a : albums.first()->assets()) names << QFileInfo(a.path()).fileName();
  EXPECT_EQ(names, (QStringList{"z.png", "a.png", "b.jpg", "c.png"}));
}

TEST(AlbumLibraryTest, RootIsCameraRollAndFoldersAreAlbums) {
  AlbumFolder lib;
  lib.addPicture("1.png", 1);
  lib.addPicture("2.png", 2, "Holiday");
  lib.addPicture("3.png", 3, "All Photos");
  // A folder without pictures is still listed as an album.
  QDir(lib.path()).mkpath("Empty");
  const auto albums = AssetsGroup::albumsInLibrary(lib.path());
  QStringList names;
  for (const auto &a : albums) names << a->name();
  EXPECT_EQ(names, (QStringList{"Camera Roll", "All Photos", "Empty", "Holiday"}));
  // A missing folder or an empty path gives no albums at all, not an empty Camera Roll.
  EXPECT_TRUE(AssetsGroup::albumsInLibrary(lib.path() + "/missing").isEmpty());
  EXPECT_TRUE(AssetsGroup::albumsInLibrary(QString()).isEmpty());
}

TEST(AlbumLibraryTest, FiltersSeparatePhotosVideosAndIgnoreOtherFiles) {
  AlbumFolder lib;
  lib.addPicture("p1.png", 1);
  lib.addPicture("p2.jpg", 2);
  // The bytes are no video, so the file counts as one by its suffix. notes.txt counts under no
  // filter: 3 assets are 2 photos and 1 video.
  lib.addFile("clip.mp4", "not really a video", 3);
  lib.addFile("notes.txt", "text", 4);
  AssetsGroup album(lib.path(), "Camera Roll");
  struct Case {
    AssetsGroup::Filter filter;
    int count;
  };
  const Case cases[] = {{AssetsGroup::Filter::AllAssets, 3},
                        {AssetsGroup::Filter::AllPhotos, 2},
                        {AssetsGroup::Filter::AllVideos, 1}};
  // One album object takes the filters in turn, so a count kept from the filter before would fail
  // here.
  for (const Case &c : cases) {
    album.setAssetsFilter(c.filter);
    EXPECT_EQ(album.numberOfAssets(), c.count) << int(c.filter);
  }
  album.setAssetsFilter(AssetsGroup::Filter::AllVideos);
  EXPECT_EQ(album.assets().first().assetType(), QStringLiteral("ALAssetTypeVideo"));
  EXPECT_TRUE(album.assets().first().fullScreenImage().isNull());
}

TEST(AlbumLibraryTest, AlbumNamesShowAsThePhoneShowsThem) {
  // Just the two built-in names are translated; other folder names pass through unchanged.
  const std::pair<const char *, const char *> cases[] = {
      {"All Photos", "全部图片"}, {"Camera Roll", "相机胶卷"}, {"Holiday", "Holiday"}, {"相册", "相册"}};
  for (const auto &[name, shown] : cases)
    EXPECT_EQ(MultiImagePicker::displayNameForAlbum(QString::fromUtf8(name)), QString::fromUtf8(shown)) << name;
}

TEST(AlbumLibraryTest, AlbumInfoCarriesTheFullScreenPictureTypeAndUrl) {
  // The bound for the sizes below: 1600 x 1200 is scaled by the smaller of 320/1600 = 0.2 and
  // 568/1200 = 0.47, giving 320 x 240.
  ui::Screen::setSize(QSizeF(320, 568));
  AlbumFolder lib;
  const QString big = lib.addPicture("big.png", 1, QString(), QSize(1600, 1200));
  const QString small = lib.addPicture("small.png", 2, QString(), QSize(100, 80));
  AssetsGroup album(lib.path(), "Camera Roll");
  const QList<Asset> assets = album.assets();
  ASSERT_EQ(assets.size(), 2);
  const QVariantMap bigInfo = MediaInfo::infoForAsset(assets[0]);
  EXPECT_EQ(bigInfo.value(MediaInfo::kMediaType).toString(), QStringLiteral("ALAssetTypePhoto"));
  EXPECT_EQ(bigInfo.value(MediaInfo::kReferenceURL).toUrl(), QUrl::fromLocalFile(big));
  // Fitted inside the screen, proportions kept; small pictures are not enlarged.
  EXPECT_EQ(MediaInfo::originalImage(bigInfo).size(), QSize(320, 240));
  EXPECT_EQ(MediaInfo::originalImage(MediaInfo::infoForAsset(assets[1])).size(), QSize(100, 80));
  EXPECT_EQ(MediaInfo::infoForAsset(assets[1]).value(MediaInfo::kReferenceURL).toUrl(), QUrl::fromLocalFile(small));
  ui::Screen::reset();
}

TEST(AlbumLibraryTest, UnreadablePictureGetsAPlaceholderThumbnailAndNoFullImage) {
  AlbumFolder lib;
  lib.addFile("broken.png", "garbage bytes", 1);
  AssetsGroup album(lib.path(), "Camera Roll");
  ASSERT_EQ(album.numberOfAssets(), 1);
  const Asset a = album.assets().first();
  // The thumbnail has the size asked for even when the file cannot be decoded, while the full
  // picture is null, so a caller has to test for that.
  EXPECT_EQ(a.thumbnail(QSize(75, 75)).size(), QSize(75, 75));
  EXPECT_TRUE(a.fullScreenImage().isNull());
  EXPECT_TRUE(MediaInfo::originalImage(MediaInfo::infoForAsset(a)).isNull());
}
