/*
 * Lists the albums of a picture folder and passes what is picked in an album's grid on to the
 * listener. Each appearance rebuilds albums_, which the table callbacks read by row. A tapped row
 * goes through openAlbum(), which asks the grid factory for a screen and pushes it. The grid then
 * reports to this picker as its delegate, and the picker turns assets into media-info maps or
 * relays the grid's questions. The factory, the listener and a navigation controller need to be in
 * place before a tap for a pick to get through.
 */
#include "MultiImagePicker.h"

#include <QStandardPaths>
#include <QVBoxLayout>

#include "BarButtonItem.h"
#include "ImageView.h"
#include "Log.h"
#include "MediaInfo.h"
#include "NavigationController.h"
#include "NavigationItem.h"

namespace {
// One value shared by all pickers, created on first use.
QString &defaultFolder() {
  static QString folder;
  return folder;
}
}  // namespace

MultiImagePicker::MultiImagePicker(QObject *parent) : ui::ViewController(parent) {
  // The list starts below the bar: under it, a one-album list showed no row.
  setEdgesForExtendedLayout(EdgeNone);
}

MultiImagePicker::~MultiImagePicker() = default;

// Looked up at each call, so a picker without its own folder follows a later change of the
// default.
QString MultiImagePicker::albumFolder() const { return albumFolder_.isEmpty() ? defaultAlbumFolder() : albumFolder_; }

void MultiImagePicker::setDefaultAlbumFolder(const QString &folder) { defaultFolder() = folder; }

QString MultiImagePicker::defaultAlbumFolder() {
  if (!defaultFolder().isEmpty()) return defaultFolder();
  return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

QString MultiImagePicker::displayNameForAlbum(const QString &name) {
  if (name == QLatin1String("All Photos")) return QStringLiteral("全部图片");
  if (name == QLatin1String("Camera Roll")) return QStringLiteral("相机胶卷");
  return name;
}

// The filter type is a plain int that setFilterType() does not check, so any value other than 0 or
// 2, say 7, counts as photos.
AssetsGroup::Filter MultiImagePicker::groupFilter() const {
  switch (filterType_) {
    case FilterAll: return AssetsGroup::Filter::AllAssets;
    case FilterVideos: return AssetsGroup::Filter::AllVideos;
    default: return AssetsGroup::Filter::AllPhotos;
  }
}

void MultiImagePicker::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  setTitle(QStringLiteral("照片"));
  navigationItem()->setTitle(QStringLiteral("照片"));
  // Read once, when the view loads; changing the flag later does not add or remove the button.
  if (showsCancelButton_)
    navigationItem()->setRightBarButtonItem(
        new ui::BarButtonItem(QStringLiteral("取消"), ui::BarButtonItem::Style::Plain, [this] { cancel(); }));
  tableView_ = new ui::TableView(ui::TableView::Style::Plain, view());
  tableView_->setDataSource(this);
  tableView_->setDelegate(this);
  auto *layout = new QVBoxLayout(view());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tableView_);
}

void MultiImagePicker::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Runs on returning from a grid too, so albums that were added or emptied meanwhile are brought
  // up to date.
  reloadAlbums();
}

void MultiImagePicker::reloadAlbums() {
  albums_.clear();
  // Albums without a single asset of the filter are not listed, so no grid
  // ever opens on an empty album.
  for (const auto &album : AssetsGroup::albumsInLibrary(albumFolder())) {
    // The filter has to be set before counting: with the photo filter, an album holding only
    // videos should count 0 and be left out.
    album->setAssetsFilter(groupFilter());
    if (album->numberOfAssets() > 0) albums_ << album;
  }
  if (tableView_) tableView_->reloadData();
}

int MultiImagePicker::numberOfRowsInSection(ui::TableView *, int) { return albums_.size(); }

double MultiImagePicker::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) { return kRowHeight; }

