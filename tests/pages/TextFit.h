#pragma once
// Whether a member reads a one-line text whole: its frame is as wide as the
// text in the font it is drawn in (and lies inside the window); or, for a
// text that may run long, that no character of it is cut: its frame holds
// the font's line, the label draws every row of ink the text has, and a text
// cut at the frame's edge ends in "…".
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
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

// The rows of an image (on white) that hold ink.
inline int inkRows(const QImage &image) {
  int rows = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 235) {
        ++rows;
        break;
      }
  return rows;
}

// What cuts a character of the label's text, empty when nothing does: a
// frame lower than the font's line, fewer rows of ink drawn than the text as
// shown has (王 without its top stroke reads 土), or a text cut at the
// frame's edge without "…".
inline std::string cutInsideACharacter(const QLabel *label) {
  if (!label) return "no label";
  const QString text = label->text();
  const std::string name = "'" + text.toStdString() + "'";
  if (!label->isVisible()) return name + " is hidden";
  const QFontMetrics fm = label->fontMetrics();
  const QRect box = label->contentsRect();
  if (box.height() < fm.height())
    return name + " in a frame " + std::to_string(box.height()) + " high, its " +
           std::to_string(label->font().pixelSize()) + " px font's line is " + std::to_string(fm.height());
  const auto *elided = qobject_cast<const ui::ElidedLabel *>(label);
  const QString shown = elided ? elided->shownText() : text;
  if (shown != text && !shown.endsWith(QChar(0x2026))) return name + " shows as '" + shown.toStdString() + "' with no …";
  if (fm.horizontalAdvance(shown) > box.width())
    return name + " needs " + std::to_string(fm.horizontalAdvance(shown)) + " px, its frame has " +
           std::to_string(box.width()) + (elided ? "" : " (and it does not end in …)");
  // Drawn as the label draws it, against the same text drawn with room.
  QImage drawn(label->size(), QImage::Format_RGB32);
  drawn.fill(Qt::white);
  const_cast<QLabel *>(label)->render(&drawn);
  QImage whole(fm.horizontalAdvance(shown) + 4, fm.height() * 3, QImage::Format_RGB32);
  whole.fill(Qt::white);
  {
    QPainter p(&whole);
    p.setFont(label->font());
    p.setPen(label->palette().color(label->foregroundRole()));
    p.drawText(2, fm.height() + fm.ascent(), shown);
  }
  if (const int has = inkRows(drawn), needs = inkRows(whole); has < needs)
    return name + " draws " + std::to_string(has) + " rows of ink of the " + std::to_string(needs) + " its text has";
  return {};
}

}  // namespace textfit
