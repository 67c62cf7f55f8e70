/*
 * Lays out equally wide titled segments, paints them and turns mouse and wheel input into
 * selection or sideways scrolling. Painting and hit testing both derive from segmentWidth and
 * offset_, so they agree on where a segment lies. Whatever changes the titles, insets or strip
 * width passes offset_ through setScrollOffset again to keep it in range. A press is judged a tap
 * or a drag on the way to its release, and only a tap selects.
 */
#include "TabStrip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
// A press that moves further than this is a drag, not a tap.
constexpr int kTabStripDragSlop = 8;
}  // namespace

TabStrip::TabStrip(const QStringList &titles, QWidget *parent) : QWidget(parent), titles_(titles) {
  if (!titles_.isEmpty()) selected_ = 0;
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void TabStrip::setSectionTitles(const QStringList &titles) {
  titles_ = titles;
  // An old index of 4 becomes 2 when three titles remain, and -1 becomes 0, so a filled strip gets
  // a selection here without valueChanged being emitted.
  if (titles_.isEmpty()) selected_ = -1;
  else selected_ = std::clamp(selected_, 0, int(titles_.size()) - 1);
  setScrollOffset(offset_);
  update();
}

void TabStrip::setSegmentEdgeInsets(int left, int right) {
  insetLeft_ = std::max(0, left);
  insetRight_ = std::max(0, right);
  setScrollOffset(offset_);
  update();
}

void TabStrip::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  if (!enabled) offset_ = 0;
  update();
}

void TabStrip::setTitleColor(const QColor &color) {
  titleColor_ = color;
  update();
}

void TabStrip::setSelectedTitleColor(const QColor &color) {
  selectedTitleColor_ = color;
  update();
}

void TabStrip::setSelectionIndicatorColor(const QColor &color) {
  indicatorColor_ = color;
  update();
}

void TabStrip::setSelectedSegmentIndex(int index) {
  // -1 passes and clears the selection; other indexes outside the titles leave everything as it
  // was.
  if (index < -1 || index >= titles_.size()) return;
  selected_ = index;
  scrollSelectedIntoView();
  update();
}

double TabStrip::segmentWidth() const {
  if (titles_.isEmpty()) return 0;
  const QFontMetricsF fm(font());
  double widest = 0;
  for (const QString &t : titles_) widest = std::max(widest, fm.horizontalAdvance(t) + insetLeft_ + insetRight_);
  // Titles that fit share the whole width.
  return std::max(widest, double(width()) / titles_.size());
}

QRectF TabStrip::segmentRect(int index) const {
  if (index < 0 || index >= titles_.size()) return {};
  const double w = segmentWidth();
  return QRectF(index * w - offset_, 0, w, height());
}

QRectF TabStrip::selectionIndicatorRect() const {
  const QRectF seg = segmentRect(selected_);
  if (seg.isNull()) return {};
  return QRectF(seg.left(), height() - kIndicatorHeight, seg.width(), kIndicatorHeight);
}

int TabStrip::segmentAt(const QPoint &point) const {
  const double w = segmentWidth();
  if (w <= 0 || point.y() < 0 || point.y() >= height()) return -1;
  // Rounding down keeps a point left of the first segment negative, so it yields -1; truncation
  // would turn -0.2 into segment 0.
  const int index = int(std::floor((point.x() + offset_) / w));
  return index >= 0 && index < titles_.size() ? index : -1;
}

double TabStrip::maxScrollOffset() const {
  return std::max(0.0, segmentWidth() * titles_.size() - width());
}

void TabStrip::setScrollOffset(double offset) {
  const double clamped = scrollEnabled_ ? std::clamp(offset, 0.0, maxScrollOffset()) : 0.0;
  if (clamped == offset_) return;
  offset_ = clamped;
  update();
}

void TabStrip::scrollSelectedIntoView() {
  if (!scrollEnabled_ || selected_ < 0) return;
  const QRectF seg = segmentRect(selected_);
  // Moves only as far as needed: in a width of 300 with segments of 120, selecting the third at
  // offset 0 puts its right edge at 360, so the offset becomes 60.
  if (seg.left() < 0) setScrollOffset(offset_ + seg.left());
  else if (seg.right() > width()) setScrollOffset(offset_ + seg.right() - width());
}

void TabStrip::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::TextAntialiasing);
  for (int i = 0; i < titles_.size(); ++i) {
    const QRectF seg = segmentRect(i);
    if (seg.right() < 0 || seg.left() > width()) continue;
    const QRectF text = seg.adjusted(insetLeft_, 0, -insetRight_, -kIndicatorHeight);
    p.setPen(i == selected_ ? selectedTitleColor_ : titleColor_);
    p.drawText(text, Qt::AlignCenter | Qt::TextSingleLine, titles_.at(i));
  }
  const QRectF stripe = selectionIndicatorRect();
  if (!stripe.isNull()) p.fillRect(stripe, indicatorColor_);
}

void TabStrip::mousePressEvent(QMouseEvent *event) {
  pressing_ = true;
  dragged_ = false;
  pressAt_ = event->position().toPoint();
  pressOffset_ = offset_;
}

void TabStrip::mouseMoveEvent(QMouseEvent *event) {
  if (!pressing_) return;
  const int dx = event->position().toPoint().x() - pressAt_.x();
  // Stays set until the next press, so coming back to the starting point doesn't make a tap. It is
  // set with scrolling off too.
  if (std::abs(dx) > kTabStripDragSlop) dragged_ = true;
  // Measured from the offset at the press, not the last move, so clamping at an end adds up no
  // error.
  if (dragged_ && scrollEnabled_) setScrollOffset(pressOffset_ - dx);
}

void TabStrip::mouseReleaseEvent(QMouseEvent *event) {
  if (!pressing_) return;
  pressing_ = false;
  if (dragged_) return;
  const int index = segmentAt(event->position().toPoint());
  if (index < 0 || index == selected_) return;
  // The selection is updated before the signal and the action, so both see the new index on the
  // strip.
  setSelectedSegmentIndex(index);
  emit valueChanged(index);
  if (action_) action_(this);
}

void TabStrip::wheelEvent(QWheelEvent *event) {
  if (!scrollEnabled_ || maxScrollOffset() <= 0) return QWidget::wheelEvent(event);
  const QPoint delta = event->angleDelta();
  // A wheel delta of 120 moves the strip by 30 points; the horizontal delta wins when there is
  // one.
  setScrollOffset(offset_ - (delta.x() != 0 ? delta.x() : delta.y()) / 4.0);
  event->accept();
}

void TabStrip::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  setScrollOffset(offset_);
}
