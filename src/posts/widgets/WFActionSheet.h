#pragma once
// An action sheet that keeps what it is about: the row (`actionIndex`) and,
// where a row has several items, the item (`index`).
#include "AlertController.h"

class WFActionSheet : public ui::AlertController {
  Q_OBJECT
 public:
  explicit WFActionSheet(const QString &title, QObject *parent = nullptr)
      : ui::AlertController(title, QString(), Style::ActionSheet, parent) {}
  int actionIndex() const { return actionIndex_; }
  void setActionIndex(int index) { actionIndex_ = index; }
  int index() const { return index_; }
  void setIndex(int index) { index_ = index; }

 private:
  int actionIndex_ = -1;
  int index_ = -1;
};
