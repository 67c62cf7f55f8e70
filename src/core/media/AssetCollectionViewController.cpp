/*
 * Shows an album as rows of thumbnails in a table and keeps the list of picked pictures. The table
 * has three sections: an optional select-all row, its separator line and the grid, where one table
 * row holds as many pictures as the width takes. assets_ is read anew from the album on each
 * appearance, and both the row count and the place of a tapped picture are worked out from it and
 * gridMetrics. Cells ask before a pick and report after it; the picks go to the delegate when done
 * is pressed, or at once in single selection.
 */
#include "AssetCollectionViewController.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

#include "Application.h"
#include "MultiImagePicker.h"
#include "NavigationController.h"
#include "NavigationItem.h"
#include "PickerFooterView.h"
#include "Screen.h"

namespace {
// The numbers are the table's section indexes from top to bottom, and must stay in step with the
// count of 3 in numberOfSectionsInTableView.
constexpr int kSectionSelectAll = 0;
constexpr int kSectionSeparator = 1;
constexpr int kSectionGrid = 2;

// The plus or minus badge of the select-all row.
QPixmap selectAllBadge(bool allPicked) {
  QPixmap pm(27, 27);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, int(255 * 0.7 * 0.5)));
  p.drawEllipse(QRectF(2, 3.4, 23, 23));  // shadow offset 0 by 1.4
  p.setBrush(QColor(12, 176, 50));
  p.drawEllipse(QRectF(2, 2, 23, 23));
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(8, 13.5), QPointF(19, 13.5));
  // The horizontal stroke alone is the minus, shown when everything is picked; the vertical one
  // makes it a plus.
  if (!allPicked) p.drawLine(QPointF(13.5, 8), QPointF(13.5, 19));
  return pm;
}
}  // namespace

AssetCollectionViewController::AssetCollectionViewController(QObject *parent)
    : BaseRootViewController(parent), imageSize_(kThumbnailSide, kThumbnailSide) {
  // Made without a parent, so that the setters and reloadData can work on it before there is a
  // view.
  tableView_ = new ui::TableView(ui::TableView::Style::Plain);
  tableView_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
  tableView_->setAllowsSelection(true);
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
}

AssetCollectionViewController::~AssetCollectionViewController() {
  // Until the view is loaded the table has no parent to delete it.
  if (tableView_ && !tableView_->parent()) delete tableView_;
}

// Copies the picker's settings as they are now; later changes to the picker do not reach the grid.
// Without a picker or an album there is no grid. The new page has no parent, so the caller has to
// take it over.
ui::ViewController *AssetCollectionViewController::gridForPicker(MultiImagePicker *picker,
                                                                 const std::shared_ptr<AssetsGroup> &album) {
  if (!picker || !album) return nullptr;
  auto *grid = new AssetCollectionViewController;
  grid->setFilterType(picker->filterType());
  grid->setAllowsMultipleSelection(picker->allowsMultipleSelection());
  grid->setLimitsMinimumNumberOfSelection(picker->limitsMinimumNumberOfSelection());
  grid->setLimitsMaximumNumberOfSelection(picker->limitsMaximumNumberOfSelection());
  grid->setMinimumNumberOfSelection(picker->minimumNumberOfSelection());
  grid->setMaximumNumberOfSelection(picker->maximumNumberOfSelection());
  grid->setShowsCancelButton(picker->showsCancelButton());
  grid->setFullScreenLayoutEnabled(picker->fullScreenLayoutEnabled());
  MultiImagePickerListener *listener = picker->listener();
  // The select-all row and the count footer show only when the listener
  // answers their texts.
  grid->setShowsHeaderButton(listener && !listener->descriptionForSelectingAllAssets(picker).isEmpty());
  grid->setShowsFooterDescription(listener &&
                                  !listener->imagePickerControllerDescriptionForNumberOfPhotos(picker, 0).isEmpty());
  grid->setDelegate(picker);
  grid->setAssetsGroup(album);
  return grid;
}

// Fits as many whole thumbnails as the width takes and spreads the rest over the gaps, one more
// than there are pictures. Were the side 75, a width of 320 would give 4 pictures, a gap of 20 / 5
// = 4 and a row height of 79; a width of 50 would give 1 picture and a gap of 0.
AssetCollectionViewController::GridMetrics AssetCollectionViewController::gridMetrics(double width) {
  const int n = qMax(1, int(std::floor(width / kThumbnailSide)));
  // A view narrower than one thumbnail still gets one, without a negative gap.
  const int m = qMax(0, int(std::lround((width - n * kThumbnailSide) / (n + 1))));
  return {n, m, m + kThumbnailSide};
}

