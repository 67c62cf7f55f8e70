#include "CameraPicker.h"
#include "LiveText.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryFile>

#include "Clock.h"
#include "Dispatch.h"
#include "ImageView.h"
#include "Log.h"
#include "MediaInfo.h"
#include "MultimediaModule.h"

namespace {
// Process-wide, like the two paths below: one setting governs every picker. Holding nullopt means
// no override, which differs from holding false.
std::optional<bool> &availabilityOverride() {
  static std::optional<bool> value;
  return value;
}

QString &pictureSourcePath() {
  static QString path;
  return path;
}

QString &movieSourcePath() {
  static QString path;
  return path;
}

// A new file for a recording in the temporary folder, kept until the app
// deletes it; empty when none can be made.
QString cameraPickerNewRecordingPath(const QString &suffix) {
  // Opening creates the file under a unique name, so the returned path already exists as an empty
  // file.
  QTemporaryFile file(QDir::temp().filePath(QStringLiteral("capture-XXXXXX.") + suffix));
  file.setAutoRemove(false);
  if (!file.open()) return {};
  return file.fileName();
}

// Fractions are cut off, not rounded: 3725.9 becomes 3725, which gives 3725 / 3600 = 1, 62 % 60 =
// 2 and 3725 % 60 = 5, shown as 01:02:05.
QString cameraPickerClockText(double seconds) {
  const int s = int(seconds);
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QLatin1Char('0'))
      .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
      .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Whether this machine has a camera, asked of the multimedia module.
bool cameraPickerSystemCamera() {
  const MultimediaModule::Functions *system = MultimediaModule::functions();
  return system && system->hasCamera();
}

QPushButton *barButton(const QString &text, QWidget *parent) {
  auto *b = new QPushButton(text, parent);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{color:white;font-size:18px;border:none;}"));
  return b;
}
}  // namespace

CameraPicker::CameraPicker(QObject *parent) : ui::ViewController(parent), ticker_(std::make_unique<RepeatingTimer>()) {}

// Defined here because the header only forward-declares the types behind ticker_ and camera_, and
// their unique_ptrs need the full types to delete them.
CameraPicker::~CameraPicker() {
  Dispatch::cancel(limitTimer_);
  stopCamera();
}

bool CameraPicker::isSourceTypeAvailable(SourceType type) {
  if (type != SourceType::Camera) return true;
  if (availabilityOverride()) return *availabilityOverride();
  if (!pictureSourcePath().isEmpty() || !movieSourcePath().isEmpty()) return true;
  return cameraPickerSystemCamera();
}

void CameraPicker::setCameraAvailableOverride(std::optional<bool> available) { availabilityOverride() = available; }

// takePicture reads the path at each shot, but a page already on screen keeps its preview, since
// only startCamera loads the picture into it.
void CameraPicker::setPictureSource(const QString &path) { pictureSourcePath() = path; }

QString CameraPicker::pictureSource() { return pictureSourcePath(); }

void CameraPicker::setMovieSource(const QString &path) { movieSourcePath() = path; }

QString CameraPicker::movieSource() { return movieSourcePath(); }

QStringList CameraPicker::availableMediaTypesForSourceType(SourceType type) {
  QStringList types{QString::fromLatin1(MediaInfo::kTypeImage)};
  if (type != SourceType::Camera) return types;
  if (!isSourceTypeAvailable(type)) return {};
  // A still picture standing in for the camera cannot record.
  const bool records = !movieSourcePath().isEmpty() ||
                       (pictureSourcePath().isEmpty() && cameraPickerSystemCamera());
  if (records) types << QString::fromLatin1(MediaInfo::kTypeMovie);
  return types;
}

// Set the source type to Camera first: canRecord looks at it, so a movie-only list given earlier
// leaves the mode at Photo.
void CameraPicker::setMediaTypes(const QStringList &types) {
  mediaTypes_ = types;
  if (!types.contains(QString::fromLatin1(MediaInfo::kTypeMovie))) captureMode_ = CaptureMode::Photo;
  if (!types.contains(QString::fromLatin1(MediaInfo::kTypeImage)) && canRecord()) captureMode_ = CaptureMode::Video;
  showCaptureMode();
}

// Requests are ignored, not queued, during a recording or when Video cannot be recorded.
void CameraPicker::setCameraCaptureMode(CaptureMode mode) {
  if (recording_) return;
  if (mode == CaptureMode::Video && !canRecord()) return;
  captureMode_ = mode;
  showCaptureMode();
}

bool CameraPicker::canRecord() const {
  return sourceType_ == SourceType::Camera && mediaTypes_.contains(QString::fromLatin1(MediaInfo::kTypeMovie)) &&
         availableMediaTypesForSourceType(SourceType::Camera).contains(QString::fromLatin1(MediaInfo::kTypeMovie));
}

