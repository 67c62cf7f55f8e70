#pragma once
// The result and cancel callbacks shared by the camera picker and the album
// picker. `info` is one media-info dictionary (camera) or a list of them
// (album); `picker` is the picker that reports.
#include <QObject>
#include <QVariant>

class ImagePickerDelegate {
 public:
  virtual ~ImagePickerDelegate() = default;
  // imagePickerController:didFinishPickingMediaWithInfo:
  virtual void imagePickerController(QObject *picker, const QVariant &info) {}
  virtual void imagePickerControllerDidCancel(QObject *picker) {}
};