AssetCollectionViewController::GridMetrics AssetCollectionViewController::metrics() const {
  // Before the page has a view, the phone's width stands in.
  const double w = isViewLoaded() ? const_cast<AssetCollectionViewController *>(this)->view()->width()
                                  : ui::Screen::kDefaultWidth;
  return gridMetrics(w);
}

void AssetCollectionViewController::setShowsCancelButton(bool v) {
  showsCancelButton_ = v;
  updateRightBarButtonItem();
}

void AssetCollectionViewController::setAllowsMultipleSelection(bool v) {
  allowsMultipleSelection_ = v;
  updateRightBarButtonItem();
}

// Multiple selection goes before the cancel button: with both asked for, only the done button
// shows.
void AssetCollectionViewController::updateRightBarButtonItem() {
  if (allowsMultipleSelection_) {
    auto *item = new ui::BarButtonItem(QStringLiteral("完成"), ui::BarButtonItem::Style::Plain, [this] { done(); });
    item->setEnabled(false);
    navigationItem()->setRightBarButtonItem(item);
    doneButton_ = item;
    updateDoneButton();
  } else if (showsCancelButton_) {
    navigationItem()->setRightBarButtonItem(
        new ui::BarButtonItem(QStringLiteral("取消"), ui::BarButtonItem::Style::Plain, [this] { cancel(); }));
  } else {
    navigationItem()->setRightBarButtonItem(nullptr);
  }
}

void AssetCollectionViewController::updateDoneButton() {
  if (!doneButton_) return;
  const auto count = static_cast<unsigned long>(selectedAssets_.size());
  // With a lower limit its value decides, so a minimum of 0 enables the button with nothing
  // picked. Otherwise one picture is needed.
  doneButton_->setEnabled(limitsMinimum_ ? count >= minimum_ : count >= 1);
}

void AssetCollectionViewController::done() {
  // The pictures go out in the order they were picked, or in album order after select-all.
  if (delegate_) delegate_->assetCollectionViewController(this, selectedAssets_);
}

void AssetCollectionViewController::cancel() {
  if (delegate_) delegate_->assetCollectionViewControllerDidCancel(this);
}

void AssetCollectionViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  auto *layout = new QVBoxLayout(view());
  layout->setContentsMargins(0, 0, 0, 0);
  // Adding the table to the view's layout makes it a child of the view, which deletes it from then
  // on.
  layout->addWidget(tableView_);
}

// The rows hold as many pictures as the page's width now takes: at a new
// count the rows are made again.
void AssetCollectionViewController::viewDidLayoutSubviews() {
  const int perRow = metrics().perRow;
  // The first pass only notes the count, as there is no earlier layout to replace.
  if (laidOutPerRow_ != 0 && perRow != laidOutPerRow_) {
    tableView_->reloadData();
    // A footer is built for one width, so it is made again with the rows.
    installFooter();
  }
  laidOutPerRow_ = perRow;
}

void AssetCollectionViewController::viewWillAppear(bool animated) {
  BaseRootViewController::viewWillAppear(animated);
  // Has to come before the scrolling below, which counts the rows of the list read here.
  reloadData();
  if (fullScreenLayoutEnabled_) {
    if (ui::NavigationController *nav = navigationController()) nav->navigationBar()->setTranslucent(true);
    ui::Application::shared().setStatusBarStyle(ui::Application::StatusBarStyle::LightContent, false);
    setEdgesForExtendedLayout(EdgeAll);
    // The view lies under the bar; its rows start below it, as the phone
    // insets a scroll view under a translucent bar. Otherwise the first row
    // of pictures hides behind the bar.
    if (!tableView_->tableHeaderView()) {
      auto *inset = new QWidget;
      inset->resize(view()->width(), ui::NavigationController::kBarHeight);
      tableView_->setTableHeaderView(inset);
    }
  }
  // The newest pictures are at the end: show them first.
  const int rows = tableView_->numberOfRowsInSection(kSectionGrid);
  if (!assets_.isEmpty() && rows > 0)
    tableView_->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(rows - 1, kSectionGrid),
                                       ui::TableView::ScrollPosition::Bottom, animated);
}

