/*
 * Brings camera frames to a delegate on its serial queue and to a preview on the main thread.
 * devices() chooses where cameras come from; a session starts its input with a sink that runs on
 * the camera's thread, drops frames that come too soon or late, and copies the rest into one
 * reused buffer. The queue works from that buffer, while the preview gets a picture of its own.
 * The running and busy flags tie the threads together: the first turns work away after a stop, the
 * second marks the buffer as taken.
 */
#include "VideoCapture.h"

#include <QMutex>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <atomic>
#include <mutex>

#include "CameraPicker.h"
#include "Dispatch.h"
#include "MultimediaModule.h"

namespace videoCaptureFile {

std::mutex &factoryMutex() {
  static std::mutex m;
  return m;
}
std::function<QList<std::shared_ptr<VideoCaptureDevice>>()> &devicesFactory() {
  static std::function<QList<std::shared_ptr<VideoCaptureDevice>>()> f;
  return f;
}

}  // namespace videoCaptureFile

QList<std::shared_ptr<VideoCaptureDevice>> VideoCaptureDevice::devices() {
  {
    // The factory runs with the lock held, so it must not call devices() or setDevicesFactory()
    // itself: std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(videoCaptureFile::factoryMutex());
    if (videoCaptureFile::devicesFactory()) return videoCaptureFile::devicesFactory()();
  }
  QList<std::shared_ptr<VideoCaptureDevice>> out;
  // A picture source wins over real cameras, which are then not asked at all. If the picture
  // cannot be loaded the QImage is null and the camera shows colour bars.
  if (!CameraPicker::pictureSource().isEmpty()) {
    out.append(std::make_shared<SyntheticCamera>(Position::Front, QImage(CameraPicker::pictureSource())));
    return out;
  }
  if (const MultimediaModule::Functions *system = MultimediaModule::functions()) out = system->cameras();
  return out;
}

void VideoCaptureDevice::setDevicesFactory(std::function<QList<std::shared_ptr<VideoCaptureDevice>>()> factory) {
  std::lock_guard<std::mutex> lock(videoCaptureFile::factoryMutex());
  videoCaptureFile::devicesFactory() = std::move(factory);
}

// ---- synthetic camera ----

