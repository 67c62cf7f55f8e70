#pragma once
// The overlay shown while the hold-to-talk button is held: the microphone
// level as one of twenty pictures, refreshed every 0.05 seconds, and a line
// telling how to cancel (red while the finger is outside the button).
#include <QString>
#include <QWidget>

#include "Dispatch.h"

class QLabel;
namespace ui {
class ImageView;
}

class DXRecordView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kLevelInterval = 0.05;
  static inline const QString kSlideUpText = QStringLiteral("手指上划，取消发送");
  static inline const QString kReleaseText = QStringLiteral("松开手指，取消发送");

  explicit DXRecordView(const QRect &frame, QWidget *parent = nullptr);

  void recordButtonTouchDown();
  void recordButtonDragInside();
  void recordButtonDragOutside();
  void recordButtonTouchUpInside();
  void recordButtonTouchUpOutside();

  // Shows the picture for the recorder's current level.
  void setVoiceImage();
  // "VoiceSearchFeedback001" for silence up to "…020" above 0.9.
  static QString voiceImageNameForLevel(double level);

  bool isTimerRunning() const { return timer_.isActive(); }
  QString voiceImageName() const { return imageName_; }
  ui::ImageView *recordAnimationView() const { return recordAnimationView_; }
  QLabel *textLabel() const { return textLabel_; }
  // True while the line shows on red (finger outside).
  bool isTextOnRed() const { return onRed_; }

 private:
  void setInstruction(const QString &text, bool onRed);

  RepeatingTimer timer_;
  ui::ImageView *recordAnimationView_ = nullptr;
  QLabel *textLabel_ = nullptr;
  QString imageName_;
  bool onRed_ = false;
};
