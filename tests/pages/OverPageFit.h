#pragma once
// What a member reaches of a view placed over a page in the keyboard's place
// (a picker, the emoji keys): the whole view on the window's bottom edge,
// across its width, and a wheel's row turned by a tap where it shows.
#include <QPoint>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <string>

#include "PickerView.h"

namespace overpagefit {

inline std::string rectName(const QRect &r) {
  return std::to_string(r.width()) + "x" + std::to_string(r.height()) + " at " + std::to_string(r.x()) + "," +
         std::to_string(r.y());
}

// What is wrong with where the view stands, empty when nothing.
inline std::string onBottomEdge(const QWidget *view, const QWidget *window) {
  if (!view || !view->isVisible()) return "it is not shown";
  const QRect r(view->mapTo(window, QPoint(0, 0)), view->size());
  const std::string where = rectName(r) + " in a " + rectName(window->rect()) + " window";
  if (!window->rect().contains(r)) return "it reaches outside the window: " + where;
  if (r.bottom() != window->rect().bottom() || r.width() != window->width())
    return "it does not stand on the window's bottom edge across its width: " + where;
  return {};
}

// Taps the wheel's first column one row below its band, where the window
// shows it, as a member turns it; empty when the wheel turned.
inline std::string turnOneRowDown(ui::PickerView *picker, QWidget *window) {
  if (!picker || !picker->isVisible()) return "the wheel is not shown";
  const int before = picker->selectedRowInComponent(0);
  if (before < 0 || before + 1 >= picker->numberOfRowsInComponent(0)) return "the wheel has no row below its band";
  const QPoint inPicker(picker->rectForComponent(0).center().x(),
                        picker->selectionBand().center().y() + picker->rowHeight());
  const QPoint inWindow = picker->mapTo(window, inPicker);
  if (!window->rect().contains(inWindow)) return "the row below the band lies outside the window";
  QWidget *hit = window->childAt(inWindow);
  if (hit != picker && !picker->isAncestorOf(hit)) return "something else lies over the row below the band";
  QTest::mouseClick(picker, Qt::LeftButton, {}, inPicker);
  if (picker->selectedRowInComponent(0) != before + 1) return "the tap did not turn the wheel";
  return {};
}

}  // namespace overpagefit
