#pragma once
// Media-info dictionaries in the shape the phone's picker hands out: the
// picture under "UIImagePickerControllerOriginalImage", its kind under
// "UIImagePickerControllerMediaType" and, for album pictures, where it
// lives under "UIImagePickerControllerReferenceURL".
#include <QImage>
#include <QVariantMap>

class Asset;

class MediaInfo {
 public:
  static constexpr const char *kOriginalImage = "UIImagePickerControllerOriginalImage";
  static constexpr const char *kMediaType = "UIImagePickerControllerMediaType";
  static constexpr const char *kReferenceURL = "UIImagePickerControllerReferenceURL";
  // Media type of a camera still.
  static constexpr const char *kTypeImage = "public.image";

  // An album picture: its full-screen image, the asset's type and URL.
  static QVariantMap infoForAsset(const Asset &asset);
  // A camera still.
  static QVariantMap infoForCameraImage(const QImage &image);
  // The picture of a dictionary (a null image when there is none).
  static QImage originalImage(const QVariantMap &info);

 private:
  MediaInfo() = delete;
};
