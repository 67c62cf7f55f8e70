#pragma once
// The touch of a list that scrolls by finger, shared by TableView and
// CollectionView: the press on an item (highlighted while it may still be a
// tap), the drag that moves the content with the finger, how far it pulls
// past the top, and the letting go. The view decides when a move becomes a
// drag and what a tap does; the hooks reach its cells and its delegate.
// A drag moves the content by the finger's travel since its last move, from
// where the content stands: the view may move it meanwhile (rows above the
// top measured at last), and the row under the finger stays under it.
#include <QPoint>
#include <functional>
#include <utility>

#include "IndexPath.h"

namespace ui {

class ScrollDrag {
 public:
  // A finger that travels more than this is no longer a tap.
  static constexpr int kThreshold = 8;

  struct Hooks {
    std::function<void(const IndexPath &, bool)> highlight;  // the pressed item's cell, if on screen
    std::function<void(int)> scrollTo;                       // content offset y
    std::function<int()> offset;                             // the content offset y now
    std::function<void()> didScroll;                         // the pull changed
    std::function<void()> didEndDragging;
  };
  explicit ScrollDrag(Hooks hooks) : hooks_(std::move(hooks)) {}

  // A press at pos (viewport coordinates) on path.
  void press(const QPoint &pos, const IndexPath &path, bool highlight);
  bool pressing() const { return pressing_; }
  bool dragging() const { return dragging_; }
  const IndexPath &pressed() const { return pressed_; }
  // How far the content is pulled down past its top (0 when not).
  double pull() const { return pull_; }
  QPoint travel(const QPoint &pos) const { return pos - pressPos_; }

  // The move became a drag: no longer a tap.
  void beginDrag();
  void unhighlight();
  // While dragging, the content follows the finger.
  void follow(const QPoint &pos, bool scrollEnabled);
  // Lets go of the press under way: the pressed item when the touch was a
  // tap (no drag), else an invalid path.
  IndexPath release();
  // A gesture inside a cell took the touch.
  void cancel();

 private:
  Hooks hooks_;
  QPoint pressPos_;
  // Where the finger was at the last move the content followed.
  QPoint lastPos_;
  IndexPath pressed_;
  bool pressing_ = false;
  bool dragging_ = false;
  double pull_ = 0;
};

}  // namespace ui
