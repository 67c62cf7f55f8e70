#pragma once
// Checks that a page follows its window: every control a member can use lies
// inside the part of the window the page shows (below its navigation bar,
// above its tab bar) or inside a part that scrolls to it; what was hidden
// when the page loaded stays hidden; every row of a list fits the list's
// width and holds its parts inside it; and back at the size it loaded at,
// every part is where, and as large and in the font, it was then (a part
// whose text runs by itself, ui::markLiveText, by its place and font only).
// Header only: each check answers "" when all is well, else what is wrong.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>
#include <string>

#include "CollectionView.h"
#include "CollectionViewCell.h"
#include "ElidedLabel.h"
#include "GeoMapView.h"
#include "LiveText.h"
#include "NavigationBar.h"
#include "NavigationController.h"
#include "TabBar.h"
#include "TabBarController.h"
#include "TableView.h"
#include "TableViewCell.h"
#include "TapGestureRecognizer.h"
#include "ViewController.h"

namespace pagefit {

// How a widget is named in a finding: its text or object name, and its class.
inline QString nameOf(const QWidget *w) {
  QString text;
  if (auto *b = qobject_cast<const QAbstractButton *>(w)) text = b->text();
  else if (auto *l = qobject_cast<const QLabel *>(w)) text = l->text();
  else if (auto *e = qobject_cast<const QLineEdit *>(w)) text = e->text().isEmpty() ? e->placeholderText() : e->text();
  if (text.isEmpty()) text = w->objectName();
  if (text.size() > 16) text = text.left(16) + QStringLiteral("…");
  return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(w->metaObject()->className()), text);
}

inline QString rectText(const QRect &r) {
  return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// A part a member taps or types into. Scroll bars belong to their area.
inline bool isControl(const QWidget *w) {
  if (qobject_cast<const QScrollBar *>(w)) return false;
  if (qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w) ||
      qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
      qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QComboBox *>(w) ||
      qobject_cast<const QAbstractSpinBox *>(w))
    return true;
  return w->findChild<ui::TapGestureRecognizer *>(QString(), Qt::FindDirectChildrenOnly) != nullptr;
}

// The scroll area whose viewport `w` is, if any.
inline const QAbstractScrollArea *areaOfViewport(const QWidget *w) {
  auto *area = w ? qobject_cast<const QAbstractScrollArea *>(w->parentWidget()) : nullptr;
  return area && area->viewport() == w ? area : nullptr;
}

// Inside a list's rows, which the row checks cover and which are reused.
inline bool insideListRows(const QWidget *w, const QWidget *top) {
  for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget()) {
    if (auto *area = areaOfViewport(p);
        area && (qobject_cast<const ui::TableView *>(area) || qobject_cast<const ui::CollectionView *>(area)))
      return true;
  }
  return false;
}

// The part of the window that the page shows: below the navigation bar that
// holds it, above the tab bar that holds it (each when shown), in window points.
inline QRect shownArea(ui::ViewController *page) {
  QWidget *window = page->view()->window();
  QRect area(QPoint(0, 0), window->size());
  auto barRect = [window](const QWidget *bar) { return QRect(bar->mapTo(window, QPoint(0, 0)), bar->size()); };
  if (ui::NavigationController *nav = page->navigationController()) {
    if (const QWidget *bar = nav->navigationBar(); bar && bar->isVisible()) {
      const QRect r = barRect(bar);
      if (r.top() <= area.top()) area.setTop(std::max(area.top(), r.bottom() + 1));
    }
  }
  if (ui::TabBarController *tabs = page->tabBarController()) {
    if (const QWidget *bar = tabs->tabBar(); bar && bar->isVisible()) {
      const QRect r = barRect(bar);
      if (r.bottom() >= area.bottom()) area.setBottom(std::min(area.bottom(), r.top() - 1));
    }
  }
  return area;
}

