// Cameras on Qt Multimedia: the frame source of video calls and the camera
// picker's preview, stills and recordings.
#include <QAudioInput>
#include <QCamera>
#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QVideoFrame>
#include <QVideoSink>

#include "MultimediaParts.h"

namespace multimediaCameraFile {

// A mapped Qt frame whose planes are NV12 already.
class MappedNv12 : public VideoPixelBuffer {
 public:
  // Copies of a QVideoFrame share one buffer, so holding the frame by value keeps its pixels alive
  // without copying them.
  explicit MappedNv12(QVideoFrame frame) : frame_(std::move(frame)) {}
  // Plane addresses and strides count only between a lock() that returned true and the matching
  // unlock(). Plane 0 holds the luma rows, plane 1 the interleaved chroma at half the height.
  bool lock() override { return frame_.map(QVideoFrame::ReadOnly); }
  void unlock() override { frame_.unmap(); }
  int width() const override { return frame_.width(); }
  int height() const override { return frame_.height(); }
  const uchar *baseAddressOfPlane(int plane) const override { return frame_.bits(plane); }
  int bytesPerRowOfPlane(int plane) const override { return frame_.bytesPerLine(plane); }

 private:
  QVideoFrame frame_;
};

// Pushes the frames of one camera to a FrameSink as NV12. The camera, session and video sink exist
// from start() to stop(); the session only refers to the other two, so all three are kept here
// while frames flow.
class QtCamera : public VideoCaptureDevice {
 public:
  explicit QtCamera(QCameraDevice device) : device_(std::move(device)) {}
  ~QtCamera() override { stop(); }
  Position position() const override {
    switch (device_.position()) {
      case QCameraDevice::FrontFace: return Position::Front;
      case QCameraDevice::BackFace: return Position::Back;
      default: return Position::Unspecified;
    }
  }
  QString name() const override { return device_.description(); }
  bool start(int width, int height, FrameSink sink, QString *failureReason) override {
    camera_ = std::make_unique<QCamera>(device_);
    session_ = std::make_unique<QMediaCaptureSession>();
    videoSink_ = std::make_unique<QVideoSink>();
    session_->setCamera(camera_.get());
    session_->setVideoSink(videoSink_.get());
    // Connected before the camera starts, so the first frame is not missed. The video sink is its
    // own context: destroying it in stop() ends the connection.
    QObject::connect(videoSink_.get(), &QVideoSink::videoFrameChanged, videoSink_.get(),
                     [this, width, height, sink](const QVideoFrame &f) {
                       QVideoFrame frame = f;
                       // NV12 frames pass through in their own size; width and height serve only
                       // the conversion below. After start(640, 480), a camera giving 1280x720
                       // NV12 hands over 1280x720, while frames in another format are converted
                       // for 640x480.
                       if (frame.pixelFormat() == QVideoFrameFormat::Format_NV12) {
                         MappedNv12 mapped(frame);
                         sink(mapped);
                         return;
                       }
                       // PackedNv12 gets a bare pointer, so the bytes stay in converted_ until the
                       // next converted frame replaces them. An empty result drops the frame. On
                       // both paths the object given to the sink lives only for that call.
                       converted_ = videoCaptureNv12FromImage(frame.toImage(), width, height);
                       if (converted_.isEmpty()) return;
                       PackedNv12 packed(reinterpret_cast<const uchar *>(converted_.constData()), width, height);
                       sink(packed);
                     });
    camera_->start();
    // Catches the errors already known when start() returns. The text is read before stop(), which
    // destroys the camera holding it.
    if (camera_->error() != QCamera::NoError) {
      if (failureReason) *failureReason = camera_->errorString();
      stop();
      return false;
    }
    return true;
  }
  void stop() override {
    // The null test is needed because the destructor also comes here for a camera that was never
    // started, or was stopped before.
    if (camera_) camera_->stop();
    videoSink_.reset();
    session_.reset();
    camera_.reset();
  }

 private:
  QCameraDevice device_;
  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QVideoSink> videoSink_;
  QByteArray converted_;
};

// Runs one camera for a preview, stills and, if asked for, recordings. One session joins the
// camera to its outputs, and each Qt signal is passed through report() to the matching handler in
// events_. The camera runs from construction to destruction.
class QtCameraCapture : public MultimediaModule::CameraCapture {
 public:
  QtCameraCapture(const QCameraDevice &device, bool recording, Events events) : events_(std::move(events)) {
    camera_ = std::make_unique<QCamera>(device);
    session_ = std::make_unique<QMediaCaptureSession>();
    capture_ = std::make_unique<QImageCapture>();
    sink_ = std::make_unique<QVideoSink>();
    session_->setCamera(camera_.get());
    session_->setImageCapture(capture_.get());
    session_->setVideoSink(sink_.get());
    // The choice is made once: without it recorder_ stays null, which is what canRecord() and
    // record() test.
    if (recording) {
      recorder_ = std::make_unique<QMediaRecorder>();
      session_->setRecorder(recorder_.get());
      // With no audio input the session gets no microphone and the recording has pictures only.
      if (!QMediaDevices::audioInputs().isEmpty()) {
        microphone_ = std::make_unique<QAudioInput>();
        session_->setAudioInput(microphone_.get());
      }
      QObject::connect(recorder_.get(), &QMediaRecorder::durationChanged, recorder_.get(),
                       [this](qint64 ms) { report(events_.recordedDuration, ms); });
      QObject::connect(recorder_.get(), &QMediaRecorder::recorderStateChanged, recorder_.get(),
                       [this](QMediaRecorder::RecorderState state) {
                         // Starting and pausing also change the state; only the stop means the
                         // file is finished. The path is a temporary string made before the
                         // handler runs, so it survives a handler that destroys this capture.
                         if (state != QMediaRecorder::StoppedState) return;
                         report(events_.recordingStopped, recorder_->actualLocation().toLocalFile());
                       });
      QObject::connect(recorder_.get(), &QMediaRecorder::errorOccurred, recorder_.get(),
                       [this](QMediaRecorder::Error, const QString &text) {
                         report(events_.error, QStringLiteral("recording: ") + text);
                       });
    }
    QObject::connect(sink_.get(), &QVideoSink::videoFrameChanged, sink_.get(),
                     [this](const QVideoFrame &frame) {
                       // Tested here as well as in report(), because toImage() converts the whole
                       // picture and would be wasted on every frame without a handler.
                       if (events_.frame) report(events_.frame, frame.toImage());
                     });
    QObject::connect(capture_.get(), &QImageCapture::imageCaptured, capture_.get(),
                     [this](int, const QImage &image) { report(events_.still, image); });
    QObject::connect(camera_.get(), &QCamera::errorOccurred, camera_.get(),
                     [this](QCamera::Error, const QString &text) { report(events_.error, text); });
    // Comes last, so an error raised while starting already finds its handler.
    camera_->start();
  }

