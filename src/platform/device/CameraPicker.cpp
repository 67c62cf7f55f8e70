#include "CameraPicker.h"

#include <QCamera>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPushButton>
#include <QVideoFrame>
#include <QVideoSink>

#include "ImageView.h"
#include "Log.h"
#include "MediaInfo.h"
#include "Screen.h"

namespace {
std::optional<bool> &availabilityOverride() {
  static std::optional<bool> value;
  return value;
}

QString &pictureSourcePath() {
  static QString path;
  return path;
}

QPushButton *barButton(const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{color:white;font-size:18px;border:none;}"));
  return b;
}
}  // namespace

CameraPicker::CameraPicker(QObject *parent) : ui::ViewController(parent) {}

CameraPicker::~CameraPicker() { stopCamera(); }

bool CameraPicker::isSourceTypeAvailable(SourceType type) {
  if (type != SourceType::Camera) return true;
  if (availabilityOverride()) return *availabilityOverride();
  if (!pictureSourcePath().isEmpty()) return true;
  return !QMediaDevices::videoInputs().isEmpty();
}

void CameraPicker::setCameraAvailableOverride(std::optional<bool> available) { availabilityOverride() = available; }

void CameraPicker::setPictureSource(const QString &path) { pictureSourcePath() = path; }

QString CameraPicker::pictureSource() { return pictureSourcePath(); }

void CameraPicker::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  QWidget *v = view();
  v->setAutoFillBackground(true);
  QPalette pal = v->palette();
  pal.setColor(QPalette::Window, Qt::black);
  v->setPalette(pal);
  const double w = ui::Screen::width(), h = ui::Screen::height();
  preview_ = new ui::ImageView(v);
  preview_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  preview_->setGeometry(0, 0, int(w), int(h - 96));
  auto *shutter = new QPushButton(v);
  shutter->setGeometry(int(w / 2 - 33), int(h - 83), 66, 66);
  shutter->setStyleSheet(
      QStringLiteral("QPushButton{background:white;border:4px solid #9a9a9a;border-radius:33px;}"));
  shutter->setAccessibleName(QStringLiteral("拍照"));
  connect(shutter, &QPushButton::clicked, this, [this] { takePicture(); });
  shutter_ = shutter;
  QPushButton *cancelButton = barButton(QStringLiteral("取消"), v);
  cancelButton->setGeometry(10, int(h - 70), 70, 40);
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  cancel_ = cancelButton;
}

void CameraPicker::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  startCamera();
}

void CameraPicker::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  stopCamera();
}

void CameraPicker::startCamera() {
  if (camera_ || sourceType_ != SourceType::Camera || !isSourceTypeAvailable(SourceType::Camera)) return;
  if (!pictureSourcePath().isEmpty()) {
    if (preview_) preview_->setImage(QImage(pictureSourcePath()));
    return;
  }
  const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
  if (devices.isEmpty()) return;
  QCameraDevice chosen = QMediaDevices::defaultVideoInput();
  const auto wanted = cameraDevice_ == CameraDevice::Front ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
  for (const QCameraDevice &d : devices)
    if (d.position() == wanted) chosen = d;
  camera_ = std::make_unique<QCamera>(chosen);
  session_ = std::make_unique<QMediaCaptureSession>();
  capture_ = std::make_unique<QImageCapture>();
  sink_ = std::make_unique<QVideoSink>();
  session_->setCamera(camera_.get());
  session_->setImageCapture(capture_.get());
  session_->setVideoSink(sink_.get());
  connect(sink_.get(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
    if (preview_) preview_->setImage(frame.toImage());
  });
  connect(capture_.get(), &QImageCapture::imageCaptured, this,
          [this](int, const QImage &image) { finishWithImage(image); });
  connect(camera_.get(), &QCamera::errorOccurred, this,
          [](QCamera::Error, const QString &text) { Log::line(QStringLiteral("camera: ") + text); });
  camera_->start();
}

void CameraPicker::stopCamera() {
  if (camera_) camera_->stop();
  session_.reset();
  capture_.reset();
  sink_.reset();
  camera_.reset();
}

bool CameraPicker::isCameraRunning() const { return camera_ && camera_->isActive(); }

void CameraPicker::takePicture() {
  if (!pictureSourcePath().isEmpty()) {
    // A picture that cannot be read (moved, deleted) takes nothing.
    const QImage picture(pictureSourcePath());
    if (picture.isNull()) Log::line(QStringLiteral("camera: the picture source cannot be read"));
    return finishWithImage(picture);
  }
  if (capture_ && capture_->isReadyForCapture()) capture_->capture();
}

void CameraPicker::finishWithImage(const QImage &image) {
  if (image.isNull()) return;
  if (delegate_) delegate_->imagePickerController(this, QVariant(MediaInfo::infoForCameraImage(image)));
}

void CameraPicker::cancel() {
  if (delegate_) delegate_->imagePickerControllerDidCancel(this);
}
