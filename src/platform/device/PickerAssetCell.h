#pragma once
// One row of an album grid: up to n thumbnails side by side, each showing a
// picked mark. Taps are reported to the listener with the thumbnail's index
// in the row.
#include <QList>
#include <QSize>

#include "Asset.h"
#include "TableViewCell.h"

class PickerAssetCell;
class QAbstractButton;

class PickerAssetCellListener {
 public:
  virtual ~PickerAssetCellListener() = default;
  // assetCell:canSelectAssetAtIndex:
  virtual bool assetCell(PickerAssetCell *cell, int index) { return true; }
  // assetCell:didChangeAssetSelectionState:atIndex:
  virtual void assetCell(PickerAssetCell *cell, bool picked, int index) {}
};

class PickerAssetCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static constexpr const char *kReuseIdentifier = "AssetCell";

  PickerAssetCell(const QSize &imageSize, int perRow, int margin, PickerAssetCellListener *listener,
                  bool allowsMultipleSelection, QWidget *parent = nullptr);

  // The row's assets (at most perRow) and which of them are picked.
  void setAssets(const QList<Asset> &assets, const QList<bool> &picked);
  QList<Asset> assets() const { return assets_; }
  bool isPicked(int index) const { return index >= 0 && index < picked_.size() && picked_[index]; }
  int perRow() const { return perRow_; }
  int margin() const { return margin_; }
  // The thumbnail widget at an index (tests and screenshots).
  QAbstractButton *thumbnailAt(int index) const;

  // What a tap on thumbnail `index` does.
  void tapThumbnail(int index);

 private:
  void setPicked(int index, bool picked);

  QSize imageSize_;
  int perRow_;
  int margin_;
  PickerAssetCellListener *listener_;
  bool multiple_;
  QList<Asset> assets_;
  QList<bool> picked_;
  QList<QAbstractButton *> thumbs_;
};
