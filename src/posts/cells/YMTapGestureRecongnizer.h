#pragma once
// A tap on one of several like views (a row's pictures): `stamp` says which.
#include "TapGestureRecognizer.h"

class YMTapGestureRecongnizer : public ui::TapGestureRecognizer {
  Q_OBJECT
 public:
  using ui::TapGestureRecognizer::TapGestureRecognizer;
  int stamp() const { return stamp_; }
  void setStamp(int stamp) { stamp_ = stamp; }

 private:
  int stamp_ = 0;
};
