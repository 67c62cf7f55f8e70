/*
 * Paints the switch from the button's checked and enabled state; clicking and toggling come from
 * QAbstractButton.
 */
#include "Switch.h"

#include <QPainter>
#include <QPainterPath>

namespace ui {

Switch::Switch(QWidget *parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  resize(sizeHint());
}

void Switch::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const qreal radius = track.height() / 2;
  const bool on = isChecked();
  p.setPen(on ? Qt::NoPen : QPen(QColor(0xe5, 0xe5, 0xea), 1.5));
  p.setBrush(on ? QColor(0x4c, 0xd9, 0x64) : QColor(Qt::white));
  if (!isEnabled()) p.setOpacity(0.5);
  p.drawRoundedRect(track, radius, radius);
  const qreal knob = track.height() - 2;
  // At 51 by 31 the knob is 27 across, and its left edge lies at 2 when off and at 22 when on.
  const QRectF knobRect(on ? track.right() - knob - 1 : track.left() + 1, track.top() + 1, knob, knob);
  p.setPen(QPen(QColor(0, 0, 0, 40), 0.8));
  p.setBrush(Qt::white);
  p.drawEllipse(knobRect);
}

}  // namespace ui