// "" when the member can reach `w`: every part around it shows it whole, or
// scrolls to it, and what shows it lies in `area` (window points).
inline QString reachable(const QWidget *w, const QRect &area) {
  QRect r(QPoint(0, 0), w->size());
  const QWidget *cur = w;
  // Seen through a part that scrolls. A scrolling part that takes taps
  // itself (a pager of pages under a bar that hides) is reached wherever
  // some of it shows, as what it scrolls is.
  bool scrolled = qobject_cast<const QAbstractScrollArea *>(w) != nullptr;
  while (!cur->isWindow()) {
    const QWidget *parent = cur->parentWidget();
    if (!parent) return {};
    const QRect inParent = r.translated(cur->pos());
    if (const QAbstractScrollArea *sa = areaOfViewport(parent)) {
      const int hmax = sa->horizontalScrollBar()->maximum(), vmax = sa->verticalScrollBar()->maximum();
      auto *scroll = qobject_cast<const QScrollArea *>(sa);
      if (scroll && scroll->widget() == cur) {
        // The content of a scroll area: the part must lie in it, and the area
        // must scroll over all of it.
        if (!QRect(QPoint(0, 0), cur->size()).contains(r))
          return QStringLiteral("%1 %2 sticks out of the scrolled content %3")
              .arg(nameOf(w), rectText(r), rectText(QRect(QPoint(0, 0), cur->size())));
        if (cur->height() > parent->height() + vmax + 1)
          return QStringLiteral("%1 at y %2: content %3 high scrolls only %4 in a view %5 high")
              .arg(nameOf(w))
              .arg(r.y())
              .arg(cur->height())
              .arg(vmax)
              .arg(parent->height());
        if (cur->width() > parent->width() + hmax + 1)
          return QStringLiteral("%1: content %2 wide scrolls only %3 in a view %4 wide")
              .arg(nameOf(w))
              .arg(cur->width())
              .arg(hmax)
              .arg(parent->width());
      } else {
        // A row or item of a list: across, it must lie in the list unless the
        // list scrolls sideways; down, the list scrolls to it.
        if (hmax == 0 && (inParent.left() < 0 || inParent.right() >= parent->width()))
          return QStringLiteral("%1 %2 sticks out of a list %3 wide")
              .arg(nameOf(w), rectText(inParent))
              .arg(parent->width());
        if (vmax == 0 && (inParent.top() < 0 || inParent.bottom() >= parent->height()))
          return QStringLiteral("%1 %2 lies outside a list %3 high that does not scroll")
              .arg(nameOf(w), rectText(inParent))
              .arg(parent->height());
      }
      scrolled = true;
      cur = parent;
      r = QRect(QPoint(0, 0), parent->size());
      continue;
    }
    // A part that shows less than four fifths of itself across or down is cut
    // (a backdrop reaching a little past its parent's edge is not).
    const QRect shown = inParent.intersected(QRect(QPoint(0, 0), parent->size()));
    if (shown.width() * 5 < inParent.width() * 4 || shown.height() * 5 < inParent.height() * 4)
      return QStringLiteral("%1 %2 is cut by %3 %4")
          .arg(nameOf(w), rectText(inParent), nameOf(parent), rectText(QRect(QPoint(0, 0), parent->size())));
    r = shown;
    cur = parent;
  }
  if (!scrolled) {
    if (!area.contains(r))
      return QStringLiteral("%1 at %2 lies outside the shown part %3").arg(nameOf(w), rectText(r), rectText(area));
    return {};
  }
  // Seen through a scrolling part: that part must show some of itself in the
  // shown area, and lie across inside it.
  const QRect seen = r.intersected(area);
  if (seen.height() <= 0 || r.left() < area.left() || r.right() > area.right())
    return QStringLiteral("%1 is in a scrolling part at %2 outside the shown part %3")
        .arg(nameOf(w), rectText(r), rectText(area));
  return {};
}

