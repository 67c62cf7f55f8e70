/*
 * Declares the page that serves as data source, delegate and cell listener for its own table, so
 * the table's questions and the cells' calls arrive at one object. ImageViewController hands
 * gridForPicker to the album picker as its factory, and the picker then gets a grid for an album.
 * The page holds the album, the pictures it shows, the picks made so far and the settings that
 * steer picking. Each limit is a flag plus a number, stored apart. Everything but the album is
 * kept as plain values or as pointers this class does not own through a smart pointer.
 */
#pragma once
// The grid of one album's pictures inside the album picker: thumbnails of
// 75 x 75 points in rows, picks in picking order up to a maximum, a "完成"
// item that hands the picks to the picker, and the hint "超出上限%ld张" for
// a refused tap.
#include <QList>
#include <QPointer>
#include <QSize>
#include <memory>

#include "Asset.h"
#include "AssetCollectionViewControllerDelegate.h"
#include "AssetsGroup.h"
#include "BarButtonItem.h"
#include "BaseRootViewController.h"
#include "PickerAssetCell.h"
#include "TableView.h"

class MultiImagePicker;

// Q_OBJECT needs the QObject-derived base to stay first in this list; the plain interfaces must
// follow it.
class AssetCollectionViewController : public BaseRootViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public PickerAssetCellListener {
  Q_OBJECT
 public:
  struct GridMetrics {
    int perRow;
    int margin;
    int rowHeight;
  };
  // A row 320 points wide has room for at most four of these: 4 x 75 = 300, which leaves 20 points
  // over.
  static constexpr int kThumbnailSide = 75;

  // initWithNibName:bundle:
  explicit AssetCollectionViewController(QObject *parent = nullptr);
  ~AssetCollectionViewController() override;

  // The grid the album picker pushes for an album, with the picker's settings.
  static ui::ViewController *gridForPicker(MultiImagePicker *picker, const std::shared_ptr<AssetsGroup> &album);
  // Pictures per row, margin and row height for a view `width` points wide.
  static GridMetrics gridMetrics(double width);

  bool showsCancelButton() const { return showsCancelButton_; }
  void setShowsCancelButton(bool v);
  bool fullScreenLayoutEnabled() const { return fullScreenLayoutEnabled_; }
  void setFullScreenLayoutEnabled(bool v) { fullScreenLayoutEnabled_ = v; }
  bool showsHeaderButton() const { return showsHeaderButton_; }
  void setShowsHeaderButton(bool v) { showsHeaderButton_ = v; }
  bool showsFooterDescription() const { return showsFooterDescription_; }
  void setShowsFooterDescription(bool v) { showsFooterDescription_ = v; }
  bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
  void setAllowsMultipleSelection(bool v);
  bool limitsMinimumNumberOfSelection() const { return limitsMinimum_; }
  void setLimitsMinimumNumberOfSelection(bool v) { limitsMinimum_ = v; }
  bool limitsMaximumNumberOfSelection() const { return limitsMaximum_; }
  void setLimitsMaximumNumberOfSelection(bool v) { limitsMaximum_ = v; }
  int filterType() const { return filterType_; }
  void setFilterType(int type) { filterType_ = type; }
  AssetCollectionViewControllerDelegate *delegate() const { return delegate_; }
  // Stored as a plain pointer that does not turn null by itself, so a delegate that goes away
  // first must be reset here.
  void setDelegate(AssetCollectionViewControllerDelegate *d) { delegate_ = d; }
  std::shared_ptr<AssetsGroup> assetsGroup() const { return assetsGroup_; }
  // Only swaps the album; assets_ and selectedAssets_ keep what they held before.
  void setAssetsGroup(std::shared_ptr<AssetsGroup> group) { assetsGroup_ = std::move(group); }
  unsigned long minimumNumberOfSelection() const { return minimum_; }
  void setMinimumNumberOfSelection(unsigned long v) { minimum_ = v; }
  unsigned long maximumNumberOfSelection() const { return maximum_; }
  // Stores the number without touching limitsMaximum_, so the flag has to be set separately. The
  // type is unsigned: a negative value converted to it becomes a huge maximum, so clamp to 0
  // before calling.
  void setMaximumNumberOfSelection(unsigned long v) { maximum_ = v; }

  // Returns a copy, so changes a caller makes to the list do not reach the grid.
  QList<Asset> assets() const { return assets_; }
  QList<Asset> selectedAssets() const { return selectedAssets_; }
  ui::TableView *tableView() const { return tableView_; }
  ui::BarButtonItem *doneButton() const { return doneButton_; }
  QSize imageSize() const { return imageSize_; }

  void updateRightBarButtonItem();
  void updateDoneButton();
  void done();
  void cancel();
  void reloadData();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;

  // Table.
  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Grid cells.
  bool assetCell(PickerAssetCell *cell, int index) override;
  void assetCell(PickerAssetCell *cell, bool picked, int index) override;

 private:
  bool showsSelectAllRow() const;
  GridMetrics metrics() const;
  // Starts at 0, which no row holding a picture can match.
  int laidOutPerRow_ = 0;
  ui::TableViewCell *selectAllCell(ui::TableView *tableView);
  void toggleSelectAll();
  void installFooter();

  bool showsCancelButton_ = false;
  bool fullScreenLayoutEnabled_ = false;
  bool showsHeaderButton_ = false;
  bool showsFooterDescription_ = false;
  bool allowsMultipleSelection_ = false;
  bool limitsMinimum_ = false;
  bool limitsMaximum_ = false;
  int filterType_ = 0;
  AssetCollectionViewControllerDelegate *delegate_ = nullptr;
  // Shared ownership keeps the album alive for as long as the page holds it, even if its other
  // holders let go.
  std::shared_ptr<AssetsGroup> assetsGroup_;
  unsigned long minimum_ = 0;
  unsigned long maximum_ = 0;
  QList<Asset> assets_;
  // Picking order, not grid order: tapping picture 5 and then picture 2 puts 5 first. An index
  // into assets_ therefore must not be used here.
  QList<Asset> selectedAssets_;
  // Turns null when the table is deleted, so tableView() can return null; the same goes for the
  // done button.
  QPointer<ui::TableView> tableView_;
  QPointer<ui::BarButtonItem> doneButton_;
  // Invalid (-1 x -1) until a size is assigned, as a default QSize is.
  QSize imageSize_;
};
