/*
 * Turns presses and moves into highlight, scroll and pull calls on the owner's hooks. A touch runs
 * from press() through an optional beginDrag() and follow() calls to release(), or ends early in
 * cancel(). The pull past the top is kept here, apart from the content offset.
 */
#include "ScrollDrag.h"

namespace ui {

void ScrollDrag::press(const QPoint &pos, const IndexPath &path, bool highlight) {
  pressing_ = true;
  dragging_ = false;
  pressPos_ = pos;
  lastPos_ = pos;
  pressed_ = path;
  if (highlight) hooks_.highlight(pressed_, true);
}

void ScrollDrag::beginDrag() {
  dragging_ = true;
  unhighlight();
}

void ScrollDrag::unhighlight() { hooks_.highlight(pressed_, false); }

void ScrollDrag::follow(const QPoint &pos, bool scrollEnabled) {
  if (!dragging_) return;
  const int dy = pos.y() - lastPos_.y();
  // Taken even when scrolling is off, so that travel made meanwhile does not arrive as one jump
  // once it is on again.
  lastPos_ = pos;
  if (!scrollEnabled) return;
  // Pulled past the top, the content stands at 0 and the pull is the drag's.
  const int now = hooks_.offset();
  // With the offset at 0 and a pull of 10, a finger moving up by 4 starts from -10 and wants -6,
  // so the pull shrinks to 6 before the content itself scrolls.
  const int from = pull_ > 0 && now <= 0 ? -int(pull_) : now;
  const int wanted = from - dy;
  const double pull = wanted < 0 ? -wanted : 0;
  hooks_.scrollTo(wanted);
  if (pull != pull_) {
    pull_ = pull;
    hooks_.didScroll();
  }
}

// The pressed path is copied and cleared before any hook runs, so a hook that asks pressed() finds
// it empty. dragging_ stays set until the next press(), which is why the last line can still tell
// a tap from a drag.
IndexPath ScrollDrag::release() {
  pressing_ = false;
  const IndexPath path = pressed_;
  pressed_ = {};
  hooks_.highlight(path, false);
  if (dragging_) hooks_.didEndDragging();
  if (pull_ != 0) {
    pull_ = 0;
    hooks_.didScroll();
  }
  return dragging_ ? IndexPath{} : path;
}

void ScrollDrag::cancel() {
  if (!pressing_) return;
  pressing_ = false;
  unhighlight();
  pressed_ = {};
}

}  // namespace ui
