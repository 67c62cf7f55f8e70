#pragma once
// The on/off switch of a settings row: a rounded track, green when on, and a
// white knob at the end it stands for. Checkable; toggled() as any button.
#include <QAbstractButton>

namespace ui {

class Switch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit Switch(QWidget *parent = nullptr);
  QSize sizeHint() const override { return {51, 31}; }

 protected:
  void paintEvent(QPaintEvent *) override;
};

}  // namespace ui
