/*
 * Fills its area with translucent grey and accepts presses, releases and double clicks, which Qt
 * would otherwise pass to the parent widget.
 */
#include "BackGroundView.h"

#include <QMouseEvent>
#include <QPainter>

BackGroundView::BackGroundView(const QRect &frame, QWidget *parent) : QWidget(parent) { setGeometry(frame); }

BackGroundView *BackGroundView::initWithFrame(const QRect &frame, QWidget *parent) {
  return new BackGroundView(frame, parent);
}

void BackGroundView::paintEvent(QPaintEvent *) {
  QPainter p(this);
  // 0.7 * 255 is 178.5; adding 0.5 makes int() give 179 instead of 178.
  p.fillRect(rect(), QColor(100, 100, 100, int(0.7 * 255 + 0.5)));
}

// Swallowed here so that the page beneath never sees them.
void BackGroundView::mousePressEvent(QMouseEvent *event) { event->accept(); }
void BackGroundView::mouseReleaseEvent(QMouseEvent *event) { event->accept(); }
void BackGroundView::mouseDoubleClickEvent(QMouseEvent *event) { event->accept(); }