ui::TableViewCell *MultiImagePicker::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("AlbumCell"));
  if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Value1, QStringLiteral("AlbumCell"));
  // value() gives a null pointer for a row outside the list, where indexing would be invalid; such
  // a row gets a cell with nothing filled in.
  const auto &album = albums_.value(indexPath.row);
  if (!album) return cell;
  cell->setAccessoryType(ui::TableViewCell::AccessoryType::DisclosureIndicator);
  // A reused cell still shows its previous album, so picture, name and count are all set again for
  // each row.
  cell->imageView()->setImage(album->posterImage(QSize(kRowHeight, kRowHeight)));
  cell->textLabel()->setText(displayNameForAlbum(album->name()));
  cell->detailTextLabel()->setText(QStringLiteral("(%1)").arg(album->numberOfAssets()));
  return cell;
}

void MultiImagePicker::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  openAlbum(indexPath.row);
}

void MultiImagePicker::openAlbum(int row) {
  // Also reachable from outside the table, so the row is checked here: with 3 albums only 0 to 2
  // pass.
  if (row < 0 || row >= albums_.size()) return;
  if (!gridFactory_) {
    Log::line(QStringLiteral("album picker: no grid screen to open"));
    return;
  }
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  const auto album = albums_[row];
  // Applied again because the filter type may have changed since the list was built. The grid gets
  // the same album object that the list holds.
  album->setAssetsFilter(groupFilter());
  // A factory may return null to refuse; nothing is pushed then.
  ui::ViewController *grid = gridFactory_(this, album);
  if (!grid) return;
  grid->setTitle(displayNameForAlbum(album->name()));
  grid->navigationItem()->setTitle(grid->title());
  nav->pushViewController(grid, true);
}

void MultiImagePicker::cancel() {
  // Only tells the listener; the picker does not close itself, and without a listener nothing
  // happens.
  if (listener_) listener_->imagePickerControllerDidCancel(this);
}

void MultiImagePicker::assetCollectionViewController(AssetCollectionViewController *, const Asset &asset) {
  // A single asset is wrapped in a list of one, so the listener gets the same shape as for a
  // multiple pick.
  if (listener_) listener_->imagePickerController(this, QVariant(QVariantList{MediaInfo::infoForAsset(asset)}));
}

void MultiImagePicker::assetCollectionViewController(AssetCollectionViewController *, const QList<Asset> &assets) {
  QVariantList infos;
  // Appending in the order given keeps the picking order. An empty selection still reaches the
  // listener, as an empty list.
  for (const Asset &a : assets) infos << MediaInfo::infoForAsset(a);
  if (listener_) listener_->imagePickerController(this, QVariant(infos));
}

void MultiImagePicker::assetCollectionViewControllerDidCancel(AssetCollectionViewController *) { cancel(); }

QString MultiImagePicker::descriptionForSelectingAllAssets(AssetCollectionViewController *) {
  // The wording belongs to the listener; without one the grid gets an empty string, as in the
  // other description methods below.
  return listener_ ? listener_->descriptionForSelectingAllAssets(this) : QString();
}

QString MultiImagePicker::descriptionForDeselectingAllAssets(AssetCollectionViewController *) {
  return listener_ ? listener_->descriptionForDeselectingAllAssets(this) : QString();
}

QString MultiImagePicker::assetCollectionViewControllerDescriptionForNumberOfPhotos(AssetCollectionViewController *,
                                                                                    unsigned long photos) {
  return listener_ ? listener_->imagePickerControllerDescriptionForNumberOfPhotos(this, photos) : QString();
}

QString MultiImagePicker::assetCollectionViewControllerDescriptionForNumberOfVideos(AssetCollectionViewController *,
                                                                                    unsigned long videos) {
  return listener_ ? listener_->imagePickerControllerDescriptionForNumberOfVideos(this, videos) : QString();
}

QString MultiImagePicker::assetCollectionViewControllerDescriptionForNumberOfPhotosNumberOfVideos(
    AssetCollectionViewController *, unsigned long photos, unsigned long videos) {
  return listener_ ? listener_->imagePickerControllerDescriptionForNumberOfPhotosNumberOfVideos(this, photos, videos)
                   : QString();
}
