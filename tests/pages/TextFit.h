#pragma once
// Whether a member reads a one-line text whole: its frame is as wide as the
// text in the font it is drawn in and as high as a line of it (and lies
// inside the window).
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <string>

namespace textfit {

// What cuts the label's text in its frame, empty when nothing does.
inline std::string clipped(const QLabel *label) {
  if (!label) return "no label";
  const std::string text = label->text().toStdString();
  if (!label->isVisible()) return "'" + text + "' is hidden";
  const int needs = label->fontMetrics().horizontalAdvance(label->text());
  const int has = label->contentsRect().width();
  if (has < needs)
    return "'" + text + "' needs " + std::to_string(needs) + " px in its " +
           std::to_string(label->font().pixelSize()) + " px font, its frame has " + std::to_string(has);
  return {};
}

// The same, and the frame lies inside the window (a label not in a list).
inline std::string clippedOrOutside(const QLabel *label) {
  if (std::string f = clipped(label); !f.empty()) return f;
  const QWidget *window = label->window();
  const QRect inWindow(label->mapTo(window, QPoint(0, 0)), label->size());
  if (!window->rect().contains(inWindow)) return "'" + label->text().toStdString() + "' reaches outside the window";
  return {};
}

// What makes the label's frame lower than a line of its font (which cuts
// the top or foot of its characters), empty when nothing does.
inline std::string lowerThanItsLine(const QLabel *label) {
  if (!label) return "no label";
  const int line = label->fontMetrics().height();
  const int has = label->contentsRect().height();
  if (has < line)
    return "'" + label->text().toStdString() + "' has " + std::to_string(has) + " px for a line of " +
           std::to_string(line) + " px of its " + std::to_string(label->font().pixelSize()) + " px font";
  return {};
}

}  // namespace textfit
