#pragma once
// The one-button alerts on screen, read and closed the way a test checks
// them. Header only: the test executables that use it link the UI layer.
#include <QStringList>

#include "AlertView.h"

namespace ShownAlerts {

// The messages of the alerts showing, oldest first.
inline QStringList messages() {
  QStringList out;
  for (ui::AlertView *a : ui::AlertView::visibleAlerts()) out << a->message();
  return out;
}

// The messages of the alerts waiting their turn behind those showing, in
// the order they came.
inline QStringList waiting() {
  QStringList out;
  for (ui::AlertView *a : ui::AlertView::waitingAlerts()) out << a->message();
  return out;
}

// Closes every alert showing, and those waiting their turn, without tapping
// a button.
inline void dismissAll() {
  for (ui::AlertView *a : ui::AlertView::waitingAlerts()) a->dismissWithClickedButtonIndex(0, false);
  for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
}

// Taps the first button of every alert showing, as the member closes them.
inline void tapFirstButtons() {
  for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->tapButton(a->buttonTitleAtIndex(0));
}

}  // namespace ShownAlerts