// Every control shown on the page, each lying where the member reaches it.
inline std::string controlsReachable(ui::ViewController *page) {
  QWidget *root = page->view();
  const QRect area = shownArea(page);
  QStringList wrong;
  const auto all = root->findChildren<QWidget *>();
  for (QWidget *w : all) {
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || !isControl(w)) continue;
    bool inControl = false;  // the inner parts of a control belong to it
    for (QWidget *p = w->parentWidget(); p && p != root; p = p->parentWidget())
      if (isControl(p)) inControl = true;
    if (inControl) continue;
    if (const QString why = reachable(w, area); !why.isEmpty()) wrong << why;
  }
  return wrong.join(QStringLiteral("; ")).toStdString();
}

// Inside a map, which shows each of its markers while it is in sight: a
// larger map rightly shows markers that a smaller one hid.
inline bool insideMap(const QWidget *w, const QWidget *top) {
  for (const QWidget *p = w->parentWidget(); p && p != top; p = p->parentWidget())
    if (qobject_cast<const GeoMapView *>(p)) return true;
  return false;
}

// What was hidden when the page loaded (outside its lists' rows, which are
// reused, and its maps' markers): it must stay hidden.
struct Hidden {
  QList<QPointer<QWidget>> widgets;
};
inline Hidden hiddenParts(ui::ViewController *page) {
  Hidden h;
  QWidget *root = page->view();
  for (QWidget *w : root->findChildren<QWidget *>()) {
    if (w->isWindow() || insideListRows(w, root) || insideMap(w, root) || !w->isHidden()) continue;
    h.widgets << w;
  }
  return h;
}
inline std::string stillHidden(const Hidden &h) {
  QStringList wrong;
  for (const QPointer<QWidget> &w : h.widgets)
    if (w && w->isVisible()) wrong << nameOf(w) + QStringLiteral(" was hidden at load and shows");
  return wrong.join(QStringLiteral("; ")).toStdString();
}

// Every shown row of every shown list is as wide as the list and holds each
// of its shown parts inside itself.
inline QString rowHolds(const QWidget *cell, const QString &row) {
  QStringList wrong;
  for (const QWidget *w : cell->findChildren<QWidget *>()) {
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
    const QRect r(w->mapTo(cell, QPoint(0, 0)), w->size());
    if (!cell->rect().contains(r))
      wrong << QStringLiteral("%1: %2 %3 sticks out of the row %4")
                   .arg(row, nameOf(w), rectText(r), rectText(cell->rect()));
  }
  return wrong.join(QStringLiteral("; "));
}
inline std::string rowsFit(ui::ViewController *page) {
  QStringList wrong;
  QWidget *root = page->view();
  for (ui::TableView *t : root->findChildren<ui::TableView *>()) {
    if (!t->isVisible()) continue;
    const int width = t->viewport()->width();
    for (ui::TableViewCell *c : t->visibleCells()) {
      if (!c->isVisible()) continue;
      const ui::IndexPath p = t->indexPathForCell(c);
      const QString row = QStringLiteral("%1 row %2.%3").arg(t->objectName()).arg(p.section).arg(p.row);
      if (c->width() != width) wrong << QStringLiteral("%1 is %2 wide in a list %3 wide").arg(row).arg(c->width()).arg(width);
      if (const QString why = rowHolds(c, row); !why.isEmpty()) wrong << why;
    }
  }
  for (ui::CollectionView *v : root->findChildren<ui::CollectionView *>()) {
    if (!v->isVisible()) continue;
    const int width = v->viewport()->width();
    for (ui::CollectionViewCell *c : v->visibleCells()) {
      if (!c->isVisible()) continue;
      const ui::IndexPath p = v->indexPathForCell(c);
      const QString item = QStringLiteral("%1 item %2.%3").arg(v->objectName()).arg(p.section).arg(p.row);
      const QRect r = c->geometry();
      if (r.left() < 0 || r.right() >= width)
        wrong << QStringLiteral("%1 at %2 sticks out of a grid %3 wide").arg(item, rectText(r)).arg(width);
      if (const QString why = rowHolds(c, item); !why.isEmpty()) wrong << why;
    }
  }
  return wrong.join(QStringLiteral("; ")).toStdString();
}

