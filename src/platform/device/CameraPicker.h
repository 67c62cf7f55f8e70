#pragma once
// The camera picker: a full-screen live preview with a shutter and "取消".
// A still reaches the delegate as one media-info dictionary; "取消" as a
// cancel. Whether a camera exists is asked of Qt Multimedia: a machine
// without one answers "not available", as a phone does when access is denied,
// unless a picture source stands in for the camera.
#include <QImage>
#include <QPointer>
#include <memory>
#include <optional>

#include "ImagePickerDelegate.h"
#include "ViewController.h"

class QAbstractButton;
class QCamera;
class QImageCapture;
class QMediaCaptureSession;
class QVideoSink;

namespace ui {
class ImageView;
}

class CameraPicker : public ui::ViewController {
  Q_OBJECT
 public:
  enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
  enum class CameraDevice { Rear, Front };
  enum class TransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve };

  explicit CameraPicker(QObject *parent = nullptr);
  ~CameraPicker() override;

  static bool isSourceTypeAvailable(SourceType type);
  // Tests decide whether this machine has a camera; nullopt asks the system.
  static void setCameraAvailableOverride(std::optional<bool> available);
  // A picture file that stands in for the camera on a machine without one
  // (a run setting): the camera is then available, shows the picture and
  // "takes" it. Empty goes back to the real camera.
  static void setPictureSource(const QString &path);
  static QString pictureSource();

  ImagePickerDelegate *delegate() const { return delegate_; }
  void setDelegate(ImagePickerDelegate *delegate) { delegate_ = delegate; }
  SourceType sourceType() const { return sourceType_; }
  void setSourceType(SourceType type) { sourceType_ = type; }
  CameraDevice cameraDevice() const { return cameraDevice_; }
  void setCameraDevice(CameraDevice device) { cameraDevice_ = device; }
  bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool v) { allowsEditing_ = v; }
  TransitionStyle modalTransitionStyle() const { return transition_; }
  void setModalTransitionStyle(TransitionStyle s) { transition_ = s; }

  // The shutter: captures a still from the running camera.
  void takePicture();
  // A still is ready (the capture, or a picture fed by tests): the delegate
  // gets it as a media-info dictionary.
  void finishWithImage(const QImage &image);
  // What "取消" does.
  void cancel();
  QAbstractButton *shutterButton() const { return shutter_; }
  QAbstractButton *cancelButton() const { return cancel_; }
  bool isCameraRunning() const;

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void startCamera();
  void stopCamera();

  ImagePickerDelegate *delegate_ = nullptr;
  SourceType sourceType_ = SourceType::PhotoLibrary;
  CameraDevice cameraDevice_ = CameraDevice::Rear;
  bool allowsEditing_ = false;
  TransitionStyle transition_ = TransitionStyle::CoverVertical;
  ui::ImageView *preview_ = nullptr;
  QAbstractButton *shutter_ = nullptr;
  QAbstractButton *cancel_ = nullptr;
  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QImageCapture> capture_;
  std::unique_ptr<QVideoSink> sink_;
};
