#pragma once
// Whether a member reads a navigation bar button's words: whole inside its
// frame, or ending in "…" there, and clear of the bar's title. Header only:
// each check answers "" when all is well, else what is wrong.
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <string>

#include "NavigationBar.h"

namespace baritemfit {

// The button shows `whole`, or its start ending in "…", in a frame as wide as
// the words it shows.
inline std::string cut(const QPushButton *button, const QString &whole) {
  const QString shown = button->text();
  const std::string name = "'" + whole.toStdString() + "'";
  if (!button->isVisible()) return name + " is hidden";
  const QChar ellipsis(0x2026);
  if (shown != whole && !(shown.endsWith(ellipsis) && whole.startsWith(shown.chopped(1))))
    return name + " shows as '" + shown.toStdString() + "'";
  const int needs = button->fontMetrics().horizontalAdvance(shown);
  const int has = button->contentsRect().width();
  if (has < needs)
    return name + " needs " + std::to_string(needs) + " px for '" + shown.toStdString() + "', its frame has " +
           std::to_string(has);
  return {};
}

// The button lies clear of the title's words (centred in the title's frame).
inline std::string overTitle(const ui::NavigationBar *bar, const QPushButton *button) {
  for (const QLabel *title : bar->findChildren<QLabel *>()) {
    if (!title->isVisible() || title->text() != bar->titleText() || title->text().isEmpty()) continue;
    const int words = title->fontMetrics().horizontalAdvance(title->text());
    const QRect frame = title->geometry();
    const QRect wordsRect(frame.x() + (frame.width() - words) / 2, frame.y(), words, frame.height());
    if (button->geometry().intersects(wordsRect))
      return "'" + button->text().toStdString() + "' lies over the title '" + title->text().toStdString() + "'";
  }
  return {};
}

}  // namespace baritemfit