void CameraPicker::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  QWidget *v = view();
  v->setAutoFillBackground(true);
  QPalette pal = v->palette();
  pal.setColor(QPalette::Window, Qt::black);
  v->setPalette(pal);
  preview_ = new ui::ImageView(v);
  preview_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  auto *shutter = new QPushButton(v);
  shutter->setStyleSheet(
      QStringLiteral("QPushButton{background:white;border:4px solid #9a9a9a;border-radius:33px;}"));
  shutter->setAccessibleName(QStringLiteral("拍照"));
  connect(shutter, &QPushButton::clicked, this, [this] { shutterTapped(); });
  shutter_ = shutter;
  QPushButton *cancelButton = barButton(QStringLiteral("取消"), v);
  connect(cancelButton, &QPushButton::clicked, this, [this] { cancel(); });
  cancel_ = cancelButton;
  QPushButton *modeButton = barButton(QStringLiteral("视频"), v);
  connect(modeButton, &QPushButton::clicked, this, [this] {
    setCameraCaptureMode(captureMode_ == CaptureMode::Photo ? CaptureMode::Video : CaptureMode::Photo);
  });
  mode_ = modeButton;
  recordingTime_ = new QLabel(v);
  ui::markLiveText(recordingTime_);  // it runs while a video records
  recordingTime_->setAlignment(Qt::AlignCenter);
  recordingTime_->setStyleSheet(QStringLiteral("QLabel{color:white;font-size:16px;background:rgba(0,0,0,120);}"));
  // Comes after all the widgets are made, because showCaptureMode tests only mode_ before it uses
  // the others.
  showCaptureMode();
}

// The picture over a 96-point band on the page's bottom edge that holds the
// shutter in the middle, 取消 at the left and the mode at the right.
void CameraPicker::viewDidLayoutSubviews() {
  if (!preview_ || !shutter_ || !cancel_ || !mode_ || !recordingTime_) return;
  const int w = view()->width(), h = view()->height();
  // In a view of 375 by 667 the picture is 571 high and the shutter sits at (154, 584). The
  // shutter and both buttons are centred on the same line, 50 above the bottom edge (584 + 33 =
  // 597 + 20 = 617).
  preview_->setGeometry(0, 0, w, h - 96);
  shutter_->setGeometry(w / 2 - 33, h - 83, 66, 66);
  cancel_->setGeometry(10, h - 70, 70, 40);
  mode_->setGeometry(w - 80, h - 70, 70, 40);
  recordingTime_->setGeometry(w / 2 - 60, 20, 120, 26);
}

void CameraPicker::showCaptureMode() {
  if (!isViewLoaded() || !mode_) return;
  const bool video = captureMode_ == CaptureMode::Video;
  // The button names the mode a tap switches to, not the current one.
  mode_->setText(video ? QStringLiteral("照片") : QStringLiteral("视频"));
  // Switching makes sense only when both stills and movies are wanted and possible.
  mode_->setVisible(canRecord() && mediaTypes_.contains(QString::fromLatin1(MediaInfo::kTypeImage)) && !recording_);
  cancel_->setVisible(!recording_);
  shutter_->setAccessibleName(video ? (recording_ ? QStringLiteral("停止录像") : QStringLiteral("录像"))
                                    : QStringLiteral("拍照"));
  shutter_->setStyleSheet(
      video ? QStringLiteral("QPushButton{background:%1;border:4px solid white;border-radius:33px;}")
                  .arg(recording_ ? QStringLiteral("#8b0000") : QStringLiteral("#e02020"))
            : QStringLiteral("QPushButton{background:white;border:4px solid #9a9a9a;border-radius:33px;}"));
  recordingTime_->setVisible(video);
  showRecordingTime();
}

void CameraPicker::showRecordingTime() {
  if (!recordingTime_) return;
  // Worked out from the start time instead of counting ticks, so a late tick does not make the
  // display lag for good.
  recordingTime_->setText(cameraPickerClockText(recording_ ? Clock::instance().now() - recordingStart_ : 0));
}

