#pragma once
// Small pieces the circle rows share: the system font at a point size, a
// plain-text label, and the round avatar with its thin grey ring.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>

#include "ImageView.h"

namespace CircleCellKit {

QFont font(double size);
// A single-line label of host text (never markup), elided at its width.
QLabel *label(QWidget *parent, double size, const QColor &color = Qt::black);
QColor lightGrey();
QColor green();  // RGB(12,176,50): counts and the pinned mark

// A round picture with a 2-point ring of grey at 40 % opacity.
class RingedAvatar : public ui::ImageView {
  Q_OBJECT
 public:
  explicit RingedAvatar(QWidget *parent = nullptr) : ui::ImageView(parent) {}

 protected:
  void paintEvent(QPaintEvent *event) override;
};

// A button whose picture fills it as a circle (the circle's avatar).
class RoundIconButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit RoundIconButton(QWidget *parent = nullptr) : QAbstractButton(parent) {}

 protected:
  void paintEvent(QPaintEvent *event) override;
};

}  // namespace CircleCellKit