void AssetCollectionViewController::reloadData() {
  assets_.clear();
  if (assetsGroup_) {
    // Invalid entries are left out here, so that every index into assets_ stands for a picture
    // that can be shown.
    for (const Asset &a : assetsGroup_->assets())
      if (a.isValid()) assets_ << a;
  }
  // Picks of pictures that left the album meanwhile are dropped.
  QList<Asset> kept;
  // Walking the old picks rather than the album keeps them in the order they were made.
  for (const Asset &a : selectedAssets_)
    if (assets_.contains(a)) kept << a;
  selectedAssets_ = kept;
  updateDoneButton();
  tableView_->reloadData();
  installFooter();
}

// Counting works by switching the album's own filter to photos and then to videos. That filter is
// shared with reloadData, so the switch below must set it again before the method ends, or the
// next reading would find videos only.
void AssetCollectionViewController::installFooter() {
  auto *footer = new PickerFooterView;
  const int width = isViewLoaded() ? view()->width() : int(ui::Screen::kDefaultWidth);
  if (showsFooterDescription_ && assetsGroup_ && delegate_) {
    const AssetsGroup::Filter own = assetsGroup_->assetsFilter();
    assetsGroup_->setAssetsFilter(AssetsGroup::Filter::AllPhotos);
    const auto photos = static_cast<unsigned long>(assetsGroup_->numberOfAssets());
    assetsGroup_->setAssetsFilter(AssetsGroup::Filter::AllVideos);
    const auto videos = static_cast<unsigned long>(assetsGroup_->numberOfAssets());
    // 1 stands for photos, 2 for videos and 0 for both; with any other value the album gets back
    // the filter it came with.
    switch (filterType_) {
      case 1: assetsGroup_->setAssetsFilter(AssetsGroup::Filter::AllPhotos); break;
      case 2: assetsGroup_->setAssetsFilter(AssetsGroup::Filter::AllVideos); break;
      case 0: assetsGroup_->setAssetsFilter(AssetsGroup::Filter::AllAssets); break;
      default: assetsGroup_->setAssetsFilter(own); break;
    }
    QString title;
    if (filterType_ == 1)
      title = delegate_->assetCollectionViewControllerDescriptionForNumberOfPhotos(this, photos);
    else if (filterType_ == 2)
      title = delegate_->assetCollectionViewControllerDescriptionForNumberOfVideos(this, videos);
    else
      title = delegate_->assetCollectionViewControllerDescriptionForNumberOfPhotosNumberOfVideos(this, photos, videos);
    footer->setTitle(title);
    footer->resize(width, 48);
  } else {
    // Without a text to show, only a thin strip closes the list.
    footer->resize(width, 4);
  }
  tableView_->setTableFooterView(footer);
}

// toggleSelectAll takes the whole album without looking at maximum_, so the row is not offered
// when there is an upper limit.
bool AssetCollectionViewController::showsSelectAllRow() const {
  return allowsMultipleSelection_ && !limitsMaximum_ && showsHeaderButton_;
}

int AssetCollectionViewController::numberOfSectionsInTableView(ui::TableView *) { return 3; }

int AssetCollectionViewController::numberOfRowsInSection(ui::TableView *, int section) {
  if (section == kSectionSelectAll || section == kSectionSeparator) return showsSelectAllRow() ? 1 : 0;
  const int n = metrics().perRow;
  // Rounds up so that a part-filled last row counts: 10 pictures at 4 per row give 13 / 4 = 3
  // rows, and an empty album gives 3 / 4 = 0.
  return (int(assets_.size()) + n - 1) / n;
}

double AssetCollectionViewController::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.section == kSectionSelectAll) return 44;
  if (indexPath.section == kSectionSeparator) return 1;
  return metrics().rowHeight;
}

ui::TableViewCell *AssetCollectionViewController::selectAllCell(ui::TableView *tableView) {
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("HeaderCell"));
  if (!cell) {
    cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("HeaderCell"));
    cell->setAccessoryView(new QLabel);
  }
  // In an empty album both sizes are 0; the first test keeps that from reading as everything
  // picked.
  const bool all = !assets_.isEmpty() && selectedAssets_.size() == assets_.size();
  cell->textLabel()->setText(all && delegate_ ? delegate_->descriptionForDeselectingAllAssets(this)
                             : delegate_     ? delegate_->descriptionForSelectingAllAssets(this)
                                             : QString());
  if (auto *badge = qobject_cast<QLabel *>(cell->accessoryView())) {
    badge->setPixmap(selectAllBadge(all));
    badge->resize(27, 27);
  }
  return cell;
}

