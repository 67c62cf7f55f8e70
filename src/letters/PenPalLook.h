#pragma once
// Fonts, colours and labels the pen-pal rows and pages share: the system
// font at a size in points (one point a pixel, as everywhere in the app),
// grey texts, the thin bottom line.
#include <QColor>
#include <QFont>
#include <QAbstractButton>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <QVariant>

#include "ElidedLabel.h"

namespace penpallook {

inline QFont systemFont(double points) {
  QFont f;
  f.setPixelSize(qMax(1, qRound(points)));
  return f;
}

// A text that does not fit its frame ends in "…".
inline QLabel *label(QWidget *parent, double points, const QColor &color) {
  auto *l = new ui::ElidedLabel(parent);
  l->setFont(systemFont(points));
  // A style sheet, not the palette: a row's own style would override a palette colour.
  l->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(color.name()));
  return l;
}

inline QWidget *bottomLine(QWidget *parent) {
  auto *line = new QWidget(parent);
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, QColor(222, 222, 222));
  line->setPalette(p);
  return line;
}

// An avatar button: the member's picture (its icon) clipped to a circle.
class AvatarButton : public QAbstractButton {
 public:
  explicit AvatarButton(QWidget *parent = nullptr) : QAbstractButton(parent) {}

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(QRectF(rect()));
    p.setClipPath(clip);
    const QPixmap pm = icon().pixmap(size());
    if (!pm.isNull()) p.drawPixmap(rect(), pm);
  }
};

inline const QColor kGrey(128, 128, 128);
inline const QColor kLightGrey(170, 170, 170);

}  // namespace penpallook
