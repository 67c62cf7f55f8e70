#pragma once
// The listener of the album picker: the common picker callbacks plus the
// texts of the grid's select-all row and count footer. An empty text means
// the listener does not answer, and the grid leaves that part out.
#include <QString>

#include "ImagePickerDelegate.h"

class MultiImagePicker;

class MultiImagePickerListener : public ImagePickerDelegate {
 public:
  virtual QString descriptionForSelectingAllAssets(MultiImagePicker *picker) { return {}; }
  virtual QString descriptionForDeselectingAllAssets(MultiImagePicker *picker) { return {}; }
  virtual QString imagePickerControllerDescriptionForNumberOfPhotos(MultiImagePicker *picker, unsigned long photos) {
    return {};
  }
  virtual QString imagePickerControllerDescriptionForNumberOfVideos(MultiImagePicker *picker, unsigned long videos) {
    return {};
  }
  virtual QString imagePickerControllerDescriptionForNumberOfPhotosNumberOfVideos(MultiImagePicker *picker,
                                                                                  unsigned long photos,
                                                                                  unsigned long videos) {
    return {};
  }
};