struct SyntheticCamera::Impl {
  QImage picture;
  // base is the untouched picture in NV12; frame is base plus the band, rebuilt for every tick.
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
  // NV12 keeps one chroma pair for each 2 x 2 block, so odd sides have no whole number of pairs.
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
    // The extra column closes gaps left by integer division: at width 352 bar 3 starts at 150 and
    // is 50 wide, yet bar 4 starts at 201, so column 200 would stay unpainted.
    for (int i = 0; i < 7; ++i) p.fillRect(i * width / 7, 0, width / 7 + 1, height, QColor(bars[i]));
  }
  d->width = width;
  d->height = height;
  d->base = videoCaptureNv12FromImage(picture, width, height);
  d->frame = d->base;
  d->timer.start(1.0 / 15, [this, sink]() {
    // A bright band moves across, so every frame differs from the last.
    std::memcpy(d->frame.data(), d->base.constData(), size_t(d->base.size()));
    // At width 352 the band moves 8 columns a frame and starts over after 44 frames, about 3
    // seconds. Only luma is raised, so the band keeps the picture's tint.
    const int band = (d->made * 8) % d->width;
    for (int row = 0; row < d->height; ++row) {
      uchar *line = reinterpret_cast<uchar *>(d->frame.data()) + qsizetype(row) * d->width;
      for (int col = band; col < std::min(band + 8, d->width); ++col) line[col] = 235;
    }
    ++d->made;
    // Wraps the frame without copying; the next tick overwrites the bytes, so a sink that needs
    // them longer has to copy them.
    PackedNv12 packed(reinterpret_cast<const uchar *>(d->frame.constData()), d->width, d->height);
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
  // True from the moment the sink fills buffer until the delegate has returned.
  std::atomic<bool> busy{false};
  std::atomic<int> delivered{0}, dropped{0};
  QMutex mutex;         // guards lastAt and buffer
  // Far enough in the past that the first frame passes the interval test.
  double lastAt = -1e9;
  QByteArray buffer;    // the frame in work, packed NV12, reused
  QImage preview;       // main thread
  std::function<void(const QImage &)> previewHandler;

  QSize presetSize() const {
    // Any name other than "640x480" means 352 x 288.
    return preset == QLatin1String("640x480") ? QSize(640, 480) : QSize(352, 288);
  }
};

VideoCaptureSession::VideoCaptureSession() : d(std::make_shared<Impl>()) {}

// Stopping first waits for the delegate's last call; only then is the device let go.
VideoCaptureSession::~VideoCaptureSession() {
  stopRunning();
  removeInput();
}

void VideoCaptureSession::setSessionPreset(const QString &preset) { d->preset = preset; }
QString VideoCaptureSession::sessionPreset() const { return d->preset; }
// Nothing is batched: setters store at once, and startRunning() reads the preset, so a new one
// counts from the next start.
void VideoCaptureSession::beginConfiguration() {}
void VideoCaptureSession::commitConfiguration() {}

bool VideoCaptureSession::addInput(const std::shared_ptr<VideoCaptureDevice> &device, QString *failureReason) {
  if (!device) {
    if (failureReason) *failureReason = QStringLiteral("没有可用的摄像头");
    return false;
  }
  // Only stored here; the device is opened in startRunning().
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
  // Delegate and queue are borrowed pointers and must stay alive until removeOutput() or the end
  // of the session.
  d->delegate = delegate;
  d->queue = queue;
  d->minFrameDuration = minFrameDuration;
  d->discardLate = alwaysDiscardsLateVideoFrames;
}

void VideoCaptureSession::removeOutput() {
  // Must come before the pointers are cleared: stopRunning() needs the queue to drain it.
  stopRunning();
  d->delegate = nullptr;
  d->queue = nullptr;
}

void VideoCaptureSession::startRunning() {
  if (d->running.exchange(true) || !d->input) return;
  const QSize size = d->presetSize();
  // The input keeps the sink and Impl keeps the input, so a strong pointer in the sink would be a
  // cycle that never frees.
  std::weak_ptr<Impl> weak = d;
  QString reason;
  const bool started = d->input->start(size.width(), size.height(), [weak](VideoPixelBuffer &frame) {
    std::shared_ptr<Impl> impl = weak.lock();
    if (!impl || !impl->running) return;
    const double now = Clock::instance().now();
    QMutexLocker lock(&impl->mutex);
    // The 1e-6 lets a frame through that is early only by rounding. With a minimum of 0.1 s and a
    // camera at 15 frames a second, the frame after 0.067 s is dropped and the one after 0.133 s
    // taken.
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
    // Copied row by row because the camera's rows may be padded beyond w bytes.
    for (int row = 0; row < h; ++row)
      std::memcpy(out + qsizetype(row) * w, frame.baseAddressOfPlane(0) + qsizetype(row) * frame.bytesPerRowOfPlane(0), size_t(w));
    for (int row = 0; row < h / 2; ++row)
      std::memcpy(out + qsizetype(w) * h + qsizetype(row) * w,
                  frame.baseAddressOfPlane(1) + qsizetype(row) * frame.bytesPerRowOfPlane(1), size_t(w));
    frame.unlock();
    impl->lastAt = now;
    // Set before the work is queued: set afterwards, it could overwrite the false of work already
    // finished, and every later frame would count as late.
    impl->busy = true;
    const QImage preview = videoCaptureImageFromNv12(out, w, out + qsizetype(w) * h, w, w, h);
    Dispatch::mainAsync([weak, preview]() {
      if (std::shared_ptr<Impl> i = weak.lock()) {
        i->preview = preview;
        if (i->previewHandler) i->previewHandler(preview);
      }
    });
    // Holds Impl strongly, so the buffer outlives the session if need be; running is asked again
    // because a stop may have come while this waited.
    impl->queue->async([impl, w, h]() {
      PackedNv12 packed(reinterpret_cast<const uchar *>(impl->buffer.constData()), w, h);
      if (impl->running && impl->delegate) impl->delegate->captureOutputDidOutputSampleBuffer(packed);
      ++impl->delivered;
      impl->busy = false;
    });
  }, &reason);
  // Lets a later startRunning() try again.
  if (!started) d->running = false;
}

void VideoCaptureSession::stopRunning() {
  // The flag falls first, so the sink refuses new frames and queued work skips the delegate while
  // the device stops and the queue drains.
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
    // The session has a single handler, so a newer layer takes the pictures over from an earlier
    // one.
    QPointer<VideoPreviewLayer> self(this);
    session_->setPreviewHandler([self](const QImage &image) {
      if (!self) return;
      self->image_ = image;
      self->update();
    });
  }
}

VideoPreviewLayer::~VideoPreviewLayer() {
  // The session is a plain pointer here and must outlive the layer.
  if (session_) session_->setPreviewHandler({});
}

void VideoPreviewLayer::paintEvent(QPaintEvent *) {
  if (image_.isNull()) return;
  QPainter p(this);
  // A 352 x 288 picture in a 200 x 200 widget becomes 244 x 200 and is drawn from x = -22, cutting
  // both sides equally.
  const QSize scaled = image_.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
  p.drawImage(QRect((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(), scaled.height()), image_);
}