  ~QtCameraCapture() override {
    // Nothing more reaches the owner, not even the end of a recording.
    for (QObject *o : std::initializer_list<QObject *>{recorder_.get(), sink_.get(), capture_.get(), camera_.get()})
      if (o) o->disconnect();
    if (recorder_) recorder_->stop();
    camera_->stop();
    // The session goes first because it refers to the objects released after it.
    session_.reset();
    recorder_.reset();
    microphone_.reset();
    capture_.reset();
    sink_.reset();
    camera_.reset();
  }

  bool isActive() const override { return camera_->isActive(); }
  bool canRecord() const override { return recorder_ != nullptr; }
  void capture() override {
    // A request made while the camera is not ready is dropped: no still follows and no event tells
    // of it.
    if (capture_->isReadyForCapture()) capture_->capture();
  }
  void record(const QString &path) override {
    if (!recorder_) return;
    // A QuickTime file of H.264 and AAC, as the phone's camera leaves; else
    // MPEG-4 part 2, which the chat's export can carry as well.
    QMediaFormat format(QMediaFormat::QuickTime);
    format.setVideoCodec(QMediaFormat::VideoCodec::H264);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    // Each step runs only if the one before left a format that cannot be encoded. With no H.264
    // encoder but an MPEG-4 one, only the video codec changes; if that fails too, Qt picks a
    // supported combination that still has video, and may change container and codecs.
    if (!format.isSupported(QMediaFormat::Encode)) format.setVideoCodec(QMediaFormat::VideoCodec::MPEG4);
    if (!format.isSupported(QMediaFormat::Encode)) format.resolveForEncoding(QMediaFormat::RequiresVideo);
    recorder_->setMediaFormat(format);
    recorder_->setQuality(QMediaRecorder::HighQuality);
    recorder_->setOutputLocation(QUrl::fromLocalFile(path));
    recorder_->record();
  }
  void stopRecording() override {
    if (recorder_) recorder_->stop();  // the file arrives with the stopped state
  }

 private:
  // The owner may destroy this capture from its own event (a picker closed
  // when its recording arrives): the handler runs from a copy.
  template <typename F, typename... A>
  static void report(const F &handler, const A &...args) {
    if (!handler) return;
    const F copy = handler;
    copy(args...);
  }

  Events events_;
  std::unique_ptr<QCamera> camera_;
  std::unique_ptr<QMediaCaptureSession> session_;
  std::unique_ptr<QImageCapture> capture_;
  std::unique_ptr<QVideoSink> sink_;
  std::unique_ptr<QMediaRecorder> recorder_;
  std::unique_ptr<QAudioInput> microphone_;
};

}  // namespace multimediaCameraFile

namespace multimediaParts {

bool hasCamera() { return !QMediaDevices::videoInputs().isEmpty(); }

QList<std::shared_ptr<VideoCaptureDevice>> cameras() {
  QList<std::shared_ptr<VideoCaptureDevice>> out;
  // The cameras are only listed, not opened; each opens its device in its own start(). Without a
  // camera the list is empty.
  for (const QCameraDevice &d : QMediaDevices::videoInputs())
    out.append(std::make_shared<multimediaCameraFile::QtCamera>(d));
  return out;
}

std::unique_ptr<MultimediaModule::CameraCapture> openCamera(bool front, bool recording,
                                                            MultimediaModule::CameraCapture::Events events) {
  const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
  if (devices.isEmpty()) return nullptr;
  // The default camera stands unless one faces the wanted way. A desktop webcam of unspecified
  // position is therefore used for front and back alike. Among several that match, the last one
  // listed wins.
  QCameraDevice chosen = QMediaDevices::defaultVideoInput();
  const auto wanted = front ? QCameraDevice::FrontFace : QCameraDevice::BackFace;
  for (const QCameraDevice &d : devices)
    if (d.position() == wanted) chosen = d;
  return std::make_unique<multimediaCameraFile::QtCameraCapture>(chosen, recording, std::move(events));
}

}  // namespace multimediaParts
