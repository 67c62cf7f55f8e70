#pragma once
// What an album grid screen tells the album picker that opened it. The grid
// screen itself belongs to the app; the picker only needs its address.
#include <QList>
#include <QString>

#include "Asset.h"

class AssetCollectionViewController;

class AssetCollectionViewControllerDelegate {
 public:
  virtual ~AssetCollectionViewControllerDelegate() = default;
  // Single selection: the tapped asset.
  virtual void assetCollectionViewController(AssetCollectionViewController *grid, const Asset &asset) {}
  // Multiple selection: the picked assets in picking order.
  virtual void assetCollectionViewController(AssetCollectionViewController *grid, const QList<Asset> &assets) {}
  virtual void assetCollectionViewControllerDidCancel(AssetCollectionViewController *grid) {}
  // Texts of the select-all row and of the count footer; an empty text
  // means the delegate does not answer.
  virtual QString descriptionForSelectingAllAssets(AssetCollectionViewController *grid) { return {}; }
  virtual QString descriptionForDeselectingAllAssets(AssetCollectionViewController *grid) { return {}; }
  virtual QString assetCollectionViewControllerDescriptionForNumberOfPhotos(AssetCollectionViewController *grid,
                                                                            unsigned long photos) {
    return {};
  }
  virtual QString assetCollectionViewControllerDescriptionForNumberOfVideos(AssetCollectionViewController *grid,
                                                                            unsigned long videos) {
    return {};
  }
  virtual QString assetCollectionViewControllerDescriptionForNumberOfPhotosNumberOfVideos(
      AssetCollectionViewController *grid, unsigned long photos, unsigned long videos) {
    return {};
  }
};
