#pragma once
// Media-info dictionaries in the shape the phone's picker hands out: the
// picture under "UIImagePickerControllerOriginalImage", its kind under
// "UIImagePickerControllerMediaType" and, for album pictures, where it
// lives under "UIImagePickerControllerReferenceURL".
#include <QImage>
#include <QUrl>
#include <QVariantMap>

class Asset;

class MediaInfo {
 public:
  static constexpr const char *kOriginalImage = "UIImagePickerControllerOriginalImage";
  static constexpr const char *kMediaType = "UIImagePickerControllerMediaType";
  static constexpr const char *kReferenceURL = "UIImagePickerControllerReferenceURL";
  static constexpr const char *kMediaURL = "UIImagePickerControllerMediaURL";
  // Media type of a camera still.
  static constexpr const char *kTypeImage = "public.image";
  // Media type of a camera recording.
  static constexpr const char *kTypeMovie = "public.movie";

  // An album picture: its full-screen image, the asset's type and URL.
  static QVariantMap infoForAsset(const Asset &asset);
  // A camera still.
  static QVariantMap infoForCameraImage(const QImage &image);
  // A camera recording: the file's URL.
  static QVariantMap infoForMovie(const QUrl &fileURL);
  // The picture of a dictionary (a null image when there is none).
  static QImage originalImage(const QVariantMap &info);

 private:
  MediaInfo() = delete;
};
