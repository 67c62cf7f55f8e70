/*
 * Lays a dark box with a spinner, caption or icon over a parent view and keeps itself as large as
 * that view. The static helpers find HUDs among the view's children, so no separate registry is
 * kept. Showing goes through present(), which lays out, raises and starts the spinner; hiding goes
 * through hideOverlay(), directly or from a timer, and may end in removal. Setters that change the
 * content call relayout(), while painting and layout both take their measures from bezelRect(), so
 * the two must stay in step.
 */
#include "OverlayHud.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include "Window.h"

namespace ui {
namespace {
constexpr double kSpinnerSide = 37.0;
constexpr double kGap = 4.0;
constexpr double kRadius = 8.0;
constexpr int kSpokes = 12;

QFont captionFont(const QFont &base) {
  QFont f = base;
  f.setPixelSize(16);
  f.setBold(true);
  return f;
}
}  // namespace

OverlayHud::OverlayHud(QWidget *view) : QWidget(view) {
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(view->rect());
  // Watching the parent's events lets the HUD follow its size, as a child widget is not resized
  // along with it.
  view->installEventFilter(this);
  hide();
}

OverlayHud::~OverlayHud() {
  // The pending callback uses this object, so it must not outlive it.
  if (hideTimer_) Dispatch::cancel(hideTimer_);
}

OverlayHud *OverlayHud::create(QWidget *view) { return view ? new OverlayHud(view) : nullptr; }

OverlayHud *OverlayHud::showOn(QWidget *view, bool animated) {
  OverlayHud *hud = create(view);
  if (hud) hud->present(animated);
  return hud;
}

QList<OverlayHud *> OverlayHud::hudsIn(QWidget *view) {
  QList<OverlayHud *> out;
  if (!view) return out;
  for (QObject *child : view->children()) {
    auto *hud = qobject_cast<OverlayHud *>(child);
    if (hud && !hud->removed_) out.append(hud);
  }
  return out;
}

OverlayHud *OverlayHud::topHudIn(QWidget *view) {
  const auto huds = hudsIn(view);
  // Qt keeps siblings in stacking order and raise() moves a widget to the end, so the last one is
  // on top.
  return huds.isEmpty() ? nullptr : huds.last();
}

bool OverlayHud::hideOn(QWidget *view, bool animated) {
  OverlayHud *hud = topHudIn(view);
  if (!hud) return false;
  hud->setRemoveOnHide(true);
  hud->hideOverlay(animated);
  return true;
}

int OverlayHud::hideAllOn(QWidget *view, bool animated) {
  // The list is a separate copy: removal takes each HUD out of the view's children, which would
  // upset a loop over them.
  const QList<OverlayHud *> huds = hudsIn(view);
  for (OverlayHud *hud : huds) {
    hud->setRemoveOnHide(true);
    hud->hideOverlay(animated);
  }
  return int(huds.size());
}

void OverlayHud::dismiss() { hideOn(Window::keyWindow(), true); }

QPixmap OverlayHud::bundleImage(const QString &name) {
  const bool error = name == QLatin1String("error.png");
  if (!error && name != QLatin1String("success.png")) return {};
  QPixmap pm(37, 37);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawEllipse(QRectF(2, 2, 33, 33));
  if (error) {
    p.drawLine(QPointF(12.5, 12.5), QPointF(24.5, 24.5));
    p.drawLine(QPointF(24.5, 12.5), QPointF(12.5, 24.5));
  } else {
    p.drawPolyline(QPolygonF({QPointF(11, 19), QPointF(16.5, 24.5), QPointF(26, 13.5)}));
  }
  return pm;
}

void OverlayHud::present(bool) {
  if (removed_) return;
  // Showing again calls off a pending hide, so an earlier hideAfter() can't take down the new
  // display.
  if (hideTimer_) {
    Dispatch::cancel(hideTimer_);
    hideTimer_ = 0;
  }
  showing_ = true;
  if (parentWidget()) setGeometry(parentWidget()->rect());
  relayout();
  show();
  raise();
  // A spinner that is already running carries on from its current step. Twelve ticks make one full
  // turn.
  if (mode_ == Mode::Indeterminate && !spinner_.isActive())
    spinner_.start(1.0 / kSpokes, [this] {
      spinnerStep_ = (spinnerStep_ + 1) % kSpokes;
      update();
    });
}

void OverlayHud::hideOverlay(bool) {
  if (hideTimer_) {
    Dispatch::cancel(hideTimer_);
    hideTimer_ = 0;
  }
  spinner_.stop();
  showing_ = false;
  hide();
  // Comes last because it detaches the HUD from its parent and schedules its deletion.
  if (removeOnHide_) removeFromView();
}

void OverlayHud::hideAfter(double seconds, bool animated) {
  if (hideTimer_) Dispatch::cancel(hideTimer_);
  hideTimer_ = Dispatch::after(seconds, this, [this, animated] {
    // Cleared first, since this timer has fired and hideOverlay() would otherwise try to cancel
    // it.
    hideTimer_ = 0;
    hideOverlay(animated);
  });
}

// Runs once per HUD. The filter has to go before setParent(nullptr), after which the parent can no
// longer be reached. deleteLater() keeps the object alive until control returns to the event loop,
// so callers still inside its methods can finish.
void OverlayHud::removeFromView() {
  if (removed_) return;
  removed_ = true;
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  setParent(nullptr);
  deleteLater();
}

void OverlayHud::setCaption(const QString &text) {
  caption_ = text;
  relayout();
}

void OverlayHud::setMode(Mode mode) {
  mode_ = mode;
  if (mode_ != Mode::Indeterminate) spinner_.stop();
  relayout();
}

void OverlayHud::setEdgeMargin(float margin) {
  margin_ = margin;
  relayout();
}

void OverlayHud::setVerticalOffset(float offset) {
  yOffset_ = offset;
  relayout();
}

void OverlayHud::setDimmed(bool dimmed) {
  dimmed_ = dimmed;
  update();
}

void OverlayHud::setIconView(QWidget *view) {
  // Setting the same view again must stop here, or the next line would delete the view about to be
  // kept. A different view replaces the old one, which is deleted at once.
  if (icon_ == view) return;
  delete icon_.data();
  icon_ = view;
  if (icon_) icon_->setParent(this);
  relayout();
}

void OverlayHud::setUserInteractionEnabled(bool enabled) {
  interactive_ = enabled;
  setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

QRectF OverlayHud::captionRect() const {
  if (caption_.isEmpty()) return {};
  const QFontMetricsF fm(captionFont(font()));
  // Two margins are the box's own padding and two keep it off the view's edges. At width 320 and
  // margin 20 the text wraps at 240, giving a box of 280 with 20 free on each side.
  const double maxWidth = qMax(0.0, width() - 4.0 * margin_);
  return fm.boundingRect(QRectF(0, 0, maxWidth, 10000), Qt::AlignCenter | Qt::TextWordWrap, caption_);
}

// Stacks the indicator over the caption, with the gap added when both are present. A 37 by 37
// spinner over a 100 by 20 caption gives 100 by 61.
QSizeF OverlayHud::contentSize() const {
  QSizeF indicator;
  if (mode_ == Mode::Indeterminate) indicator = QSizeF(kSpinnerSide, kSpinnerSide);
  if (mode_ == Mode::CustomView && icon_) indicator = icon_->sizeHint().isValid() ? icon_->sizeHint() : icon_->size();
  const QSizeF text = captionRect().size();
  const double gap = (!indicator.isEmpty() && !text.isEmpty()) ? kGap : 0.0;
  return QSizeF(qMax(indicator.width(), text.width()), indicator.height() + gap + text.height());
}

// Pads the content by the margin and centres it, shifted by the vertical offset. Content of 100 by
// 61 with margin 20 makes a box of 140 by 101; in a 320 by 480 view with offset -50 its top left
// corner is at 90, 139.5.
QRectF OverlayHud::bezelRect() const {
  const QSizeF content = contentSize();
  const QSizeF box(content.width() + 2.0 * margin_, content.height() + 2.0 * margin_);
  const QPointF centre(width() / 2.0, height() / 2.0 + double(yOffset_));
  return QRectF(centre.x() - box.width() / 2.0, centre.y() - box.height() / 2.0, box.width(), box.height());
}

// Places the icon as a real child widget at the top of the padded box; spinner and caption are
// painted instead. The size rule for the icon must match the one in contentSize(), or the icon
// would not fit the box.
void OverlayHud::relayout() {
  if (mode_ == Mode::CustomView && icon_) {
    const QRectF box = bezelRect();
    const QSize s = icon_->sizeHint().isValid() ? icon_->sizeHint() : icon_->size();
    icon_->setGeometry(qRound(box.center().x() - s.width() / 2.0), qRound(box.top() + margin_), s.width(), s.height());
    icon_->show();
  } else if (icon_) {
    icon_->hide();
  }
  update();
}

bool OverlayHud::eventFilter(QObject *watched, QEvent *event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    relayout();
  }
  // The base class does not consume the event, so the parent still handles its own resize.
  return QWidget::eventFilter(watched, event);
}

// Accepting the event stops Qt from passing it on to the covered parent.
void OverlayHud::mousePressEvent(QMouseEvent *event) { event->accept(); }
void OverlayHud::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }

