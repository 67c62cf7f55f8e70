#pragma once
// Hears taps on a ring button of the circular menu. Not owned.
#include <QString>

class CicleButtonViewDelegate {
 public:
  virtual ~CicleButtonViewDelegate() = default;
  virtual void cicleButtonPressedWithTitle(const QString &title) {}
};
