#pragma once
// Checks that a page opened at a size lays out as the same page opened at
// another size and resized to it. Two copies of a page share no widget, so a
// part is known by its kind, its font and its words (a part whose text runs
// by itself, by its kind and font alone), and its frame in its holder must
// agree within a pixel. The contents a scroll area moves, and the markers a map
// places from its own centre, keep only their size. The navigation bar that
// holds the page counts as the page's: a title view is the page's part.
// Header only: the check answers "" when all is well, else what differs.
#include <QHash>
#include <QList>
#include <QMap>
#include <QRect>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <string>

#include "NavigationBar.h"
#include "NavigationController.h"
#include "PageFit.h"
#include "ViewController.h"

namespace pagefit {

// Each part's frame, by where it is ("" outside the lists, else its row),
// its kind and font, and its words.
struct Copy {
  QMap<QString, QMap<QString, QList<QRect>>> frames;  // place and kind -> words -> frames
};

inline Copy copyOf(ui::ViewController *page) {
  Copy c;
  auto add = [&c](const QString &where, const QWidget *w, bool withPos) {
    QRect r = w->geometry();
    if (!withPos) r.moveTo(0, 0);
    const QFont f = w->font();
    const QString kind = QStringLiteral("%1%2 font %3/%4")
                             .arg(where.isEmpty() ? QString() : where + QStringLiteral(": "),
                                  QString::fromLatin1(w->metaObject()->className()))
                             .arg(f.pointSizeF())
                             .arg(f.pixelSize());
    c.frames[kind][partName(w)] << r;
  };
  QWidget *root = page->view();
  QList<QPair<QString, QWidget *>> tops{{QString(), root}};
  if (ui::NavigationController *nav = page->navigationController(); nav && nav->topViewController() == page)
    if (QWidget *bar = nav->navigationBar(); bar && bar->isVisible()) tops.append({QStringLiteral("bar"), bar});
  for (const auto &[where, top] : tops)
    for (QWidget *w : top->findChildren<QWidget *>()) {
      if (!w->isVisible() || insideListRows(w, top)) continue;
      add(where, w, !areaOfViewport(w->parentWidget()) && !insideMap(w, top));
    }
  auto addRow = [&add](const QString &where, const QWidget *cell) {
    add(where, cell, false);
    for (const QWidget *w : cell->findChildren<QWidget *>())
      if (w->isVisible()) add(where, w, true);
  };
  for (ui::TableView *t : root->findChildren<ui::TableView *>()) {
    if (!t->isVisible()) continue;
    for (ui::TableViewCell *cell : t->visibleCells()) {
      const ui::IndexPath p = t->indexPathForCell(cell);
      addRow(QStringLiteral("row %1 %2.%3").arg(t->objectName()).arg(p.section).arg(p.row), cell);
    }
  }
  for (ui::CollectionView *v : root->findChildren<ui::CollectionView *>()) {
    if (!v->isVisible()) continue;
    for (ui::CollectionViewCell *cell : v->visibleCells()) {
      const ui::IndexPath p = v->indexPathForCell(cell);
      addRow(QStringLiteral("item %1 %2.%3").arg(v->objectName()).arg(p.section).arg(p.row), cell);
    }
  }
  return c;
}

inline bool withinAPixel(const QRect &a, const QRect &b) {
  return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 && std::abs(a.width() - b.width()) <= 1 &&
         std::abs(a.height() - b.height()) <= 1;
}

// Takes out of `a` and `b` each pair of frames within a pixel of each other.
inline void matchFrames(QList<QPair<QString, QRect>> &a, QList<QPair<QString, QRect>> &b) {
  for (qsizetype i = 0; i < a.size();) {
    qsizetype j = 0;
    while (j < b.size() && !withinAPixel(a.at(i).second, b.at(j).second)) ++j;
    if (j == b.size()) {
      ++i;
      continue;
    }
    a.removeAt(i);
    b.removeAt(j);
  }
}

// What differs between the copy opened at a size and the one resized to it.
// Parts are paired by their words first; a part left whose words alone
// differ, in the same frame, shows other data (a count of views) in the
// same layout.
inline std::string sameAsOpened(const Copy &opened, const Copy &resized) {
  QStringList kinds = opened.frames.keys();
  for (const QString &k : resized.frames.keys())
    if (!opened.frames.contains(k)) kinds << k;
  QStringList wrong;
  for (const QString &kind : kinds) {
    const QMap<QString, QList<QRect>> was = opened.frames.value(kind), is = resized.frames.value(kind);
    QList<QPair<QString, QRect>> wasLeft, isLeft;
    QStringList names = was.keys();
    for (const QString &n : is.keys())
      if (!was.contains(n)) names << n;
    for (const QString &name : names) {
      QList<QPair<QString, QRect>> a, b;
      for (const QRect &r : was.value(name)) a.append({name, r});
      for (const QRect &r : is.value(name)) b.append({name, r});
      matchFrames(a, b);
      wasLeft += a;
      isLeft += b;
    }
    matchFrames(wasLeft, isLeft);
    if (wasLeft.isEmpty() && isLeft.isEmpty()) continue;
    auto parts = [](const QList<QPair<QString, QRect>> &ps) {
      QStringList out;
      for (const auto &[name, r] : ps) out << name + QStringLiteral(" ") + rectText(r);
      return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
    };
    wrong << QStringLiteral("%1: %2 opened, %3 resized").arg(kind, parts(wasLeft), parts(isLeft));
  }
  return wrong.join(QStringLiteral("; ")).toStdString();
}

}  // namespace pagefit