// Every shown eliding label whose text its frame holds, in the font it is
// drawn in (as far as its holder shows the frame), shows the text whole: a
// frame measured for its words must not end them in "…".
inline std::string elidedThoughItFits(ui::ViewController *page) {
  QList<QWidget *> tops{page->view()};
  if (ui::NavigationController *nav = page->navigationController(); nav && nav->topViewController() == page)
    if (QWidget *bar = nav->navigationBar(); bar && bar->isVisible()) tops << bar;
  QStringList wrong;
  for (QWidget *top : tops)
    for (const ui::ElidedLabel *l : top->findChildren<ui::ElidedLabel *>()) {
      if (!l->isVisible() || l->wordWrap() || l->text().isEmpty()) continue;
      const QString shown = l->shownText();
      if (shown == l->text()) continue;
      int has = l->contentsRect().width();
      if (const QWidget *holder = l->parentWidget())
        has = std::min(has, holder->width() - l->x() - l->contentsRect().left());
      const int needs = l->fontMetrics().horizontalAdvance(l->text());
      if (needs <= has)
        wrong << QStringLiteral("%1 %2 shows \"%3\" though its words need %4 px of the %5 its frame has (%6 px font)")
                     .arg(nameOf(l), rectText(l->geometry()), shown)
                     .arg(needs)
                     .arg(has)
                     .arg(l->font().pixelSize());
    }
  return wrong.join(QStringLiteral("; ")).toStdString();
}

// Where each part of the page is, how large and in what font: outside the
// lists, each part by itself; inside them, the parts of each shown row in
// order. The contents a scroll area moves keep only their size. A part is
// known by the widget it is for as long as that widget lives: a widget made
// since may have the address of one deleted meanwhile.
struct Layout {
  struct Part {
    QPointer<QWidget> widget;
    QPointer<QWidget> holder;  // its parent
    QString text;
  };
  QHash<const QWidget *, Part> parts;
  QHash<QString, QStringList> rows;
};
// A part is named by its words unless they run by themselves.
inline QString partName(const QWidget *w) {
  if (!ui::hasLiveText(w)) return nameOf(w);
  return QStringLiteral("%1 \"%2\" (live)").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName());
}
inline QString partText(const QWidget *w, bool withPos) {
  const QFont f = w->font();
  return QStringLiteral("%1 %2 font %3/%4")
      .arg(partName(w), withPos ? rectText(w->geometry()) : QStringLiteral("%1x%2").arg(w->width()).arg(w->height()))
      .arg(f.pointSizeF())
      .arg(f.pixelSize());
}
inline QStringList rowParts(const QWidget *cell) {
  QStringList out;
  out << partText(cell, false);
  for (const QWidget *w : cell->findChildren<QWidget *>())
    if (w->isVisible()) out << partText(w, true);
  return out;
}
inline Layout layoutOf(ui::ViewController *page) {
  Layout l;
  QWidget *root = page->view();
  for (QWidget *w : root->findChildren<QWidget *>()) {
    if (!w->isVisible() || insideListRows(w, root)) continue;
    const QAbstractScrollArea *moved = areaOfViewport(w->parentWidget());
    l.parts.insert(w, Layout::Part{w, w->parentWidget(), partText(w, !moved)});
  }
  for (ui::TableView *t : root->findChildren<ui::TableView *>()) {
    if (!t->isVisible()) continue;
    for (ui::TableViewCell *c : t->visibleCells()) {
      const ui::IndexPath p = t->indexPathForCell(c);
      l.rows.insert(QStringLiteral("%1 %2.%3").arg(t->objectName()).arg(p.section).arg(p.row), rowParts(c));
    }
  }
  for (ui::CollectionView *v : root->findChildren<ui::CollectionView *>()) {
    if (!v->isVisible()) continue;
    for (ui::CollectionViewCell *c : v->visibleCells()) {
      const ui::IndexPath p = v->indexPathForCell(c);
      l.rows.insert(QStringLiteral("%1 item %2.%3").arg(v->objectName()).arg(p.section).arg(p.row), rowParts(c));
    }
  }
  return l;
}
// What differs between two lists of parts, taken as sets; "" when nothing.
inline QString setDifference(QStringList was, QStringList is) {
  was.sort();
  is.sort();
  if (was == is) return {};
  QStringList gone, came;
  for (const QString &p : was)
    if (!is.contains(p)) gone << p;
  for (const QString &p : is)
    if (!was.contains(p)) came << p;
  return QStringLiteral("%1 became %2").arg(gone.join(QStringLiteral(", ")), came.join(QStringLiteral(", ")));
}
// What differs between a layout and the one taken at the same size before:
// only parts and rows present in both count. Parts a page made anew (its
// old ones deleted) are compared, as a set, with those their holder had.
inline std::string sameLayout(const Layout &before, const Layout &after) {
  QStringList wrong;
  QHash<const QWidget *, QStringList> rebuiltWas, rebuiltIs;
  for (auto it = before.parts.begin(); it != before.parts.end(); ++it) {
    if (!it->widget) {
      if (it->holder) rebuiltWas[it->holder.data()] << it->text;
      continue;
    }
    auto now = after.parts.find(it.key());
    if (now != after.parts.end() && now->text != it->text) wrong << QStringLiteral("%1 became %2").arg(it->text, now->text);
  }
  for (auto it = after.parts.begin(); it != after.parts.end(); ++it) {
    auto was = before.parts.find(it.key());
    const bool same = was != before.parts.end() && was->widget;
    if (!same && it->holder && rebuiltWas.contains(it->holder.data())) rebuiltIs[it->holder.data()] << it->text;
  }
  for (auto it = rebuiltIs.begin(); it != rebuiltIs.end(); ++it)
    if (const QString d = setDifference(rebuiltWas.value(it.key()), *it); !d.isEmpty())
      wrong << QStringLiteral("parts made anew in %1: %2").arg(nameOf(it.key()), d);
  for (auto it = before.rows.begin(); it != before.rows.end(); ++it) {
    auto now = after.rows.find(it.key());
    if (now == after.rows.end()) continue;
    // A reused row may have made its parts in another order: compare them as sets.
    if (const QString d = setDifference(*it, *now); !d.isEmpty())
      wrong << QStringLiteral("row %1: %2").arg(it.key(), d);
  }
  return wrong.join(QStringLiteral("; ")).toStdString();
}

