#pragma once
// The camera picker: a full-screen live preview with a shutter and "取消".
// A still reaches the delegate as one media-info dictionary; "取消" as a
// cancel. When movies are among its media types, "视频" switches the shutter
// to recording: one tap starts, the next (or the maximum duration) stops, and
// the recording reaches the delegate as a dictionary with the file's URL. Whether a camera exists is asked of Qt Multimedia: a machine
// without one answers "not available", as a phone does when access is denied,
// unless a picture source stands in for the camera.
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "ImagePickerDelegate.h"
#include "ViewController.h"

class QAbstractButton;
class RepeatingTimer;
class QLabel;

namespace MultimediaModule {
class CameraCapture;
}

namespace ui {
class ImageView;
}

class CameraPicker : public ui::ViewController {
  Q_OBJECT
 public:
  enum class SourceType { PhotoLibrary, Camera, SavedPhotosAlbum };
  enum class CameraDevice { Rear, Front };
  enum class TransitionStyle { CoverVertical, FlipHorizontal, CrossDissolve };
  enum class CaptureMode { Photo, Video };
  // The phone's default limit of a recording, in seconds.
  static constexpr double kDefaultVideoMaximumDuration = 600;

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
  // A video file that stands in for the camera's recordings (tests): each
  // recording leaves a fresh copy of it. Empty goes back to the real camera.
  static void setMovieSource(const QString &path);
  static QString movieSource();
  // What the source can take: MediaInfo::kTypeImage, and kTypeMovie where
  // the camera can record.
  static QStringList availableMediaTypesForSourceType(SourceType type);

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
  QStringList mediaTypes() const { return mediaTypes_; }
  void setMediaTypes(const QStringList &types);
  double videoMaximumDuration() const { return videoMaximumDuration_; }
  void setVideoMaximumDuration(double seconds) { videoMaximumDuration_ = seconds; }
  CaptureMode cameraCaptureMode() const { return captureMode_; }
  // Video only when movies are among the media types and the camera records.
  void setCameraCaptureMode(CaptureMode mode);

  // The shutter: captures a still from the running camera.
  void takePicture();
  // A still is ready (the capture, or a picture fed by tests): the delegate
  // gets it as a media-info dictionary.
  void finishWithImage(const QImage &image);
  // Recording: false when this camera cannot record or already does. The
  // recording stops by itself at the maximum duration.
  bool startVideoCapture();
  void stopVideoCapture();
  bool isRecording() const { return recording_; }
  // A recording is ready: the delegate gets its file's URL.
  void finishWithMovie(const QString &path);
  // What "取消" does.
  void cancel();
  QAbstractButton *shutterButton() const { return shutter_; }
  QAbstractButton *cancelButton() const { return cancel_; }
  QAbstractButton *modeButton() const { return mode_; }
  QLabel *recordingTimeLabel() const { return recordingTime_; }
  bool isCameraRunning() const;

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  void startCamera();
  void stopCamera();
  bool canRecord() const;
  void shutterTapped();
  void showCaptureMode();
  void showRecordingTime();
  void recordingEnded();

  ImagePickerDelegate *delegate_ = nullptr;
  SourceType sourceType_ = SourceType::PhotoLibrary;
  CameraDevice cameraDevice_ = CameraDevice::Rear;
  bool allowsEditing_ = false;
  TransitionStyle transition_ = TransitionStyle::CoverVertical;
  QStringList mediaTypes_{QString::fromLatin1("public.image")};
  double videoMaximumDuration_ = kDefaultVideoMaximumDuration;
  CaptureMode captureMode_ = CaptureMode::Photo;
  bool recording_ = false;
  double recordingStart_ = 0;
  quint64 limitTimer_ = 0;
  std::unique_ptr<RepeatingTimer> ticker_;  // the recording time
  ui::ImageView *preview_ = nullptr;
  QAbstractButton *mode_ = nullptr;
  QLabel *recordingTime_ = nullptr;
  QAbstractButton *shutter_ = nullptr;
  QAbstractButton *cancel_ = nullptr;
  std::unique_ptr<MultimediaModule::CameraCapture> camera_;
};
