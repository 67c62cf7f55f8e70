// The album list: only albums with pictures, their names and counts; a tap
// opens the grid the app supplies; grid results go to the listener.
#include <gtest/gtest.h>

#include "../ui/UiFixture.h"
#include "AlbumFolder.h"
#include "MediaInfo.h"
#include "MultiImagePicker.h"
#include "NavigationController.h"
#include "NavigationItem.h"

// A namespace of its own: the test programs are built in unity batches.
namespace multi_image_picker_test {
// Records what the picker hands over, unconverted, so that each test can check both the number of
// calls and their content.
struct Listener : MultiImagePickerListener {
  QList<QVariant> results;
  int cancels = 0;
  void imagePickerController(QObject *, const QVariant &info) override { results << info; }
  void imagePickerControllerDidCancel(QObject *) override { ++cancels; }
  QString imagePickerControllerDescriptionForNumberOfPhotos(MultiImagePicker *, unsigned long n) override {
    return QString("%1 photos").arg(n);
  }
};

class MultiImagePickerTest : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    // Two pictures lie in the top folder and one in Holiday, while Videos holds only a clip and
    // Empty holds nothing. Only the first two folders may therefore become rows.
    lib.addPicture("a.png", 1);
    lib.addPicture("b.png", 2);
    lib.addPicture("c.png", 3, "Holiday");
    lib.addFile("clip.mp4", "x", 4, "Videos");
    QDir(lib.path()).mkpath("Empty");
    picker = new MultiImagePicker;
    // Folder and listener are set before the picker goes into the navigation stack and the window,
    // so its list is already backed by the library when it is first shown.
    picker->setAlbumFolder(lib.path());
    picker->setListener(&listener);
    nav = new ui::NavigationController(picker);
    window->setRootViewController(nav);
  }
  AlbumFolder lib;
  Listener listener;
  MultiImagePicker *picker = nullptr;
  ui::NavigationController *nav = nullptr;
};

TEST_F(MultiImagePickerTest, ListsAlbumsWithPhotosOnly) {
  EXPECT_EQ(picker->title(), QStringLiteral("照片"));
  ui::TableView *table = picker->tableView();
  ASSERT_EQ(table->numberOfRowsInSection(0), 2);
  struct Row {
    QString name, count;
  };
  // The top folder comes first under a Chinese title, the other album under its folder name. The
  // count is in brackets: two pictures give "(2)".
  const Row rows[] = {{QStringLiteral("相机胶卷"), "(2)"}, {"Holiday", "(1)"}};
  for (int i = 0; i < 2; ++i) {
    ui::TableViewCell *cell = table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(i, 0));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), rows[i].name);
    EXPECT_EQ(cell->detailTextLabel()->text(), rows[i].count);
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(i, 0)).height(),
              MultiImagePicker::kRowHeight);
  }
}

// The default is looked up when albumFolder() is called, not stored at construction: the same
// picker answers differently once the default has been cleared. A picker given its own folder does
// not come into this test.
TEST_F(MultiImagePickerTest, DefaultFolderIsSettableForPickersWithoutOne) {
  MultiImagePicker::setDefaultAlbumFolder(lib.path());
  MultiImagePicker other;
  EXPECT_EQ(other.albumFolder(), lib.path());
  MultiImagePicker::setDefaultAlbumFolder(QString());
  EXPECT_NE(other.albumFolder(), lib.path());
}

TEST_F(MultiImagePickerTest, CancelItemReachesListener) {
  ui::BarButtonItem *cancel = picker->navigationItem()->rightBarButtonItem();
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->title(), QStringLiteral("取消"));
  cancel->trigger();
  EXPECT_EQ(listener.cancels, 1);
}

TEST_F(MultiImagePickerTest, AlbumTapPushesTheSuppliedGridTitledWithItsName) {
  std::shared_ptr<AssetsGroup> asked;
  // The factory returns a controller without a title, so the title checked below must have been
  // set by the picker. Copying the shared pointer keeps the album alive for the checks after the
  // call.
  picker->setGridFactory([&](MultiImagePicker *p, const std::shared_ptr<AssetsGroup> &album) {
    EXPECT_EQ(p, picker);
    asked = album;
    return new ui::ViewController;
  });
  // Selecting the row and handling the tap are separate calls here. A stack of exactly two, picker
  // and grid, shows that together they pushed one grid.
  picker->tableView()->selectRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0), false,
                                            ui::TableView::ScrollPosition::None);
  picker->didSelectRowAtIndexPath(picker->tableView(), ui::IndexPath::indexPathForRow(0, 0));
  ASSERT_TRUE(asked);
  // The album keeps its English name internally; only the title on screen is translated.
  EXPECT_EQ(asked->name(), QStringLiteral("Camera Roll"));
  ASSERT_EQ(nav->viewControllers().size(), 2);
  EXPECT_EQ(nav->topViewController()->title(), QStringLiteral("相机胶卷"));
  // Rows outside the list open nothing.
  picker->openAlbum(7);
  EXPECT_EQ(nav->viewControllers().size(), 2);
}

TEST_F(MultiImagePickerTest, GridResultsBecomeDictionariesInPickingOrder) {
  AssetsGroup album(lib.path(), "Camera Roll");
  const QList<Asset> assets = album.assets();
  ASSERT_EQ(assets.size(), 2);
  // The assets go in reversed, so a result sorted back into album order would fail. Both must
  // arrive in a single listener call, as one list with a map for each asset.
  picker->assetCollectionViewController(nullptr, QList<Asset>{assets[1], assets[0]});
  ASSERT_EQ(listener.results.size(), 1);
  const QVariantList list = listener.results.first().toList();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].toMap().value(MediaInfo::kReferenceURL).toUrl(), assets[1].url());
  EXPECT_EQ(list[1].toMap().value(MediaInfo::kReferenceURL).toUrl(), assets[0].url());
  // The wording comes from the listener: 5 goes through its "%1 photos" and returns as "5 photos".
  // It has no override for selecting all, so that text stays empty.
  EXPECT_EQ(picker->assetCollectionViewControllerDescriptionForNumberOfPhotos(nullptr, 5), QStringLiteral("5 photos"));
  EXPECT_TRUE(picker->descriptionForSelectingAllAssets(nullptr).isEmpty());
}

}  // namespace multi_image_picker_test
