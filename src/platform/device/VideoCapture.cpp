#include "VideoCapture.h"

#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMutex>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>
#include <algorithm>
#include <cstring>
#include <atomic>
#include <mutex>

#include "CameraPicker.h"
#include "Dispatch.h"

namespace videoCaptureFile {

std::mutex &factoryMutex() {
  static std::mutex m;
  return m;
}
std::function<QList<std::shared_ptr<VideoCaptureDevice>>()> &devicesFactory() {
  static std::function<QList<std::shared_ptr<VideoCaptureDevice>>()> f;
  return f;
}

// A frame in memory, planes packed (strides = width).
class PackedNv12 : public VideoPixelBuffer {
 public:
  PackedNv12(const uchar *data, int width, int height) : data_(data), width_(width), height_(height) {}
  bool lock() override { return data_ != nullptr; }
  void unlock() override {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  const uchar *baseAddressOfPlane(int plane) const override {
    return plane == 0 ? data_ : data_ + qsizetype(width_) * height_;
  }
  int bytesPerRowOfPlane(int) const override { return width_; }

 private:
  const uchar *data_;
  int width_, height_;
};

// A mapped Qt frame whose planes are NV12 already.
class MappedNv12 : public VideoPixelBuffer {
 public:
  explicit MappedNv12(QVideoFrame frame) : frame_(std::move(frame)) {}
  bool lock() override { return frame_.map(QVideoFrame::ReadOnly); }
  void unlock() override { frame_.unmap(); }
  int width() const override { return frame_.width(); }
  int height() const override { return frame_.height(); }
  const uchar *baseAddressOfPlane(int plane) const override { return frame_.bits(plane); }
  int bytesPerRowOfPlane(int plane) const override { return frame_.bytesPerLine(plane); }

 private:
  QVideoFrame frame_;
};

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
    QObject::connect(videoSink_.get(), &QVideoSink::videoFrameChanged, videoSink_.get(),
                     [this, width, height, sink](const QVideoFrame &f) {
                       QVideoFrame frame = f;
                       if (frame.pixelFormat() == QVideoFrameFormat::Format_NV12) {
                         MappedNv12 mapped(frame);
                         sink(mapped);
                         return;
                       }
                       converted_ = videoCaptureNv12FromImage(frame.toImage(), width, height);
                       if (converted_.isEmpty()) return;
                       PackedNv12 packed(reinterpret_cast<const uchar *>(converted_.constData()), width, height);
                       sink(packed);
                     });
    camera_->start();
    if (camera_->error() != QCamera::NoError) {
      if (failureReason) *failureReason = camera_->errorString();
      stop();
      return false;
    }
    return true;
  }
  void stop() override {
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

}  // namespace videoCaptureFile

QList<std::shared_ptr<VideoCaptureDevice>> VideoCaptureDevice::devices() {
  {
    std::lock_guard<std::mutex> lock(videoCaptureFile::factoryMutex());
    if (videoCaptureFile::devicesFactory()) return videoCaptureFile::devicesFactory()();
  }
  QList<std::shared_ptr<VideoCaptureDevice>> out;
  if (!CameraPicker::pictureSource().isEmpty()) {
    out.append(std::make_shared<SyntheticCamera>(Position::Front, QImage(CameraPicker::pictureSource())));
    return out;
  }
  for (const QCameraDevice &d : QMediaDevices::videoInputs()) out.append(std::make_shared<videoCaptureFile::QtCamera>(d));
  return out;
}

void VideoCaptureDevice::setDevicesFactory(std::function<QList<std::shared_ptr<VideoCaptureDevice>>()> factory) {
  std::lock_guard<std::mutex> lock(videoCaptureFile::factoryMutex());
  videoCaptureFile::devicesFactory() = std::move(factory);
}

// ---- synthetic camera ----

struct SyntheticCamera::Impl {
  QImage picture;
  QByteArray base, frame;
  int width = 0, height = 0;
  int made = 0;
  RepeatingTimer timer;
};

SyntheticCamera::SyntheticCamera(Position position, const QImage &picture)
    : d(std::make_unique<Impl>()), position_(position) {
  d->picture = picture;
}

SyntheticCamera::~SyntheticCamera() = default;

int SyntheticCamera::framesMade() const { return d->made; }

bool SyntheticCamera::start(int width, int height, FrameSink sink, QString *failureReason) {
  if (width < 2 || height < 2 || width % 2 || height % 2) {
    if (failureReason) *failureReason = QStringLiteral("不支持的画面尺寸");
    return false;
  }
  QImage picture = d->picture;
  if (picture.isNull()) {
    // Colour bars.
    picture = QImage(width, height, QImage::Format_RGB32);
    const QRgb bars[] = {qRgb(235, 235, 235), qRgb(235, 235, 16), qRgb(16, 235, 235), qRgb(16, 235, 16),
                         qRgb(235, 16, 235), qRgb(235, 16, 16), qRgb(16, 16, 235)};
    QPainter p(&picture);
    for (int i = 0; i < 7; ++i) p.fillRect(i * width / 7, 0, width / 7 + 1, height, QColor(bars[i]));
  }
  d->width = width;
  d->height = height;
  d->base = videoCaptureNv12FromImage(picture, width, height);
  d->frame = d->base;
  d->timer.start(1.0 / 15, [this, sink]() {
    // A bright band moves across, so every frame differs from the last.
    std::memcpy(d->frame.data(), d->base.constData(), size_t(d->base.size()));
    const int band = (d->made * 8) % d->width;
    for (int row = 0; row < d->height; ++row) {
      uchar *line = reinterpret_cast<uchar *>(d->frame.data()) + qsizetype(row) * d->width;
      for (int col = band; col < std::min(band + 8, d->width); ++col) line[col] = 235;
    }
    ++d->made;
    videoCaptureFile::PackedNv12 packed(reinterpret_cast<const uchar *>(d->frame.constData()), d->width, d->height);
    sink(packed);
  });
  return true;
}

void SyntheticCamera::stop() { d->timer.stop(); }

// ---- session ----

struct VideoCaptureSession::Impl {
  QString preset = QStringLiteral("352x288");
  std::shared_ptr<VideoCaptureDevice> input;
  VideoCaptureDelegate *delegate = nullptr;
  Dispatch::SerialQueue *queue = nullptr;
  double minFrameDuration = 0;
  bool discardLate = true;
  std::atomic<bool> running{false};
  std::atomic<bool> busy{false};
  std::atomic<int> delivered{0}, dropped{0};
  QMutex mutex;         // guards lastAt and buffer
  double lastAt = -1e9;
  QByteArray buffer;    // the frame in work, packed NV12, reused
  QImage preview;       // main thread
  std::function<void(const QImage &)> previewHandler;

