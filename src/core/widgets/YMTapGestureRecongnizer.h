#pragma once
// The picture tap of the post rows and the letter reader: a tap recogniser
// that carries the index of the tapped item in `stamp`, and a list beside
// it, so one action serves every picture of a row or a letter.
#include <QVariantList>
#include <functional>

#include "TapGestureRecognizer.h"

class YMTapGestureRecongnizer : public ui::TapGestureRecognizer {
  Q_OBJECT
 public:
  using Action = std::function<void(YMTapGestureRecongnizer *)>;

  // Watches view; removed with it.
  YMTapGestureRecongnizer(QWidget *view, Action action);

  int stamp() const { return stamp_; }
  void setStamp(int stamp) { stamp_ = stamp; }
  QVariantList appendArray() const { return appendArray_; }
  void setAppendArray(const QVariantList &items) { appendArray_ = items; }

 private:
  int stamp_ = 0;
  QVariantList appendArray_;
};
