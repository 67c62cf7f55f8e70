/*
 * Builds the fonts and labels that circle rows share and paints their round pictures, one by
 * stroking a ring over the finished picture, the other by clipping an icon to an ellipse.
 */
#include "CircleCellKit.h"

#include <QPainter>
#include <QPainterPath>

#include "ElidedLabel.h"

namespace CircleCellKit {

QFont font(double size) {
  QFont f;
  // Qt refuses a pixel size of zero or less, so a size of 0.4, which rounds to 0, becomes 1.
  f.setPixelSize(qMax(1, qRound(size)));
  return f;
}

QLabel *label(QWidget *parent, double size, const QColor &color) {
  auto *l = new ui::ElidedLabel(parent);
  l->setFont(font(size));
  // A style sheet, not the palette: the pages' styled containers reset it.
  l->setStyleSheet(QStringLiteral("color: rgba(%1,%2,%3,%4); background: transparent;")
                       .arg(color.red())
                       .arg(color.green())
                       .arg(color.blue())
                       .arg(color.alpha()));
  return l;
}

QColor lightGrey() { return QColor(170, 170, 170); }
QColor green() { return QColor(12, 176, 50); }

void RingedAvatar::paintEvent(QPaintEvent *event) {
  ui::ImageView::paintEvent(event);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor ring(Qt::gray);
  ring.setAlphaF(0.4);
  p.setPen(QPen(ring, 2));
  p.setBrush(Qt::NoBrush);
  // Half of the 2-wide pen falls outside its path; the inset of 1 keeps the whole stroke inside
  // the widget, so a 50-wide avatar gets a 48-wide ellipse.
  p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

void RoundIconButton::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  QPainterPath clip;
  clip.addEllipse(QRectF(rect()));
  p.setClipPath(clip);
  const QPixmap pm = icon().pixmap(size());
  if (!pm.isNull()) p.drawPixmap(rect(), pm);
}

}  // namespace CircleCellKit
