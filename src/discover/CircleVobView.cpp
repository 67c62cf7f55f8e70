/*
 * Draws a round menu and turns its ring of buttons by drag, with a decaying spin after a fast
 * release. One angle, mStartAngle_, places the whole ring: the pan handler and the coasting tick
 * change it, then layoutBtn moves the buttons to match. The last drag step, the timer and the
 * coasting menu are shared by the process, so one menu coasts at a time. initWithFrame comes
 * first, then addSubViewWithSubView fills the ring; taps pass straight on to the delegate.
 */
#include "CircleVobView.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "CicleButtonView.h"
#include "CircleVobViewDelegate.h"
#include "Clock.h"
#include "Dispatch.h"
#include "PanGestureRecognizer.h"
#include "RoundImageButton.h"

namespace {
// The disc under the ring: the given picture, or white with a dark shadow.
class DiscView : public QWidget {
 public:
  DiscView(const QImage &image, QWidget *parent) : QWidget(parent), image_(image) {}

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!image_.isNull()) {
      p.drawImage(QRectF(rect()), image_);
      return;
    }
    // Dark-grey shadow, offset (3, 4), softened over 3 points. The disc keeps
    // the shadow's reach clear inside the view, else the view's edge would
    // cut the shadow flat at the bottom and the right.
    const double reach = 4 + 3;
    // For a view 300 points square the reach is 7, so the disc is 286 wide with r = 143. The
    // shadow's radius is 146 and its centre lies 4 points lower, so it ends at 150 + 4 + 146 =
    // 300, exactly on the bottom edge.
    const QRectF disc = QRectF(rect()).adjusted(reach, reach, -reach, -reach);
    const QPointF c = disc.center() + QPointF(3, 4);
    const double r = disc.width() / 2;
    QRadialGradient shade(c, r + 3);
    shade.setColorAt(0, QColor(64, 64, 64));
    shade.setColorAt((r - 3) / (r + 3), QColor(64, 64, 64));
    shade.setColorAt(1, QColor(64, 64, 64, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(c, r + 3, r + 3);
    p.setBrush(Qt::white);
    p.drawEllipse(disc);
  }

 private:
  QImage image_;
};

float gCoastingStep = 0;
QPointer<CircleVobView> gCoastingMenu;

RepeatingTimer &coastingTimer() {
  // Never destroyed: it may outlive the clock at process exit.
  static RepeatingTimer *timer = new RepeatingTimer;
  return *timer;
}
}  // namespace

CircleVobView::CircleVobView(QWidget *parent) : QWidget(parent) {}

// The timer is shared, so it is stopped only when this menu is the one coasting; another menu's
// spin goes on.
CircleVobView::~CircleVobView() {
  if (gCoastingMenu == this) {
    coastingTimer().stop();
    gCoastingMenu = nullptr;
  }
}

float CircleVobView::coastingStep() { return gCoastingStep; }

bool CircleVobView::isCoastingTimerRunning() { return coastingTimer().isActive(); }

CircleVobView *CircleVobView::initWithFrame(const QRectF &frame, const QImage &image, QWidget *parent) {
  auto *v = new CircleVobView(parent);
  v->frame_ = frame;
  v->setGeometry(frame.toRect());
  v->circleView_ = new DiscView(image, v);
  v->circleView_->setGeometry(0, 0, v->width(), v->height());
  v->mRadius_ = int(frame.width() / 2);
  v->mStartAngle_ = kStartAngle;
  v->mFlingableValue_ = kFlingableValue;
  v->isPlaying_ = false;
  // The whole ring is drawn at 0.8.
  auto *alpha = new QGraphicsOpacityEffect(v->circleView_);
  alpha->setOpacity(0.8);
  v->circleView_->setGraphicsEffect(alpha);
  return v;
}

void CircleVobView::setCenter(const QPointF &center) {
  frame_.moveCenter(center);
  move(frame_.topLeft().toPoint());
}

