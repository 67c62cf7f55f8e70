#pragma once
// One picture (or video) of an album: a file on this machine.
#include <QDateTime>
#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>

class Asset {
 public:
  enum class Type { Photo, Video };

  Asset() = default;
  Asset(const QString &path, Type type, const QDateTime &modified);

  bool isValid() const { return !path_.isEmpty(); }
  QString path() const { return path_; }
  Type type() const { return type_; }
  QDateTime modified() const { return modified_; }
  QUrl url() const;
  // "ALAssetTypePhoto" or "ALAssetTypeVideo", as the picker reports it.
  QString assetType() const;

  // A square thumbnail filled edge to edge (cropped, not squeezed); a neutral
  // frame when the file cannot be read. Cached by path and size.
  QImage thumbnail(const QSize &size) const;
  // The picture fitted inside the screen, never enlarged; null for videos
  // and unreadable files.
  QImage fullScreenImage() const;

  // Photos and videos by file name.
  static bool isPhotoFile(const QString &fileName);
  static bool isVideoFile(const QString &fileName);

  bool operator==(const Asset &other) const { return path_ == other.path_; }
  bool operator!=(const Asset &other) const { return !(*this == other); }

 private:
  QString path_;
  Type type_ = Type::Photo;
  QDateTime modified_;
};
