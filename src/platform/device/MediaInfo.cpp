/*
 * Packs a picture or a movie's URL into a map under the picker's keys and reads the picture back.
 * A movie's map carries no picture, so originalImage gives a null image for it.
 */
#include "MediaInfo.h"

#include "Asset.h"

QVariantMap MediaInfo::infoForAsset(const Asset &asset) {
  return {{kOriginalImage, QVariant::fromValue(asset.fullScreenImage())},
          {kMediaType, asset.assetType()},
          {kReferenceURL, asset.url()}};
}

QVariantMap MediaInfo::infoForCameraImage(const QImage &image) {
  return {{kMediaType, QString::fromLatin1(kTypeImage)}, {kOriginalImage, QVariant::fromValue(image)}};
}

QVariantMap MediaInfo::infoForMovie(const QUrl &fileURL) {
  return {{kMediaType, QString::fromLatin1(kTypeMovie)}, {kMediaURL, fileURL}};
}

QImage MediaInfo::originalImage(const QVariantMap &info) {
  const QVariant v = info.value(kOriginalImage);
  return v.canConvert<QImage>() ? v.value<QImage>() : QImage();
}
