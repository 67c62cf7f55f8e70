#pragma once
// Whether a member reads a one-line text whole: its frame is as wide as the
// text in the font it is drawn in and as high as a line of it (and lies
// inside the window); or, for a text that may run long, that no character of
// it is cut: its frame holds the font's line and the text's ink, and a text
// cut at the frame's edge ends in "…".
#include <QFontMetrics>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <string>

#include "ElidedLabel.h"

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

// What cuts a character of the label's text, empty when nothing does: a
// frame lower than the font's line or than the ink of the text as the label
// centres it (王 without its top stroke reads 土), or a text cut at the
// frame's edge without "…".
inline std::string cutInsideACharacter(const QLabel *label) {
  if (!label) return "no label";
  const std::string name = "'" + label->text().toStdString() + "'";
  if (!label->isVisible()) return name + " is hidden";
  if (std::string f = lowerThanItsLine(label); !f.empty()) return f;
  const QFontMetrics fm = label->fontMetrics();
  const QRect box = label->contentsRect();
  const auto *elided = qobject_cast<const ui::ElidedLabel *>(label);
  const QString shown = elided ? elided->shownText() : label->text();
  if (shown != label->text() && !shown.endsWith(QChar(0x2026)))
    return name + " shows as '" + shown.toStdString() + "' with no …";
  if (fm.horizontalAdvance(shown) > box.width())
    return name + " needs " + std::to_string(fm.horizontalAdvance(shown)) + " px, its frame has " +
           std::to_string(box.width()) + (elided ? "" : " and it does not end in …");
  // The ink of the text, on a line centred in the frame as the label draws it.
  const int baseline = box.top() + (box.height() - fm.height()) / 2 + fm.ascent();
  const QRect ink = fm.tightBoundingRect(shown).translated(0, baseline);
  if (ink.top() < box.top() || ink.bottom() > box.bottom())
    return name + "'s ink, rows " + std::to_string(ink.top()) + " to " + std::to_string(ink.bottom()) +
           ", reaches past its frame, rows " + std::to_string(box.top()) + " to " + std::to_string(box.bottom());
  return {};
}

}  // namespace textfit
