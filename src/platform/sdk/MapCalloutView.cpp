/*
 * Works in one of two modes fixed by the constructor: a wrapped widget fills the callout and
 * paints itself, or the callout draws its own bubble from two strings. The bubble is measured once
 * at construction, and painting relies on the same fonts and paddings to fit the text back in. In
 * both modes a press is accepted so that the release comes here too, which is what raises the tap.
 */
#include "MapCalloutView.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
QFont titleFont() {
  QFont f;
  f.setPixelSize(15);
  return f;
}
QFont subtitleFont() {
  QFont f;
  f.setPixelSize(12);
  return f;
}
constexpr int kPad = 10;
constexpr int kMaxWidth = 260;
}  // namespace

MapCalloutView::MapCalloutView(QWidget *content, QWidget *parent) : QWidget(parent), content_(content) {
  // Setting a parent hides a widget, hence the show(). Null content leaves the size untouched.
  if (content_) {
    content_->setParent(this);
    content_->move(0, 0);
    content_->show();
    resize(content_->size());
  }
}

MapCalloutView::MapCalloutView(const QString &title, const QString &subtitle, QWidget *parent)
    : QWidget(parent), bubble_(true), title_(title), subtitle_(subtitle) {
  const QFontMetrics tm(titleFont()), sm(subtitleFont());
  int w = tm.horizontalAdvance(title_);
  int h = tm.height();
  if (!subtitle_.isEmpty()) {
    w = std::max(w, sm.horizontalAdvance(subtitle_));
    h += 2 + sm.height();
  }
  // A 100 pixel text gives 124 wide; 20 gives 44, raised to 60; 400 gives 424, cut to 260 and
  // elided when painted.
  resize(std::clamp(w + 2 * kPad + 4, 60, kMaxWidth), h + 2 * 8 + kArrowHeight);
}

void MapCalloutView::paintEvent(QPaintEvent *) {
  if (!bubble_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box(0.5, 0.5, width() - 1.0, height() - kArrowHeight - 1.0);
  QPainterPath path;
  path.addRoundedRect(box, 8, 8);
  QPainterPath arrow;
  const double cx = width() / 2.0;
  // The base starts a pixel inside the box, so the union has one outline with no line between box
  // and arrow.
  arrow.moveTo(cx - kArrowHeight, box.bottom() - 1);
  arrow.lineTo(cx, height() - 0.5);
  arrow.lineTo(cx + kArrowHeight, box.bottom() - 1);
  arrow.closeSubpath();
  path = path.united(arrow);
  p.setPen(QPen(QColor(0, 0, 0, 60), 1));
  p.setBrush(Qt::white);
  p.drawPath(path);

  const QRect inner = box.toRect().adjusted(kPad, 8, -kPad, -8);
  p.setPen(QColor(34, 34, 34));
  p.setFont(titleFont());
  const QFontMetrics tm(titleFont());
  p.drawText(QRect(inner.left(), inner.top(), inner.width(), tm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
             tm.elidedText(title_, Qt::ElideRight, inner.width()));
  if (!subtitle_.isEmpty()) {
    const QFontMetrics sm(subtitleFont());
    p.setPen(QColor(120, 120, 120));
    p.setFont(subtitleFont());
    p.drawText(QRect(inner.left(), inner.top() + tm.height() + 2, inner.width(), sm.height()),
               Qt::AlignHCenter | Qt::AlignVCenter, sm.elidedText(subtitle_, Qt::ElideRight, inner.width()));
  }
}

// Touches on the bubble stay with it and never reach the map below.
void MapCalloutView::mousePressEvent(QMouseEvent *event) { event->accept(); }

void MapCalloutView::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
  // A release that slid off the callout is no tap.
  if (rect().contains(event->position().toPoint())) emit tapped();
}
