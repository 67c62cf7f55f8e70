/*
 * Slides a small button bar in and out beside a given rectangle and reports which button was
 * pressed. showAtView moves the bar into the caller's view and widens it leftwards from zero
 * width; dismiss runs it back, then hides and detaches it. shouldShowed_ changes when a slide
 * starts, so it tells where the bar is heading, not whether it has arrived. Both directions share
 * animation_, and each cancels the earlier run before starting its own.
 */
#include "WFPopView.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include "ViewAnimator.h"

namespace {
// The phone's ease-in curve.
QEasingCurve wfPopEaseIn() {
  QEasingCurve curve(QEasingCurve::BezierSpline);
  curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
  return curve;
}

QRect wfPopLerp(const QRect &a, const QRect &b, double t) {
  auto mix = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
  return QRect(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height()));
}
}  // namespace

WFPopView *WFPopView::initailzerWFOperationView() { return new WFPopView; }

WFPopView::WFPopView(QWidget *parent) : QWidget(parent) {
  setGeometry(0, 0, 0, 0);
  setAttribute(Qt::WA_TranslucentBackground);
  hide();
}

// The animation's callbacks hold a plain this, so a running slide has to be stopped before the bar
// goes.
WFPopView::~WFPopView() { ui::ViewAnimator::cancel(animation_); }

QPushButton *WFPopView::makeButton(int tag) {
  auto *button = new QPushButton(this);
  button->setProperty("tag", tag);
  // The tag is also the slot: tag 2 sits at x 120, so a bar 120 wide cuts the third button off
  // without hiding it.
  button->setGeometry(tag * kButtonWidth, 0, kButtonWidth, kHeight);
  button->setFlat(true);
  QFont font = button->font();
  font.setPixelSize(14);
  button->setFont(font);
  button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none; }"));
  button->setCursor(Qt::PointingHandCursor);
  connect(button, &QPushButton::clicked, this, [this, button] { operationDidClicked(button); });
  button->show();
  return button;
}

QPushButton *WFPopView::replyButton() {
  if (!replyButton_) replyButton_ = makeButton(0);
  return replyButton_;
}
QPushButton *WFPopView::likeButton() {
  if (!likeButton_) likeButton_ = makeButton(1);
  return likeButton_;
}
QPushButton *WFPopView::stepButton() {
  if (!stepButton_) stepButton_ = makeButton(2);
  return stepButton_;
}

void WFPopView::setTitles(const QString &reply, const QString &like, const QString &step) {
  replyButton()->setText(reply);
  likeButton()->setText(like);
  stepButton()->setText(step);
}

void WFPopView::showAtView(QWidget *view, const QRect &rect, bool isFavour, bool isSteped, bool canStep) {
  // Taken even when the bar is already out, because dismiss slides back to this rectangle.
  targetRect_ = rect;
  if (shouldShowed_ || !view) return;
  const QRect start(rect.x(), rect.y() - 5, 0, kHeight);
  const int w = canStep ? 3 * kButtonWidth : 2 * kButtonWidth;
  const QRect end(rect.x() - w, rect.y() - 5, w, kHeight);
  setParent(view);
  setGeometry(start);
  replyButton();
  likeButton();
  stepButton();
  // setParent hides a widget, so the bar has to be shown again after each move to a view.
  show();
  raise();
  shouldShowed_ = true;
  ui::ViewAnimator::cancel(animation_);
  static const QEasingCurve easeIn = wfPopEaseIn();
  animation_ = ui::ViewAnimator::animate(
      this, kShowSeconds, [this, start, end](double t) { setGeometry(wfPopLerp(start, end, easeIn.valueForProgress(t))); },
      [this, isFavour, isSteped] {
        // The titles come only at the end of the slide; until then the buttons are blank.
        setTitles(QStringLiteral("评论"), isFavour ? QStringLiteral("取消赞") : QStringLiteral("赞"),
                  isSteped ? QStringLiteral("取消踩") : QStringLiteral("踩"));
      });
}

void WFPopView::dismiss() {
  if (!shouldShowed_) return;
  shouldShowed_ = false;
  setTitles(QString(), QString(), QString());
  // Starts from the present geometry, so a bar dismissed halfway out turns back from there without
  // a jump.
  const QRect start = geometry();
  const QRect end(targetRect_.x(), targetRect_.y() - 5, 0, kHeight);
  ui::ViewAnimator::cancel(animation_);
  animation_ = ui::ViewAnimator::animate(
      this, kDismissSeconds, [this, start, end](double t) { setGeometry(wfPopLerp(start, end, t * t * (3 - 2 * t))); },
      [this] {
        hide();
        setParent(nullptr);
      });
}

void WFPopView::operationDidClicked(QPushButton *sender) {
  // Closing comes first, so the callback already finds shouldShowed() false.
  dismiss();
  if (completion_ && sender) completion_(sender->property("tag").toInt());
}

void WFPopView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 5, 5);
  p.fillPath(path, QColor(0, 0, 0, qRound(0.8 * 255)));
}