void CameraPicker::shutterTapped() {
  if (captureMode_ == CaptureMode::Photo) return takePicture();
  if (recording_) stopVideoCapture();
  else startVideoCapture();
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
  // An open camera is kept, so appearing again does not open a second one.
  if (camera_ || sourceType_ != SourceType::Camera || !isSourceTypeAvailable(SourceType::Camera)) return;
  if (!pictureSourcePath().isEmpty()) {
    // camera_ stays null with a picture source, so isCameraRunning answers false although the
    // preview shows something.
    if (preview_) preview_->setImage(QImage(pictureSourcePath()));
    return;
  }
  const MultimediaModule::Functions *system = MultimediaModule::functions();
  if (!system) return;
  // The callbacks hold a bare this, so the capture object must not outlive the picker, which owns
  // it through camera_.
  MultimediaModule::CameraCapture::Events events;
  events.frame = [this](const QImage &frame) {
    if (preview_) preview_->setImage(frame);
  };
  events.still = [this](const QImage &image) { finishWithImage(image); };
  events.recordedDuration = [this](qint64 ms) {
    // The limit is in seconds and the report in milliseconds: 600 becomes 600000.
    if (recording_ && ms >= qint64(videoMaximumDuration_ * 1000)) stopVideoCapture();
  };
  events.recordingStopped = [this](const QString &file) {
    // The state is reset before the delegate hears, so a delegate that asks isRecording gets
    // false.
    recordingEnded();
    // An empty or absent file has size 0 and is not reported.
    if (QFileInfo(file).size() > 0) finishWithMovie(file);
  };
  events.error = [](const QString &text) { Log::line(QStringLiteral("camera: ") + text); };
  camera_ = system->openCamera(cameraDevice_ == CameraDevice::Front,
                               mediaTypes_.contains(QString::fromLatin1(MediaInfo::kTypeMovie)), std::move(events));
}

void CameraPicker::stopCamera() {
  // The camera goes first, so a recording it drops reports nothing.
  camera_.reset();
  if (recording_) recordingEnded();
}

bool CameraPicker::isCameraRunning() const { return camera_ && camera_->isActive(); }

void CameraPicker::takePicture() {
  if (!pictureSourcePath().isEmpty()) {
    // A picture that cannot be read (moved, deleted) takes nothing.
    const QImage picture(pictureSourcePath());
    if (picture.isNull()) Log::line(QStringLiteral("camera: the picture source cannot be read"));
    return finishWithImage(picture);
  }
  // The image comes back through events.still, which passes it to finishWithImage.
  if (camera_) camera_->capture();
}

void CameraPicker::finishWithImage(const QImage &image) {
  if (image.isNull()) return;
  if (delegate_) delegate_->imagePickerController(this, QVariant(MediaInfo::infoForCameraImage(image)));
}

bool CameraPicker::startVideoCapture() {
  if (recording_ || !canRecord()) return false;
  // With a movie source no camera is needed; only the clock runs until the stop.
  if (movieSourcePath().isEmpty()) {
    if (!camera_ || !camera_->canRecord()) return false;
    const QString path = cameraPickerNewRecordingPath(QStringLiteral("mov"));
    if (path.isEmpty()) return false;
    camera_->record(path);
  }
  recording_ = true;
  recordingStart_ = Clock::instance().now();
  // The fake camera ends on the clock; the real one also on its own duration.
  limitTimer_ = Dispatch::after(videoMaximumDuration_, this, [this]() {
    // This timer has fired, so its id is dropped before recordingEnded would cancel it.
    limitTimer_ = 0;
    stopVideoCapture();
  });
  ticker_->start(1, [this]() { showRecordingTime(); });
  showCaptureMode();
  return true;
}

void CameraPicker::stopVideoCapture() {
  if (!recording_) return;
  if (movieSourcePath().isEmpty()) {
    // recording_ stays true until recordingStopped reports, so no new recording can start in
    // between.
    if (camera_) camera_->stopRecording();  // the file arrives with the stopped state
    return;
  }
  recordingEnded();
  // The stand-in leaves a copy of its file, named like a camera's recording.
  const QString suffix = QFileInfo(movieSourcePath()).suffix();
  const QString path = cameraPickerNewRecordingPath(suffix.isEmpty() ? QStringLiteral("mov") : suffix);
  // QFile::copy refuses to overwrite, and making the path left an empty file there.
  QFile::remove(path);
  if (path.isEmpty() || !QFile::copy(movieSourcePath(), path)) {
    Log::line(QStringLiteral("camera: the movie source cannot be read"));
    return;
  }
  finishWithMovie(path);
}

// The common end of a recording, whether it was stopped, reached its limit or was dropped with the
// camera. It delivers nothing; callers pass on the file afterwards.
void CameraPicker::recordingEnded() {
  recording_ = false;
  Dispatch::cancel(limitTimer_);
  limitTimer_ = 0;
  ticker_->stop();
  showCaptureMode();
}

void CameraPicker::finishWithMovie(const QString &path) {
  if (path.isEmpty()) return;
  if (delegate_) delegate_->imagePickerController(this, QVariant(MediaInfo::infoForMovie(QUrl::fromLocalFile(path))));
}

// Only reports the tap. The camera keeps running until the view disappears.
void CameraPicker::cancel() {
  if (delegate_) delegate_->imagePickerControllerDidCancel(this);
}