void OverlayHud::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (dimmed_) p.fillRect(rect(), QColor(0, 0, 0, 90));
  const QRectF box = bezelRect();
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0, 0, 0, 204));
  p.drawRoundedRect(box, kRadius, kRadius);

  double y = box.top() + margin_;
  if (mode_ == Mode::Indeterminate) {
    const QPointF c(box.center().x(), y + kSpinnerSide / 2.0);
    for (int i = 0; i < kSpokes; ++i) {
      // Counts how many steps ago the bright spoke passed here. At step 3, spoke 3 has age 0 and
      // is opaque, spoke 2 has age 1 and alpha 11/12, and spoke 4 has age 11 and alpha 1/12.
      const int age = (spinnerStep_ - i + kSpokes) % kSpokes;
      QColor col(Qt::white);
      col.setAlphaF(1.0 - age / double(kSpokes));
      p.setPen(QPen(col, 3.0, Qt::SolidLine, Qt::RoundCap));
      // Spoke 0 points up and the rest follow clockwise, because y grows downwards: spoke 3 points
      // right.
      const double a = 2.0 * M_PI * i / kSpokes;
      p.drawLine(c + QPointF(qSin(a), -qCos(a)) * 9.0, c + QPointF(qSin(a), -qCos(a)) * 16.0);
    }
    y += kSpinnerSide + (caption_.isEmpty() ? 0 : kGap);
  } else if (mode_ == Mode::CustomView && icon_) {
    y += icon_->height() + (caption_.isEmpty() ? 0 : kGap);
  }
  if (!caption_.isEmpty()) {
    const QRectF text = captionRect();
    p.setPen(Qt::white);
    p.setFont(captionFont(font()));
    p.drawText(QRectF(box.left(), y, box.width(), text.height()), Qt::AlignCenter | Qt::TextWordWrap, caption_);
  }
}

}  // namespace ui
