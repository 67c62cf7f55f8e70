/*
 * Shows a message in a dark rounded box that fades and scales in, holds, and then goes away by
 * itself. showMsg picks a window and hands a new view to showAlert, which starts an animation
 * whose ticks call applyFrame. There opacityAt and scaleAt turn the progress into the values that
 * drive the opacity effect, the geometry and the painted corners. The end callback deletes the
 * view, so a caller should not hold on to it.
 */
#include "WFHudView.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "Util.h"
#include "ViewAnimator.h"
#include "Window.h"

namespace WFHudViewFrames {
// Values at key times, with ease-in, linear and ease-out between them.
double keyframe(double t, const double (&times)[4], const double (&values)[4]) {
  static const QEasingCurve curves[3] = {QEasingCurve(QEasingCurve::InQuad), QEasingCurve(QEasingCurve::Linear),
                                         QEasingCurve(QEasingCurve::OutQuad)};
  // Outside the key times the end values hold; the times have to ascend for the search below to
  // find the right span.
  if (t <= times[0]) return values[0];
  for (int i = 0; i < 3; ++i) {
    if (t <= times[i + 1]) {
      const double span = times[i + 1] - times[i];
      // A span of no length jumps to its end value and avoids a division by zero. For
      // opacityAt(0.04) the progress is 0.5, ease-in makes it 0.25, and the result is 0.2 + 0.72 *
      // 0.25 = 0.38.
      const double p = span > 0 ? curves[i].valueForProgress((t - times[i]) / span) : 1.0;
      return values[i] + (values[i + 1] - values[i]) * p;
    }
  }
  return values[3];
}

// inView only selects the rule and is not itself searched for a window: with it the key window
// wins, then the first in the list; without it the last one that is not hidden and is taller than
// 50. The result may be null, and showMsg then shows nothing.
ui::Window *windowFor(QWidget *inView) {
  if (inView) {
    if (ui::Window *key = ui::Window::keyWindow()) return key;
    const QList<ui::Window *> all = ui::Window::windows();
    return all.isEmpty() ? nullptr : all.first();
  }
  const QList<ui::Window *> all = ui::Window::windows();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!(*it)->isHidden() && (*it)->height() > 50) return *it;
  }
  return nullptr;
}
}  // namespace WFHudViewFrames

double WFHudView::opacityAt(double t) {
  static const double times[4] = {0, 0.08, 0.92, 1};
  static const double values[4] = {0.2, 0.92, 0.92, 0.1};
  return WFHudViewFrames::keyframe(t, times, values);
}

double WFHudView::scaleAt(double t) {
  static const double times[4] = {0, 0.085, 0.92, 1};
  static const double values[4] = {kAnimationTopScale, 1, 1, kAnimationTopScale};
  return WFHudViewFrames::keyframe(t, times, values);
}

WFHudView::WFHudView(const QString &msg, QWidget *parent) : QWidget(parent), msg_(msg) {
  msgFont_.setPixelSize(14);
  const QSizeF text = Util::sizeWithString(msg, QSizeF(kWidth, 2000), msgFont_);
  const int w = qCeil(text.width()), h = qCeil(text.height());
  // Centred across the box; a text taller than 32 starts at 8 instead of 18 to leave room for its
  // lines.
  labelFrame_ = QRect((kWidth - w) / 2, h > 32 ? 8 : 18, w, h);
  labelText_ = new QLabel(msg, this);
  labelText_->setWordWrap(true);
  labelText_->setFont(msgFont_);
  labelText_->setAlignment(Qt::AlignCenter);
  labelText_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
  labelText_->setGeometry(labelFrame_);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  resize(kWidth, kHeight);
  auto *effect = new QGraphicsOpacityEffect(this);
  effect->setOpacity(0);
  // The widget now owns the effect. showAlert and applyFrame cast graphicsEffect() to this type
  // unchecked, so no other effect may replace it.
  setGraphicsEffect(effect);
}

WFHudView *WFHudView::initWithMsg(const QString &msg) { return new WFHudView(msg); }

void WFHudView::showMsg(const QString &msg, QWidget *inView) {
  ui::Window *window = WFHudViewFrames::windowFor(inView);
  if (!window) return;
  (new WFHudView(msg))->showAlert(window);
}

void WFHudView::showAlert(ui::Window *window) {
  // setParent hides a widget, so show() has to follow; applyFrame(0) comes in between so that the
  // first painted frame already has its starting size and opacity.
  setParent(window);
  ui::Window *key = ui::Window::keyWindow();
  centre_ = key ? QPoint(key->width() / 2, key->height() / 2) : window->rect().center();
  applyFrame(0);
  show();
  raise();
  ui::ViewAnimator::animate(
      this, kTotalDuration, [this](double t) { applyFrame(t); },
      [this] {
        // Transparent again at the end; nothing else removes it, so it goes here.
        alpha_ = 0;
        static_cast<QGraphicsOpacityEffect *>(graphicsEffect())->setOpacity(0);
        hide();
        deleteLater();
      });
}

void WFHudView::applyFrame(double t) {
  alpha_ = opacityAt(t);
  scale_ = scaleAt(t);
  static_cast<QGraphicsOpacityEffect *>(graphicsEffect())->setOpacity(alpha_);
  const int w = qRound(kWidth * scale_), h = qRound(kHeight * scale_);
  setGeometry(centre_.x() - w / 2, centre_.y() - h / 2, w, h);
  // The label keeps its size and moves by half the box's change, so it stays centred: a box 20
  // narrower shifts it 10 to the left.
  labelText_->move(labelFrame_.topLeft() + QPoint((w - kWidth) / 2, (h - kHeight) / 2));
  update();
}

void WFHudView::paintEvent(QPaintEvent *) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 10 * scale_, 10 * scale_);
  painter.fillPath(path, QColor(0, 0, 0, qRound(0.8 * 255)));
}