// Rescales relative to the previous frame: from 300 to 240 wide the scale is 0.8 and 80-point
// buttons become 64. An empty width is ignored, which keeps the last size and spares the next call
// a zero divisor.
void CircleVobView::setFrame(const QRectF &frame) {
  if (frame.width() <= 0) return;
  const double scale = frame_.width() > 0 ? frame.width() / frame_.width() : 1;
  frame_ = frame;
  setGeometry(frame.toRect());
  circleView_->setGeometry(0, 0, width(), height());
  mRadius_ = int(frame.width() / 2);
  if (scale == 1) return;
  subViewSize_ *= scale;
  for (CicleButtonView *b : btnArray_) b->setSide(subViewSize_.width());
  layoutBtn();
  if (buttonCenter_) {
    QRectF centreFrame(0, 0, frame.width() / 3, frame.height() / 3);
    centreFrame.moveCenter(QPointF(frame.width() / 2, frame.height() / 2));
    buttonCenter_->setGeometry(centreFrame.toRect());
    buttonCenter_->setCornerRadius(centreFrame.width() / 2);
  }
}

void CircleVobView::addSubViewWithSubView(const QList<QImage> &images, const QStringList &titles, const QSizeF &size,
                                          const QImage &centerImage) {
  subViewSize_ = size;
  // Lists of unequal length: the images count, missing titles are empty.
  const int n = images.isEmpty() ? int(titles.size()) : int(images.size());
  numOfSubView_ = n;
  for (int i = 0; i < n; ++i) {
    CicleButtonView *b = CicleButtonView::initWithImage(images.value(i), titles.value(i), circleView_);
    b->setSide(size.width());
    b->setDelegate(this);
    btnArray_ << b;
    subViewArray_ << b;
  }
  layoutBtn();

  const double w = frame_.width(), h = frame_.height();
  QRectF centreFrame(0, 0, w / 3, h / 3);
  centreFrame.moveCenter(QPointF(w / 2, h / 2));
  buttonCenter_ = new RoundImageButton(circleView_);
  buttonCenter_->setGeometry(centreFrame.toRect());
  buttonCenter_->setTag(100 + n + 1);
  if (!centerImage.isNull()) {
    buttonCenter_->setBackgroundImage(centerImage);
  } else {
    buttonCenter_->setBackgroundColor(Qt::red);
    buttonCenter_->setTitleColor(Qt::black);
  }
  buttonCenter_->setCornerRadius(centreFrame.width() / 2);
  connect(buttonCenter_, &QPushButton::clicked, this, [this]() { centerButtonPressed(buttonCenter_); });
  subViewArray_ << buttonCenter_;
  buttonCenter_->raise();

  pgr_ = new PanGestureRecognizer([this](PanGestureRecognizer *r) { zhuanPgr(r); }, this);
  pgr_->attachTo(circleView_);
}

// Angles grow clockwise because y points down. In a 300-point frame with 80-point buttons rho is
// 150 - 40 - 10 = 100, so button 0 at the starting pi / 6 sits at about (236.6, 200).
QPointF CircleVobView::buttonCenterAt(int i) const {
  const double w = frame_.width(), h = frame_.height();
  const double theta = (double(i) / numOfSubView_) * 2 * M_PI + mStartAngle_;
  const double rho = w / 2 - subViewSize_.width() / 2 - 10;
  return {w / 2 + std::cos(theta) * rho, h / 2 + std::sin(theta) * rho};
}

void CircleVobView::layoutBtn() {
  for (int i = 0; i < btnArray_.size(); ++i) {
    CicleButtonView *b = btnArray_[i];
    const QPointF c = buttonCenterAt(i);
    b->move((c - QPointF(b->width() / 2.0, b->height() / 2.0)).toPoint());
  }
}

