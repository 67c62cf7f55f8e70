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

// Closes every alert showing without tapping its button.
inline void dismissAll() {
  for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
}

// Taps the first button of every alert showing, as the member closes them.
inline void tapFirstButtons() {
  for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->tapButton(a->buttonTitleAtIndex(0));
}

}  // namespace ShownAlerts
