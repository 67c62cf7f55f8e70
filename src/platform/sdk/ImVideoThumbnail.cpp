/*
 * Asks the multimedia module for the frame; without that module the image is null.
 */
#include "ImVideoThumbnail.h"

#include "MultimediaModule.h"

QImage ImVideoThumbnail::firstFrame(const QString &path) {
  const MultimediaModule::Functions *media = MultimediaModule::functions();
  return media ? media->firstFrame(path) : QImage();
}