// The arcsine covers only -pi/2 to pi/2, so points mirrored left and right of the centre give the
// same angle; zhuanPgr needs getQuadrant to tell them apart.
float CircleVobView::getAngle(const QPointF &p) const {
  const double dx = p.x() - mRadius_, dy = p.y() - mRadius_;
  const double length = std::hypot(dx, dy);
  // The exact centre has no direction; without this guard the ring would
  // turn by NaN and vanish.
  if (length == 0) return 0;
  return float(std::asin(dy / length));
}

// Numbered clockwise: 1 lower right, 2 lower left, 3 upper left, 4 upper right. The casts drop
// fractions, so an offset of -0.5 counts as 0 and falls on the right or lower side.
int CircleVobView::getQuadrant(const QPointF &p) const {
  const int dx = int(p.x() - mRadius_);
  const int dy = int(p.y() - mRadius_);
  if (dx >= 0) return dy >= 0 ? 1 : 4;
  return dy >= 0 ? 2 : 3;
}

void CircleVobView::zhuanPgr(PanGestureRecognizer *recognizer) {
  switch (recognizer->state()) {
    case PanGestureRecognizer::State::Began:
      mTmpAngle_ = 0;
      beginPoint_ = recognizer->locationInView();
      startTouchDate_ = Clock::instance().now();
      break;
    case PanGestureRecognizer::State::Changed: {
      const double old = mStartAngle_;
      movePoint_ = recognizer->locationInView();
      const float a0 = getAngle(beginPoint_);
      const float a1 = getAngle(movePoint_);
      const int q = getQuadrant(movePoint_);
      // On the left half the arcsine falls as the finger moves clockwise, so the difference is
      // reversed to keep clockwise turns positive on both sides.
      const float delta = (q == 1 || q == 4) ? a1 - a0 : a0 - a1;
      mStartAngle_ += delta;
      mTmpAngle_ += delta;
      layoutBtn();
      // Each move is measured from the one before, so the deltas add up without counting the
      // earlier path again.
      beginPoint_ = movePoint_;
      gCoastingStep = float(mStartAngle_ - old);
      break;
    }
    case PanGestureRecognizer::State::Ended: {
      const double t = Clock::instance().now() - startTouchDate_;
      // The whole drag's net turn sets the speed: 1 radian in a clock time of 0.25 gives 200 and
      // passes the limit of 150, while in 0.5 it gives 100 and no coasting starts. A menu still
      // coasting is not restarted; its timer goes on with the newest step.
      const double speed = mTmpAngle_ * 50.0 / t;
      if (std::fabs(speed) > mFlingableValue_ && !isPlaying_) startCoasting();
      break;
    }
    default:
      break;
  }
}

void CircleVobView::startCoasting() {
  isPlaying_ = true;
  gCoastingMenu = this;
  coastingTimer().start(kCoastInterval, []() {
    if (gCoastingMenu) gCoastingMenu->flowAction();
    else coastingTimer().stop();
  });
}

// The stop test comes first, so a step already under 0.03 ends the coasting without a turn. A step
// of 0.1, divided by 1.03 per tick, makes 41 turns before it drops below the limit.
void CircleVobView::flowAction() {
  if (std::fabs(gCoastingStep) < kCoastStopStep) {
    isPlaying_ = false;
    coastingTimer().stop();
    if (gCoastingMenu == this) gCoastingMenu = nullptr;
    return;
  }
  mStartAngle_ += gCoastingStep;
  gCoastingStep = gCoastingStep / kCoastDamping;
  layoutBtn();
}

void CircleVobView::cicleButtonPressedWithTitle(const QString &title) {
  if (delegate_) delegate_->otherButtonPressedWithTitle(title);
}

void CircleVobView::centerButtonPressed(QAbstractButton *button) {
  if (delegate_) delegate_->centerButtonPressed(button);
}

// A view without a tag property is reported as "0".
void CircleVobView::subViewOut(QWidget *view) {
  if (!clickSomeOne_ || !view) return;
  clickSomeOne_(QString::number(view->property("tag").toLongLong()));
}
