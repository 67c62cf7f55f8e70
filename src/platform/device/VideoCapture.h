#pragma once
// Camera capture for video calls in the phone's shape: devices with a
// position, a session that takes one input and one frame output, and a
// preview widget. Frames are NV12 (luma, then interleaved chroma pairs) and
// reach the output's delegate on the output's serial queue, at most one at a
// time: a frame that finds the previous one still in work is dropped (late).
//
// Devices: Qt Multimedia's cameras; on a machine without one, a synthetic
// front camera when a picture stands in for the camera (CameraPicker's
// picture source): it turns that picture into moving NV12 frames on the app
// clock. Tests put their own list in.
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace Dispatch {
class SerialQueue;
}

// One frame; its planes may be read between lock() and unlock().
class VideoPixelBuffer {
 public:
  virtual ~VideoPixelBuffer() = default;
  virtual bool lock() = 0;
  virtual void unlock() = 0;
  virtual int width() const = 0;
  virtual int height() const = 0;
  // Plane 0: luma, plane 1: chroma pairs (height / 2 rows).
  virtual const uchar *baseAddressOfPlane(int plane) const = 0;
  virtual int bytesPerRowOfPlane(int plane) const = 0;
};

class VideoCaptureDevice {
 public:
  enum class Position { Unspecified = 0, Back = 1, Front = 2 };
  using FrameSink = std::function<void(VideoPixelBuffer &frame)>;
  virtual ~VideoCaptureDevice() = default;
  virtual Position position() const = 0;
  virtual QString name() const = 0;
  // A phone's sensor lies across the phone, so its frames come a quarter turn
  // from upright; a desktop camera's (and the synthetic one's) come upright.
  virtual bool deliversSidewaysFrames() const { return false; }
  // Starts the camera at about width x height; frames go to sink on any
  // thread. False with *failureReason when it cannot be opened.
  virtual bool start(int width, int height, FrameSink sink, QString *failureReason) = 0;
  virtual void stop() = 0;

  // The video devices of this machine.
  static QList<std::shared_ptr<VideoCaptureDevice>> devices();
  // Tests: the list devices() answers; an empty function asks the system again.
  static void setDevicesFactory(std::function<QList<std::shared_ptr<VideoCaptureDevice>>()> factory);
};

// A camera that shows a picture (or colour bars) with a band moving across
// it, 15 frames a second on the app clock, in NV12.
class SyntheticCamera : public VideoCaptureDevice {
 public:
  explicit SyntheticCamera(Position position, const QImage &picture = QImage());
  ~SyntheticCamera() override;
  Position position() const override { return position_; }
  QString name() const override { return QStringLiteral("synthetic"); }
  bool start(int width, int height, FrameSink sink, QString *failureReason) override;
  void stop() override;
  int framesMade() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
  Position position_;
};

class VideoCaptureDelegate {
 public:
  virtual ~VideoCaptureDelegate() = default;
  // On the output's queue.
  virtual void captureOutputDidOutputSampleBuffer(VideoPixelBuffer &frame) {}
};

class VideoCaptureSession {
 public:
  VideoCaptureSession();
  ~VideoCaptureSession();

  // "352x288" (the only preset calls use) or "640x480".
  void setSessionPreset(const QString &preset);
  QString sessionPreset() const;

  void beginConfiguration();
  void commitConfiguration();
  // False, with the reason, when there is no device or it cannot be opened.
  bool addInput(const std::shared_ptr<VideoCaptureDevice> &device, QString *failureReason);
  void removeInput();
  bool hasInput() const;
  // The frame output: at most one frame every minFrameDuration seconds.
  void setVideoDataOutput(VideoCaptureDelegate *delegate, Dispatch::SerialQueue *queue, double minFrameDuration,
                          bool alwaysDiscardsLateVideoFrames);
  void removeOutput();

  void startRunning();
  // Returns once no frame is in work on the output's queue.
  void stopRunning();
  bool isRunning() const;

  // Frames handed to the delegate, and dropped (too soon or late).
  int framesDelivered() const;
  int framesDropped() const;
  // Main thread: the newest frame as a picture, for previews.
  QImage lastPreviewImage() const;
  void setPreviewHandler(std::function<void(const QImage &)> handler);

 private:
  struct Impl;
  std::shared_ptr<Impl> d;
};

// The member's own picture: follows the session's frames, filling its
// bounds with the aspect kept ("aspect fill").
class VideoPreviewLayer : public QWidget {
 public:
  explicit VideoPreviewLayer(VideoCaptureSession *session, QWidget *parent = nullptr);
  ~VideoPreviewLayer() override;
  QImage currentImage() const { return image_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  VideoCaptureSession *session_;
  QImage image_;
};

// NV12 of a picture, scaled to width x height (even sides).
QByteArray videoCaptureNv12FromImage(const QImage &picture, int width, int height);
// The picture of NV12 planes.
QImage videoCaptureImageFromNv12(const uchar *luma, int lumaStride, const uchar *chroma, int chromaStride, int width,
                                 int height);

// A frame in memory, planes packed (strides = width).
class PackedNv12 : public VideoPixelBuffer {
 public:
  PackedNv12(const uchar *data, int width, int height) : data_(data), width_(width), height_(height) {}
  bool lock() override;
  void unlock() override;
  int width() const override;
  int height() const override;
  const uchar *baseAddressOfPlane(int plane) const override;
  int bytesPerRowOfPlane(int plane) const override;

 private:
  const uchar *data_;
  int width_, height_;
};
