#pragma once
// The peer's picture in a video call: the newest frame that arrived, with its
// aspect kept: filling the view (the sides cut) when it lies the way the view
// does, whole on black when it lies across; clear until the first frame. It
// also names what the camera should deliver for the call: a preset and the
// pixel settings.
#include <QImage>
#include <QVariantMap>
#include <QWidget>

class ImVideoView : public QWidget {
 public:
  explicit ImVideoView(QWidget *parent = nullptr);

  // "352x288" unless set.
  QString capturePreset() const { return capturePreset_; }
  void setCapturePreset(const QString &preset) { capturePreset_ = preset; }
  // {"pixelFormat": "NV12"}: two planes, luma and interleaved chroma pairs.
  QVariantMap captureOutputSettings() const { return outputSettings_; }

  // Main thread.
  void showFrame(const QImage &frame);
  QImage lastFrame() const { return frame_; }
  int framesShown() const { return framesShown_; }

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  QString capturePreset_ = QStringLiteral("352x288");
  QVariantMap outputSettings_{{QStringLiteral("pixelFormat"), QStringLiteral("NV12")}};
  QImage frame_;
  int framesShown_ = 0;
};
