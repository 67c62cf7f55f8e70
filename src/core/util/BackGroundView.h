#pragma once
// The dimming view a reporting page lays under its report table: grey at
// 70 % opacity. It has no action of its own, so while it shows it takes the
// taps meant for the page beneath and nothing happens.
#include <QRect>
#include <QWidget>

class BackGroundView : public QWidget {
  Q_OBJECT
 public:
  explicit BackGroundView(const QRect &frame, QWidget *parent = nullptr);
  static BackGroundView *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mousePressEvent(QMouseEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void mouseDoubleClickEvent(QMouseEvent *event) override;
};
