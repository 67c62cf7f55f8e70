#pragma once
// An album of the picture library: one folder. The library's root folder is
// the "Camera Roll"; each folder directly inside it is an album of its own
// name. Assets are in album order: oldest first (by file time, then name),
// so the newest pictures are at the end, as on the phone.
#include <QImage>
#include <QList>
#include <QString>
#include <memory>

#include "Asset.h"

class AssetsGroup {
 public:
  enum class Filter { AllAssets, AllPhotos, AllVideos };

  AssetsGroup(const QString &folder, const QString &name);

  QString folder() const { return folder_; }
  // The album's name as the library gives it ("Camera Roll", a folder name).
  QString name() const { return name_; }
  Filter assetsFilter() const { return filter_; }
  void setAssetsFilter(Filter filter) { filter_ = filter; }

  // Read from disk on every call, so a shown grid sees new pictures.
  QList<Asset> assets() const;
  int numberOfAssets() const { return assets().size(); }
  // The newest asset's thumbnail; null for an empty album.
  QImage posterImage(const QSize &size) const;

  // The library's albums under `root`: the root itself first, then its
  // folders by name. Empty albums are included; callers filter them.
  static QList<std::shared_ptr<AssetsGroup>> albumsInLibrary(const QString &root);
  static constexpr const char *kCameraRollName = "Camera Roll";

 private:
  QString folder_;
  QString name_;
  Filter filter_ = Filter::AllAssets;
};
