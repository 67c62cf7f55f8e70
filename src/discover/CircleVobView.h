#pragma once
// The rotating circular menu: a disc carrying a ring of picture buttons with
// captions around a centre button. A drag turns the ring; a quick one leaves
// it coasting and slowing down after the finger lifts. Taps go to the
// delegate: a ring button by its title, the centre button as itself.
#include <QImage>
#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <functional>

#include "CicleButtonViewDelegate.h"

class CicleButtonView;
class CircleVobViewDelegate;
class PanGestureRecognizer;
class QAbstractButton;
class RoundImageButton;

class CircleVobView : public QWidget, public CicleButtonViewDelegate {
  Q_OBJECT
 public:
  static constexpr double kStartAngle = 0.5235987755982988;  // pi / 6
  static constexpr int kFlingableValue = 150;
  static constexpr double kCoastInterval = 0.015;
  static constexpr float kCoastStopStep = 0.03f;
  static constexpr float kCoastDamping = 1.03f;

  // `frame` in points; a null image gives the white disc with its shadow.
  static CircleVobView *initWithFrame(const QRectF &frame, const QImage &image, QWidget *parent = nullptr);
  ~CircleVobView() override;

  // Fills the ring once: n buttons (n = images, or titles when there is no
  // image), then the centre button and the pan.
  void addSubViewWithSubView(const QList<QImage> &images, const QStringList &titles, const QSizeF &size,
                             const QImage &centerImage);

  // The frame in points and its centre (moves the menu).
  QRectF frame() const { return frame_; }
  void setCenter(const QPointF &center);
  // Moves and sizes the menu: the disc, its ring and the centre button
  // scale with the frame's width, and the ring keeps its turn.
  void setFrame(const QRectF &frame);

  QWidget *circleView() const { return circleView_; }
  QList<CicleButtonView *> btnArray() const { return btnArray_; }
  QList<QWidget *> subViewArray() const { return subViewArray_; }
  RoundImageButton *buttonCenter() const { return buttonCenter_; }
  double numOfSubView() const { return numOfSubView_; }
  QSizeF subViewSize() const { return subViewSize_; }
  double mStartAngle() const { return mStartAngle_; }
  int mRadius() const { return mRadius_; }
  int mFlingableValue() const { return mFlingableValue_; }
  float mTmpAngle() const { return mTmpAngle_; }
  bool isPlaying() const { return isPlaying_; }
  PanGestureRecognizer *pgr() const { return pgr_; }
  CircleVobViewDelegate *delegate() const { return delegate_; }
  void setDelegate(CircleVobViewDelegate *delegate) { delegate_ = delegate; }
  std::function<void(const QString &)> clickSomeOne() const { return clickSomeOne_; }
  void setClickSomeOne(std::function<void(const QString &)> fn) { clickSomeOne_ = std::move(fn); }

  // Where ring button i sits now (its centre, in points of the menu).
  QPointF buttonCenterAt(int i) const;

  void layoutBtn();
  // Touch angle (radians) and quadrant (1 to 4) of a point of the menu.
  float getAngle(const QPointF &p) const;
  int getQuadrant(const QPointF &p) const;
  void zhuanPgr(PanGestureRecognizer *recognizer);
  void flowAction();

  void cicleButtonPressedWithTitle(const QString &title) override;
  void centerButtonPressed(QAbstractButton *button);
  void subViewOut(QWidget *view);

  // The coasting step and timer are kept once for the process.
  static float coastingStep();
  static bool isCoastingTimerRunning();

 private:
  explicit CircleVobView(QWidget *parent);
  void startCoasting();

  QRectF frame_;
  QWidget *circleView_ = nullptr;
  QList<CicleButtonView *> btnArray_;
  QList<QWidget *> subViewArray_;
  RoundImageButton *buttonCenter_ = nullptr;
  double numOfSubView_ = 0;
  QSizeF subViewSize_;
  double mStartAngle_ = kStartAngle;
  int mRadius_ = 0;
  int mFlingableValue_ = kFlingableValue;
  float mTmpAngle_ = 0;
  QPointF beginPoint_;
  QPointF movePoint_;
  double startTouchDate_ = 0;
  bool isPlaying_ = false;
  CircleVobViewDelegate *delegate_ = nullptr;
  std::function<void(const QString &)> clickSomeOne_;
  PanGestureRecognizer *pgr_ = nullptr;
};
