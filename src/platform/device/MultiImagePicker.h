#pragma once
// The album picker: a list of the library's albums ("照片", with "取消");
// a tap on an album pushes the album's grid screen, which the app supplies
// through the grid factory. Picked assets come back to the listener as a
// list of media-info dictionaries in picking order. The library is a folder
// of pictures on this machine (the pictures folder unless set otherwise).
#include <QList>
#include <functional>
#include <memory>

#include "AssetCollectionViewControllerDelegate.h"
#include "AssetsGroup.h"
#include "MultiImagePickerListener.h"
#include "TableView.h"
#include "ViewController.h"

class MultiImagePicker : public ui::ViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public AssetCollectionViewControllerDelegate {
  Q_OBJECT
 public:
  // 0 all assets, 1 photos only, 2 videos only.
  enum FilterType { FilterAll = 0, FilterPhotos = 1, FilterVideos = 2 };
  using GridFactory =
      std::function<ui::ViewController *(MultiImagePicker *picker, const std::shared_ptr<AssetsGroup> &album)>;
  static constexpr int kRowHeight = 56;

  explicit MultiImagePicker(QObject *parent = nullptr);
  ~MultiImagePicker() override;

  MultiImagePickerListener *listener() const { return listener_; }
  void setListener(MultiImagePickerListener *listener) { listener_ = listener; }

  int filterType() const { return filterType_; }
  void setFilterType(int type) { filterType_ = type; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool v) { allowsMultipleSelection_ = v; }
  bool limitsMinimumNumberOfSelection() const { return limitsMinimum_; }
  void setLimitsMinimumNumberOfSelection(bool v) { limitsMinimum_ = v; }
  bool limitsMaximumNumberOfSelection() const { return limitsMaximum_; }
  void setLimitsMaximumNumberOfSelection(bool v) { limitsMaximum_ = v; }
  unsigned long minimumNumberOfSelection() const { return minimum_; }
  void setMinimumNumberOfSelection(unsigned long v) { minimum_ = v; }
  unsigned long maximumNumberOfSelection() const { return maximum_; }
  void setMaximumNumberOfSelection(unsigned long v) { maximum_ = v; }
  bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool v) { showsCancelButton_ = v; }
  bool fullScreenLayoutEnabled() const { return fullScreenLayoutEnabled_; }
  void setFullScreenLayoutEnabled(bool v) { fullScreenLayoutEnabled_ = v; }

  // The library folder of this picker; empty means the default.
  QString albumFolder() const;
  void setAlbumFolder(const QString &folder) { albumFolder_ = folder; }
  // The library folder of pickers that are not given one (tests point it at
  // a temporary folder); empty restores the system's pictures folder.
  static void setDefaultAlbumFolder(const QString &folder);
  static QString defaultAlbumFolder();

  void setGridFactory(GridFactory factory) { gridFactory_ = std::move(factory); }

  // The albums listed now (those with at least one asset of the filter).
  QList<std::shared_ptr<AssetsGroup>> albums() const { return albums_; }
  ui::TableView *tableView() const { return tableView_; }
  // "全部图片" for "All Photos", "相机胶卷" for "Camera Roll", else the name.
  static QString displayNameForAlbum(const QString &name);
  // What a tap on album row `row` does: pushes its grid.
  void openAlbum(int row);
  // What "取消" does.
  void cancel();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  // Table.
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Grid screens report here and are forwarded to the listener.
  void assetCollectionViewController(AssetCollectionViewController *grid, const Asset &asset) override;
  void assetCollectionViewController(AssetCollectionViewController *grid, const QList<Asset> &assets) override;
  void assetCollectionViewControllerDidCancel(AssetCollectionViewController *grid) override;
  QString descriptionForSelectingAllAssets(AssetCollectionViewController *grid) override;
  QString descriptionForDeselectingAllAssets(AssetCollectionViewController *grid) override;
  QString assetCollectionViewControllerDescriptionForNumberOfPhotos(AssetCollectionViewController *grid,
                                                                    unsigned long photos) override;
  QString assetCollectionViewControllerDescriptionForNumberOfVideos(AssetCollectionViewController *grid,
                                                                    unsigned long videos) override;
  QString assetCollectionViewControllerDescriptionForNumberOfPhotosNumberOfVideos(
      AssetCollectionViewController *grid, unsigned long photos, unsigned long videos) override;

 private:
  void reloadAlbums();
  AssetsGroup::Filter groupFilter() const;

  MultiImagePickerListener *listener_ = nullptr;
  int filterType_ = FilterPhotos;
  bool allowsMultipleSelection_ = false;
  bool limitsMinimum_ = false;
  bool limitsMaximum_ = false;
  unsigned long minimum_ = 0;
  unsigned long maximum_ = 0;
  bool showsCancelButton_ = true;
  bool fullScreenLayoutEnabled_ = true;
  QString albumFolder_;
  GridFactory gridFactory_;
  QList<std::shared_ptr<AssetsGroup>> albums_;
  ui::TableView *tableView_ = nullptr;
};