ui::TableViewCell *AssetCollectionViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                       const ui::IndexPath &indexPath) {
  if (indexPath.section == kSectionSelectAll) return selectAllCell(tableView);
  if (indexPath.section == kSectionSeparator) {
    ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("SeparatorCell"));
    if (!cell) {
      cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Default, QStringLiteral("SeparatorCell"));
      cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
      cell->setBackgroundColor(QColor::fromRgbF(0.878, 0.878, 0.878));
    }
    return cell;
  }
  const GridMetrics g = metrics();
  auto *cell = static_cast<PickerAssetCell *>(
      tableView->dequeueReusableCellWithIdentifier(QString::fromLatin1(PickerAssetCell::kReuseIdentifier)));
  // The count and the gap are fixed when a cell is made, so a reused one must match the present
  // width in both.
  if (cell && (cell->perRow() != g.perRow || cell->margin() != g.margin)) {
    // Built for another width: let it go and make one that fits.
    cell->deleteLater();
    cell = nullptr;
  }
  if (!cell) cell = new PickerAssetCell(imageSize_, g.perRow, g.margin, this, allowsMultipleSelection_);
  // mid() stops at the end of the list: with 10 pictures at 4 per row, row 2 starts at 8 and gets
  // the last 2.
  const int first = indexPath.row * g.perRow;
  const QList<Asset> row = assets_.mid(first, g.perRow);
  // One flag for each picture in the same order, so a reused cell shows the picks of its new row
  // and not those of its old one.
  QList<bool> picked;
  for (const Asset &a : row) picked << selectedAssets_.contains(a);
  cell->setAssets(row, picked);
  return cell;
}

void AssetCollectionViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, false);
  // Only the select-all row acts here; taps on pictures come through the cell's own calls.
  if (indexPath.section == kSectionSelectAll) toggleSelectAll();
}

void AssetCollectionViewController::toggleSelectAll() {
  // Anything short of a full selection is filled up first, so with 3 of 12 picked a tap picks all
  // 12 and the next one clears them.
  if (!assets_.isEmpty() && selectedAssets_.size() == assets_.size())
    selectedAssets_.clear();
  else
    selectedAssets_ = assets_;
  updateDoneButton();
  // The grid's marks and the select-all row's text and badge both depend on the selection.
  tableView_->reloadSections({kSectionGrid, kSectionSelectAll});
}

// The cell's question before a pick. With a maximum of 9 the answer is yes at 8 picked and no at
// 9; without a limit, or in single selection, it is always yes.
bool AssetCollectionViewController::assetCell(PickerAssetCell *, int) {
  if (!allowsMultipleSelection_ || !limitsMaximum_) return true;
  return static_cast<unsigned long>(selectedAssets_.size()) < maximum_;
}

void AssetCollectionViewController::assetCell(PickerAssetCell *cell, bool picked, int index) {
  const ui::IndexPath path = tableView_->indexPathForCell(cell);
  // A cell that the table no longer places has no row to count from, so its report is dropped.
  if (!path.isValid() || path.section != kSectionGrid) return;
  // The index counts within the row: picture 1 of row 2 at 4 per row is 1 + 4 * 2 = 9 in the
  // album.
  const int at = index + metrics().perRow * path.row;
  if (at < 0 || at >= assets_.size()) return;
  const Asset asset = assets_[at];
  // In single selection the tap is the choice: it goes straight to the delegate and nothing is
  // kept in selectedAssets_.
  if (!allowsMultipleSelection_) {
    if (delegate_) delegate_->assetCollectionViewController(this, asset);
    return;
  }
  if (picked) {
    // A picture is held once even if its pick is reported twice, since the counts below compare
    // sizes.
    if (!selectedAssets_.contains(asset)) selectedAssets_ << asset;
  } else {
    selectedAssets_.removeAll(asset);
  }
  updateDoneButton();
  const int count = selectedAssets_.size();
  // The select-all row changes its text and badge only when the selection becomes complete or
  // stops being so. With 12 pictures that is a pick that makes 12 or an unpick that leaves 11;
  // other taps need no reload.
  if ((picked && count == assets_.size()) || (!picked && count == assets_.size() - 1)) tableView_->reloadData();
  // Taking a picked one away from a full 9 leaves 8 and shows no hint. A report of not picked that
  // still leaves 9 removed nothing, and so the hint tells that the limit is reached.
  if (!picked && limitsMaximum_ && static_cast<unsigned long>(count) == maximum_)
    showHint(QStringLiteral("超出上限%1张").arg(maximum_));
}