// The page shows something besides its bars: a text, a picture, a control,
// a list (an empty one too: a member may have none), or a part drawn its own
// way (a web page, a map, a post's text). A page measured before what it
// shows has landed often shows nothing yet.
inline bool showsContent(const QWidget *w) {
  if (auto *l = qobject_cast<const QLabel *>(w)) {
    const QPixmap p = l->pixmap();
    return !l->text().trimmed().isEmpty() || !p.isNull();
  }
  if (isControl(w)) return true;
  if (qobject_cast<const ui::TableView *>(w) || qobject_cast<const ui::CollectionView *>(w)) return true;
  if (qobject_cast<const QScrollBar *>(w) || qobject_cast<const QAbstractScrollArea *>(w)) return false;
  // A widget of a class of its own draws something; plain containers do not.
  const QMetaObject *m = w->metaObject();
  return m != &QWidget::staticMetaObject && m != &QFrame::staticMetaObject && m != &QStackedWidget::staticMetaObject;
}
inline std::string showsSomething(ui::ViewController *page) {
  QWidget *root = page->view();
  const QRect area = shownArea(page);
  for (QWidget *w : root->findChildren<QWidget *>()) {
    if (!w->isVisible() || w->width() <= 0 || w->height() <= 0 || !showsContent(w)) continue;
    const QRect r(w->mapTo(root->window(), QPoint(0, 0)), w->size());
    if (r.intersects(area)) return {};
  }
  return "shows nothing besides its bars";
}

}  // namespace pagefit
