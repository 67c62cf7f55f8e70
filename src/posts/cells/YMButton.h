#pragma once
// The comment button of a status-post row; it carries the row it sits in.
#include "Button.h"
#include "IndexPath.h"

class YMButton : public ui::Button {
  Q_OBJECT
 public:
  using ui::Button::Button;
  ui::IndexPath appendIndexPath() const { return appendIndexPath_; }
  void setAppendIndexPath(const ui::IndexPath &path) { appendIndexPath_ = path; }

 private:
  ui::IndexPath appendIndexPath_;
};
