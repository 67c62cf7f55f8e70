#pragma once
// Fonts, colours and labels the pen-pal rows and pages share: the system
// font at a size in points (one point a pixel, as everywhere in the app),
// grey texts, the thin bottom line.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>
#include <QVariant>

namespace penpallook {

inline QFont systemFont(double points) {
  QFont f;
  f.setPixelSize(qMax(1, qRound(points)));
  return f;
}

inline QLabel *label(QWidget *parent, double points, const QColor &color) {
  auto *l = new QLabel(parent);
  l->setTextFormat(Qt::PlainText);
  l->setFont(systemFont(points));
  QPalette p = l->palette();
  p.setColor(QPalette::WindowText, color);
  l->setPalette(p);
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

inline const QColor kGrey(128, 128, 128);
inline const QColor kLightGrey(170, 170, 170);

}  // namespace penpallook
