#pragma once
// Checks that a list shows what it scrolls to at the window's size: every
// row that reaches into the table's visible part has a shown cell at the
// row's place, as wide as the table's viewport; the table lies inside its
// window; and scrolled to its end, the last row ends above the bars that
// lie over the list (and above the window's bottom).
// Header only: each check answers "" when all is well, else what is wrong
// (a std::string, so that a failed check prints it).
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QList>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>
#include <string>

#include "TableView.h"

namespace listinsight {

inline QString rowName(const ui::IndexPath &p) { return QStringLiteral("row %1.%2").arg(p.section).arg(p.row); }

// The rows in sight at the table's offset now.
inline std::string rowsPainted(ui::TableView *table) {
  QStringList wrong;
  QWidget *viewport = table->viewport();
  const int top = table->contentOffset().y();
  const int bottom = top + viewport->height();
  for (int s = 0; s < table->numberOfSections(); ++s) {
    for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
      const ui::IndexPath path{s, r};
      const QRect rect = table->rectForRowAtIndexPath(path);
      if (rect.height() <= 0 || rect.bottom() < top || rect.top() >= bottom) continue;
      ui::TableViewCell *cell = table->cellForRowAtIndexPath(path);
      if (!cell || !cell->isVisible())
        wrong << rowName(path) + QStringLiteral(" in sight has no shown cell");
      else if (cell->geometry() != rect.translated(0, -top))
        wrong << rowName(path) + QStringLiteral(" is not at its place");
      else if (cell->width() != viewport->width())
        wrong << rowName(path) + QStringLiteral(" is %1 wide in a list %2 wide").arg(cell->width()).arg(viewport->width());
    }
  }
  return wrong.join(QStringLiteral("; ")).toStdString();
}

// The table's viewport inside its window, as wide as `width` when given.
inline std::string insideWindow(ui::TableView *table, int width = -1) {
  QWidget *viewport = table->viewport();
  QWidget *window = viewport->window();
  const QRect r(viewport->mapTo(window, QPoint(0, 0)), viewport->size());
  QStringList wrong;
  if (r.left() < 0 || r.right() >= window->width() || r.width() <= 0)
    wrong << QStringLiteral("list spans x %1..%2 in a window %3 wide").arg(r.left()).arg(r.right()).arg(window->width());
  if (width >= 0 && r.width() != width)
    wrong << QStringLiteral("list is %1 wide, not %2").arg(r.width()).arg(width);
  if (r.top() >= window->height())
    wrong << QStringLiteral("list starts below the window");
  return wrong.join(QStringLiteral("; ")).toStdString();
}

// Scrolls through the whole list a viewport at a time, checking the rows in
// sight at each stop; ends at the end.
inline std::string scrollThrough(ui::TableView *table) {
  QStringList wrong;
  table->setContentOffset(QPoint(0, 0));
  QCoreApplication::processEvents();
  const int step = std::max(1, table->viewport()->height() - 10);
  for (int guard = 0; guard < 1000; ++guard) {
    const std::string at = rowsPainted(table);
    if (!at.empty()) wrong << QStringLiteral("at %1: ").arg(table->contentOffset().y()) + QString::fromStdString(at);
    const int before = table->contentOffset().y();
    table->setContentOffset(QPoint(0, before + step));
    QCoreApplication::processEvents();
    if (table->contentOffset().y() == before) break;
  }
  return wrong.join(QStringLiteral(" | ")).toStdString();
}

// Scrolled to its end (or where it is, for a list that should stay at its
// end by itself), the last row ends above each shown bar that lies across
// the list, and above the window's bottom.
enum class Scroll { ToEnd, AsItIs };
inline std::string endsAboveBars(ui::TableView *table, const QList<QWidget *> &bars = {}, Scroll scroll = Scroll::ToEnd) {
  if (scroll == Scroll::ToEnd) table->setContentOffset(QPoint(0, table->verticalScrollBar()->maximum()));
  QCoreApplication::processEvents();
  int sections = table->numberOfSections();
  while (sections > 0 && table->numberOfRowsInSection(sections - 1) == 0) --sections;
  if (sections == 0) return {};
  const ui::IndexPath last{sections - 1, table->numberOfRowsInSection(sections - 1) - 1};
  QWidget *viewport = table->viewport();
  QWidget *window = viewport->window();
  const QRect row = table->rectForRowAtIndexPath(last).translated(0, -table->contentOffset().y());
  const int rowBottom = viewport->mapTo(window, QPoint(0, row.bottom())).y();
  QStringList wrong;
  if (row.bottom() < 0) wrong << QStringLiteral("the last row is above the list's top");
  if (row.bottom() >= viewport->height())
    wrong << QStringLiteral("the last row ends at %1, below the list's %2").arg(row.bottom()).arg(viewport->height());
  if (rowBottom >= window->height())
    wrong << QStringLiteral("the last row ends at %1, below the window's %2").arg(rowBottom).arg(window->height());
  for (QWidget *bar : bars) {
    if (!bar || !bar->isVisible()) continue;
    const int barTop = bar->mapTo(window, QPoint(0, 0)).y();
    if (rowBottom >= barTop)
      wrong << QStringLiteral("the last row ends at %1, under a bar from %2").arg(rowBottom).arg(barTop);
  }
  return wrong.join(QStringLiteral("; ")).toStdString();
}

// As the member types Chinese: an input method's commit.
inline void commitText(QWidget *input, const QString &text) {
  QInputMethodEvent commit;
  commit.setCommitString(text);
  QCoreApplication::sendEvent(input, &commit);
}

}  // namespace listinsight
