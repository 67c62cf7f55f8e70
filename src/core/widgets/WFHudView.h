#pragma once
// The small self-animating toast that confirms a copy ("复制成功",
// "号码复制成功"): 160 × 50, dark, fades and shrinks in, stays, fades out
// over 1.2 seconds of the app clock and then leaves its window.
#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace ui {
class Window;
}

class WFHudView : public QWidget {
  Q_OBJECT
 public:
  static constexpr double kTotalDuration = 1.2;
  static constexpr double kAnimationTopScale = 1.2;
  static constexpr int kWidth = 160;
  static constexpr int kHeight = 50;

  // With a view the toast goes into the key window (the first window when
  // none is key); without one into the front-most shown window taller than
  // 50 points.
  static void showMsg(const QString &msg, QWidget *inView);

  explicit WFHudView(const QString &msg, QWidget *parent = nullptr);
  static WFHudView *initWithMsg(const QString &msg);

  QString msg() const { return msg_; }
  QFont msgFont() const { return msgFont_; }
  QLabel *labelText() const { return labelText_; }
  double totalDuration() const { return kTotalDuration; }
  // What the animation shows now.
  double alpha() const { return alpha_; }
  double scale() const { return scale_; }

  // Puts the toast in the centre of window and runs its animation.
  void showAlert(ui::Window *window);

  // The keyframes, t from 0 to 1 over the whole animation.
  static double opacityAt(double t);
  static double scaleAt(double t);

 protected:
  void paintEvent(QPaintEvent *event) override;

 private:
  void applyFrame(double t);

  QString msg_;
  QFont msgFont_;
  QPointer<QLabel> labelText_;
  QRect labelFrame_;
  QPoint centre_;
  double alpha_ = 0;
  double scale_ = kAnimationTopScale;
};