  QSize presetSize() const {
    return preset == QLatin1String("640x480") ? QSize(640, 480) : QSize(352, 288);
  }
};

VideoCaptureSession::VideoCaptureSession() : d(std::make_shared<Impl>()) {}

VideoCaptureSession::~VideoCaptureSession() {
  stopRunning();
  removeInput();
}

void VideoCaptureSession::setSessionPreset(const QString &preset) { d->preset = preset; }
QString VideoCaptureSession::sessionPreset() const { return d->preset; }
void VideoCaptureSession::beginConfiguration() {}
void VideoCaptureSession::commitConfiguration() {}

bool VideoCaptureSession::addInput(const std::shared_ptr<VideoCaptureDevice> &device, QString *failureReason) {
  if (!device) {
    if (failureReason) *failureReason = QStringLiteral("没有可用的摄像头");
    return false;
  }
  d->input = device;
  return true;
}

void VideoCaptureSession::removeInput() {
  if (d->input) d->input->stop();
  d->input.reset();
}

bool VideoCaptureSession::hasInput() const { return d->input != nullptr; }

void VideoCaptureSession::setVideoDataOutput(VideoCaptureDelegate *delegate, Dispatch::SerialQueue *queue,
                                             double minFrameDuration, bool alwaysDiscardsLateVideoFrames) {
  d->delegate = delegate;
  d->queue = queue;
  d->minFrameDuration = minFrameDuration;
  d->discardLate = alwaysDiscardsLateVideoFrames;
}

void VideoCaptureSession::removeOutput() {
  stopRunning();
  d->delegate = nullptr;
  d->queue = nullptr;
}

void VideoCaptureSession::startRunning() {
  if (d->running.exchange(true) || !d->input) return;
  const QSize size = d->presetSize();
  std::weak_ptr<Impl> weak = d;
  QString reason;
  const bool started = d->input->start(size.width(), size.height(), [weak](VideoPixelBuffer &frame) {
    std::shared_ptr<Impl> impl = weak.lock();
    if (!impl || !impl->running) return;
    const double now = Clock::instance().now();
    QMutexLocker lock(&impl->mutex);
    if (now - impl->lastAt < impl->minFrameDuration - 1e-6 || (impl->discardLate && impl->busy) || !impl->queue ||
        !impl->delegate) {
      ++impl->dropped;
      return;
    }
    if (!frame.lock()) {
      ++impl->dropped;
      return;
    }
    const int w = frame.width(), h = frame.height();
    impl->buffer.resize(qsizetype(w) * h * 3 / 2);  // same size: no new allocation
    uchar *out = reinterpret_cast<uchar *>(impl->buffer.data());
    for (int row = 0; row < h; ++row)
      std::memcpy(out + qsizetype(row) * w, frame.baseAddressOfPlane(0) + qsizetype(row) * frame.bytesPerRowOfPlane(0), size_t(w));
    for (int row = 0; row < h / 2; ++row)
      std::memcpy(out + qsizetype(w) * h + qsizetype(row) * w,
                  frame.baseAddressOfPlane(1) + qsizetype(row) * frame.bytesPerRowOfPlane(1), size_t(w));
    frame.unlock();
    impl->lastAt = now;
    impl->busy = true;
    const QImage preview = videoCaptureImageFromNv12(out, w, out + qsizetype(w) * h, w, w, h);
    Dispatch::mainAsync([weak, preview]() {
      if (std::shared_ptr<Impl> i = weak.lock()) {
        i->preview = preview;
        if (i->previewHandler) i->previewHandler(preview);
      }
    });
    impl->queue->async([impl, w, h]() {
      videoCaptureFile::PackedNv12 packed(reinterpret_cast<const uchar *>(impl->buffer.constData()), w, h);
      if (impl->running && impl->delegate) impl->delegate->captureOutputDidOutputSampleBuffer(packed);
      ++impl->delivered;
      impl->busy = false;
    });
  }, &reason);
  if (!started) d->running = false;
}

void VideoCaptureSession::stopRunning() {
  if (!d->running.exchange(false)) return;
  if (d->input) d->input->stop();
  if (d->queue) d->queue->drain();
}

bool VideoCaptureSession::isRunning() const { return d->running; }
int VideoCaptureSession::framesDelivered() const { return d->delivered; }
int VideoCaptureSession::framesDropped() const { return d->dropped; }
QImage VideoCaptureSession::lastPreviewImage() const { return d->preview; }
void VideoCaptureSession::setPreviewHandler(std::function<void(const QImage &)> handler) {
  d->previewHandler = std::move(handler);
}

// ---- preview ----

VideoPreviewLayer::VideoPreviewLayer(VideoCaptureSession *session, QWidget *parent) : QWidget(parent), session_(session) {
  if (session_) {
    QPointer<VideoPreviewLayer> self(this);
    session_->setPreviewHandler([self](const QImage &image) {
      if (!self) return;
      self->image_ = image;
      self->update();
    });
  }
}

VideoPreviewLayer::~VideoPreviewLayer() {
  if (session_) session_->setPreviewHandler({});
}

void VideoPreviewLayer::paintEvent(QPaintEvent *) {
  if (image_.isNull()) return;
  QPainter p(this);
  const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
  p.drawImage(QRect((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height()), image_);
}

// ---- conversions ----

QByteArray videoCaptureNv12FromImage(const QImage &picture, int width, int height) {
  if (picture.isNull() || width < 2 || height < 2 || width % 2 || height % 2) return {};
  const QImage scaled = picture.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QImage img = scaled.copy((scaled.width() - width) / 2, (scaled.height() - height) / 2, width, height)
                         .convertToFormat(QImage::Format_RGB32);
  QByteArray out(qsizetype(width) * height * 3 / 2, Qt::Uninitialized);
  uchar *y = reinterpret_cast<uchar *>(out.data());
  uchar *uv = y + qsizetype(width) * height;
  for (int row = 0; row < height; ++row) {
    const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(row));
    for (int col = 0; col < width; ++col) {
      const int r = qRed(line[col]), g = qGreen(line[col]), b = qBlue(line[col]);
      y[qsizetype(row) * width + col] = uchar(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      if (row % 2 == 0 && col % 2 == 0) {
        uchar *pair = uv + qsizetype(row / 2) * width + col;
        pair[0] = uchar(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
        pair[1] = uchar(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
      }
    }
  }
  return out;
}

QImage videoCaptureImageFromNv12(const uchar *luma, int lumaStride, const uchar *chroma, int chromaStride, int width,
                                 int height) {
  QImage out(width, height, QImage::Format_RGB32);
  for (int row = 0; row < height; ++row) {
    QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(row));
    const uchar *yRow = luma + qsizetype(row) * lumaStride;
    const uchar *uvRow = chroma + qsizetype(row / 2) * chromaStride;
    for (int col = 0; col < width; ++col) {
      const int c = 298 * (yRow[col] - 16), u = uvRow[col & ~1] - 128, v = uvRow[(col & ~1) + 1] - 128;
      line[col] = qRgb(std::clamp((c + 409 * v + 128) >> 8, 0, 255), std::clamp((c - 100 * u - 208 * v + 128) >> 8, 0, 255),
                       std::clamp((c + 516 * u + 128) >> 8, 0, 255));
    }
  }
  return out;
}
