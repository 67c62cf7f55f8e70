#pragma once
// A part whose text changes by itself while the member looks at it: a
// running clock, a countdown, a live measure. The page that runs it marks
// it, so what compares a page at two moments (a check of its layout) takes
// its place and font but not its words.
#include <QWidget>

namespace ui {

inline constexpr char kLiveTextProperty[] = "liveText";

inline void markLiveText(QWidget *w) {
  if (w) w->setProperty(kLiveTextProperty, true);
}
inline bool hasLiveText(const QWidget *w) { return w && w->property(kLiveTextProperty).toBool(); }

}  // namespace ui
