#pragma once
// Hears taps on the circular menu: the centre button and the ring buttons
// (by title). Not owned.
#include <QString>

class QAbstractButton;

class CircleVobViewDelegate {
 public:
  virtual ~CircleVobViewDelegate() = default;
  virtual void centerButtonPressed(QAbstractButton *button) {}
  virtual void otherButtonPressedWithTitle(const QString &title) {}
};
