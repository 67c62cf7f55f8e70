#pragma once
// The letters home ("书信往来"): the entry to letters and pen pals. The flag
// hasNew marks unread letters in the inbox row.
#include "BaseRootViewController.h"

class LettersViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit LettersViewController(QObject *parent = nullptr);

  bool hasNew() const { return hasNew_; }
  void setHasNew(bool hasNew);
  // Pushes the pen-pal page, animated.
  void gogogo();

 private:
  bool hasNew_ = false;
};
