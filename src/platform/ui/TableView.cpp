/*
 * Shows the rows of a data source in a scroll area, holding cells in visible_ only for rows in
 * sight. Row positions live in layout_, which is rebuilt whole from the data source and delegate
 * or edited for single row changes, and its height sets the scroll range. layoutVisible brings
 * this together: it refreshes stale geometry, finds the rows in sight, returns cells that left to
 * cellPool_ and asks for the missing ones. Cells, selection and swipe state are keyed by index
 * path, so inserts and deletes renumber or clear them before the next layout.
 */
#include "TableView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "Dispatch.h"
#include "Screen.h"
#include "TabBar.h"

namespace ui {

namespace {
constexpr double kTitleHeaderHeight = 22;
// Name of the dynamic property that marks a cell as already wired to the table, so that adopt does
// its work once.
const char *const kOwnedByTable = "ui_tableOwned";
}  // namespace

double TableViewDelegate::heightForRowAtIndexPath(TableView *, const IndexPath &) {
  return TableView::kAutomaticDimension;
}
double TableViewDelegate::heightForHeaderInSection(TableView *, int) { return TableView::kAutomaticDimension; }
double TableViewDelegate::heightForFooterInSection(TableView *, int) { return TableView::kAutomaticDimension; }

TableView::TableView(Style style, QWidget *parent) : QAbstractScrollArea(parent), style_(style) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The bar is not drawn, but its value is still the scroll position that the layout code reads.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  verticalScrollBar()->setSingleStep(20);
  viewport()->setAutoFillBackground(true);
  setBackgroundColor(style == Style::Plain ? QColor(Qt::white) : QColor(239, 239, 244));
}

TableView::~TableView() = default;

void TableView::setDataSource(TableViewDataSource *dataSource) {
  dataSource_ = dataSource;
  geometryValid_ = false;
  // The layout waits for a later turn of the main loop, so a delegate set right after the data
  // source is already in place when heights are asked.
  Dispatch::mainAsync(this, [this] { layoutVisible(); });
}

void TableView::setDelegate(TableViewDelegate *delegate) {
  delegate_ = delegate;
  geometryValid_ = false;
  Dispatch::mainAsync(this, [this] { layoutVisible(); });
}

void TableView::setRowHeight(double height) {
  rowHeight_ = height;
  // This only marks the geometry as stale; the new height takes effect at the next layoutVisible.
  geometryValid_ = false;
}

void TableView::setSectionHeaderHeight(double height) {
  sectionHeaderHeight_ = height;
  geometryValid_ = false;
}

void TableView::setSectionFooterHeight(double height) {
  sectionFooterHeight_ = height;
  geometryValid_ = false;
}

bool TableView::replaceEdgeView(QPointer<QWidget> &slot, QWidget *view) {
  // The view already in the slot must not reach the deleteLater below, which would destroy the
  // view just being set.
  if (slot == view) return false;
  // Deletion is deferred because the old view may itself be handling the event that led here.
  if (slot) slot->deleteLater();
  slot = view;
  if (view) {
    // A view given no size has none, as a phone's view made without a frame;
    // Qt gives a widget made without a parent 640 x 480, which put a blank
    // screenful after the last row of every list with an empty footer.
    if (!view->testAttribute(Qt::WA_Resized)) view->resize(view->width(), 0);
    view->setParent(viewport());
    view->show();
  }
  return true;
}

void TableView::setTableHeaderView(QWidget *view) {
  if (!replaceEdgeView(tableHeaderView_, view)) return;
  // The height is read only after replaceEdgeView, which sets it to 0 for a view that was never
  // sized.
  layout_.setTableHeaderHeight(view ? view->height() : 0);
  updateScrollRange();
  layoutVisible();
}

void TableView::setTableFooterView(QWidget *view) {
  if (!replaceEdgeView(tableFooterView_, view)) return;
  layout_.setTableFooterHeight(view ? view->height() : 0);
  updateScrollRange();
  layoutVisible();
}

void TableView::setSeparatorStyle(SeparatorStyle style) {
  separatorStyle_ = style;
  layoutVisible();
}

void TableView::setSeparatorColor(const QColor &color) {
  separatorColor_ = color;
  layoutVisible();
}

void TableView::setSeparatorInset(int left) {
  separatorInset_ = left;
  layoutVisible();
}

void TableView::setBackgroundColor(const QColor &color) {
  background_ = color;
  QPalette p = viewport()->palette();
  p.setColor(QPalette::Window, color);
  viewport()->setPalette(p);
}

// ---- Reuse ----

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier) {
  return cellPool_.takeWaiting(identifier);
}

void TableView::registerCellFactory(const QString &identifier, std::function<TableViewCell *()> factory) {
  cellPool_.registerFactory(identifier, std::move(factory));
}

TableViewCell *TableView::dequeueReusableCellWithIdentifier(const QString &identifier, const IndexPath &) {
  // When the pool has nothing to give, a plain cell with the same identifier is made, so callers
  // of this overload need no null check.
  if (TableViewCell *cell = cellPool_.take(identifier)) return cell;
  return new TableViewCell(TableViewCell::CellStyle::Default, identifier);
}

// Makes cells one per turn of the main loop, so that other events run in between. prepareNextCell
// makes one and calls back here until the visible and waiting cells together reach the count: with
// 3 cells and a count of 5, two turns add one each. A call while a step is queued only changes the
// target.
void TableView::prepareCellsAhead(const QString &identifier, int count) {
  aheadIdentifier_ = identifier;
  aheadCount_ = std::min(count, ReusePool<TableViewCell>::kLimit);
  if (aheadPending_ || cellWidgetCount() >= count) return;
  aheadPending_ = true;
  Dispatch::mainAsync(this, [this] { prepareNextCell(); });
}

void TableView::prepareNextCell() {
  // Cleared first, or the call at the end of this method could not queue the next step.
  aheadPending_ = false;
  if (cellWidgetCount() >= aheadCount_) return;
  TableViewCell *cell = cellPool_.make(aheadIdentifier_);
  if (!cell) return;  // no maker for it
  adopt(cell);
  cell->resize(viewport()->width(), int(rowHeight_));
  // Styled now, not when its row first shows.
  cell->ensurePolished();
  enqueue(cell);
  prepareCellsAhead(aheadIdentifier_, aheadCount_);
}

// The cell stays alive as a hidden child of the viewport. Its highlight is cleared so that it does
// not come back looking pressed for another row. Taking it out of visible_ is left to the caller.
void TableView::enqueue(TableViewCell *cell) {
  cell->hide();
  cell->setHighlighted(false);
  cellPool_.put(cell);
}

void TableView::recycleAllVisible() {
  for (auto &[path, cell] : visible_) enqueue(cell);
  visible_.clear();
}

void TableView::dropSupplementary() {
  for (QMap<int, Supplementary> *map : {&headers_, &footers_}) {
    for (const Supplementary &s : *map) {
      if (!s.view) continue;
      s.view->hide();
      // Views that came with a parent of their own are only hidden; the rest belong to the table
      // and go with the map entry.
      if (s.owned) s.view->deleteLater();
    }
    map->clear();
  }
}

// ---- Geometry ----

double TableView::heightOfRow(const IndexPath &path) {
  const double h = delegate_ ? delegate_->heightForRowAtIndexPath(this, path) : kAutomaticDimension;
  // A negative height or NaN means the table's own row height; zero is a real answer and gives a
  // row without height.
  return (h < 0 || std::isnan(h)) ? rowHeight_ : h;
}

double TableView::heightOfHeader(int section) {
  const double h = delegate_ ? delegate_->heightForHeaderInSection(this, section) : kAutomaticDimension;
  // The delegate's answer wins, zero included, so 0 removes a header even if it has a title. After
  // it comes the table's fixed height, and last a default for sections with a title.
  if (h >= 0) return h;
  if (sectionHeaderHeight_ > 0) return sectionHeaderHeight_;
  return dataSource_ && !dataSource_->titleForHeaderInSection(this, section).isEmpty() ? kTitleHeaderHeight : 0;
}

double TableView::heightOfFooter(int section) {
  const double h = delegate_ ? delegate_->heightForFooterInSection(this, section) : kAutomaticDimension;
  return h >= 0 ? h : sectionFooterHeight_;
}

// Gives one entry per section, with negative answers taken as 0, and an empty list when there is
// no data source.
std::vector<int> TableView::askRowCounts() {
  std::vector<int> counts;
  if (!dataSource_) return counts;
  const int sections = std::max(0, dataSource_->numberOfSectionsInTableView(this));
  counts.reserve(size_t(sections));
  for (int s = 0; s < sections; ++s) counts.push_back(std::max(0, dataSource_->numberOfRowsInSection(this, s)));
  return counts;
}

void TableView::rebuildGeometry() {
  // Set before the data source and delegate are asked. If one of them changes a height from inside
  // such a call the flag is cleared again, and setting it last would lose that.
  geometryValid_ = true;
  dropPending();
  laidOutWidth_ = viewport()->width();
  laidOutGrowth_ = Screen::pointsFor(laidOutWidth_);
  layout_.rebuild(
      tableHeaderView_ ? tableHeaderView_->height() : 0, tableFooterView_ ? tableFooterView_->height() : 0,
      askRowCounts(), [this](int s) { return heightOfHeader(s); }, [this](int s) { return heightOfFooter(s); },
      [this](const IndexPath &p) { return heightOfRow(p); });
  updateScrollRange();
}

void TableView::applyRowChange(const QList<IndexPath> &paths, RowChange change) {
  // While rows wait, the first row in sight stays where it is (moved with the rows).
  const bool waiting = pendingCount_ > 0;
  // The anchor is taken before the layout changes because it names a row by its old number; the
  // next step renumbers it for inserts and deletes.
  Anchor anchor = waiting ? topAnchor() : Anchor{};
  if (change != RowChange::Reload) anchor.path = shifted(anchor.path, paths, change == RowChange::Insert ? +1 : -1);
  if (changeRowsOnly(paths, change)) updateScrollRange();
  else rebuildInPlace();
  if (waiting) keepAnchor(anchor);
}

// Edits the layout for the named rows only, and returns false when the change does not fit what
// the data source now reports. The checks finish before the first edit, so false leaves the layout
// untouched for a full rebuild. The data source must already hold the new rows when this runs.
bool TableView::changeRowsOnly(const QList<IndexPath> &paths, RowChange change) {
  if (!geometryValid_ || !dataSource_) return false;
  const std::vector<int> counts = askRowCounts();
  const int sections = layout_.numberOfSections();
  // A changed number of sections cannot be expressed as row changes.
  if (int(counts.size()) != sections) return false;
  std::vector<std::vector<int>> rows(static_cast<size_t>(sections));
  for (const IndexPath &p : paths) {
    if (p.section < 0 || p.section >= sections || p.row < 0) return false;
    rows[size_t(p.section)].push_back(p.row);
  }
  for (int s = 0; s < sections; ++s) {
    std::vector<int> &r = rows[size_t(s)];
    std::sort(r.begin(), r.end());
    // A path listed twice counts as one row.
    r.erase(std::unique(r.begin(), r.end()), r.end());
    const int before = layout_.numberOfRows(s);
    const int n = int(r.size());
    const int after = change == RowChange::Insert ? before + n : change == RowChange::Delete ? before - n : before;
    // With 5 rows before, inserting rows 1 and 3 requires a count of 7 now; an answer of 6 sends
    // the caller to the rebuild.
    if (counts[size_t(s)] != after) return false;
    // Inserted rows are numbered as they stand afterwards, deleted and reloaded ones as they stood
    // before. With 5 rows, two inserts may go up to row 6, while a delete may go only up to row 4.
    if (!r.empty() && r.back() >= (change == RowChange::Insert ? after : before)) return false;
  }
  const auto rowHeight = [this](const IndexPath &p) { return heightOfRow(p); };
  for (int s = 0; s < sections; ++s) {
    const std::vector<int> &r = rows[size_t(s)];
    if (r.empty()) continue;
    shiftPending(s, r, change);
    if (change == RowChange::Insert) layout_.insertRows(s, r, rowHeight);
    else if (change == RowChange::Delete) layout_.removeRows(s, r);
    else layout_.reloadRows(s, r, rowHeight);
  }
  // Headers and footers may follow the rows (a count in a title): ask them as a rebuild would.
  layout_.refreshEdges(
      tableHeaderView_ ? tableHeaderView_->height() : 0, tableFooterView_ ? tableFooterView_->height() : 0,
      [this](int s) { return heightOfHeader(s); }, [this](int s) { return heightOfFooter(s); });
  return true;
}

int TableView::viewportHeight() const { return viewport()->height(); }

void TableView::updateScrollRange() {
  bottomInset_ = TabBar::heightCovering(this);
  // Content of 1000.2 with 49 under the tab bar in a viewport of 600 gives 1001 + 49 - 600 = 450.
  // Content that fits gives 0, and then nothing scrolls.
  const int max = std::max(0, int(std::ceil(layout_.contentHeight())) + bottomInset_ - viewportHeight());
  verticalScrollBar()->setPageStep(std::max(1, viewportHeight()));
  verticalScrollBar()->setRange(0, max);
}

QRect TableView::rectForRowAtIndexPath(const IndexPath &path) const {
  if (!layout_.contains(path)) return {};
  const double top = layout_.rowTop(path);
  const int y = int(std::floor(top));
  // Both edges are rounded down rather than the height, so neighbours meet without a gap: a row at
  // 10.5 with height 44.5 covers 10 to 55, and the next one starts at 55.
  return QRect(0, y, viewport()->width(), int(std::floor(top + layout_.rowHeight(path))) - y);
}

QRect TableView::rectForHeaderInSection(int section) const {
  if (section < 0 || section >= layout_.numberOfSections()) return {};
  const auto &s = layout_.section(section);
  return QRect(0, int(std::floor(s.top)), viewport()->width(), int(std::round(s.header)));
}

IndexPath TableView::indexPathForRowAtPoint(const QPoint &contentPoint) const {
  // The point is in content coordinates, with the scroll offset already added, and only its y
  // matters.
  return layout_.indexPathAt(contentPoint.y());
}

// ---- Laying out what is on screen ----

TableViewCell *TableView::makeCell(const IndexPath &path) {
  TableViewCell *cell = dataSource_ ? dataSource_->cellForRowAtIndexPath(this, path) : nullptr;
  // A data source that gives nothing gets an empty row rather than a crash.
  if (!cell) cell = new TableViewCell(TableViewCell::CellStyle::Default, QString());
  adopt(cell);
  // Set for unselected rows too, since a reused cell may still carry the state of its former row.
  cell->setSelected(path == selected_);
  return cell;
}

void TableView::adopt(TableViewCell *cell) {
  // Cells come back through here on reuse. Without this check deleteConfirmed would be connected
  // again each time, and one confirmation would commit several deletes. The connection passes the
  // cell rather than a path, because paths change as rows move.
  if (cell->property(kOwnedByTable).toBool()) return;
  cell->setProperty(kOwnedByTable, true);
  cell->setParent(viewport());
  connect(cell, &TableViewCell::deleteConfirmed, this, [this, cell] { commitDelete(cell); });
}

void TableView::place(TableViewCell *cell, const IndexPath &path) {
  const int offset = verticalScrollBar()->value();
  // Turns content coordinates into viewport ones: a row at 500 in a list scrolled to 480 is placed
  // at 20.
  const QRect r = rectForRowAtIndexPath(path).translated(0, -offset);
  cell->setGeometry(r);
  cell->setSeparator(separatorStyle_ == SeparatorStyle::SingleLine, separatorColor_, separatorInset_);
  cell->layoutIfNeeded();
  applyDeleteState(cell, path);
}

void TableView::layoutVisible() {
  // The data source, the delegate and the scroll bar are all used during a pass and can lead back
  // here. A nested pass would change visible_ under the loops below, so it is dropped.
  if (laying_) return;
  laying_ = true;
  if (!geometryValid_) rebuildGeometry();
  else if (laidOutForAnotherSize()) remeasureRows();
  double top = 0, bottom = 0;
  std::vector<IndexPath> needed;
  const auto inSight = [&] {
    top = verticalScrollBar()->value();
    bottom = top + viewportHeight();
    needed.clear();
    // Without height no row is needed, so the pass recycles the cells it holds.
    if (viewportHeight() <= 0) return;
    for (IndexPath p = layout_.firstRowBelow(top); p.isValid() && layout_.rowTop(p) < bottom; p = layout_.next(p))
      needed.push_back(p);
  };
  inSight();
  // Within a screen of the end, the last screen's rows are measured before
  // they come into sight, so that the end does not move under the member;
  // a list scrolled to its end stays at its end.
  if (pendingCount_ > 0 && viewportHeight() > 0 && bottom + viewportHeight() >= layout_.contentHeight()) {
    QScrollBar *bar = verticalScrollBar();
    // Read before the range changes, since the new maximum would make the comparison wrong. A
    // value of 0 does not count as the end, so a list that has not been scrolled stays at its top.
    const bool atEnd = bar->value() > 0 && bar->value() >= bar->maximum();
    measureEnd();
    updateScrollRange();
    if (atEnd) bar->setValue(bar->maximum());
    inSight();
  }
  // Rows still at a scaled height are measured before they show; the rows
  // they then bring into sight too.
  for (int pass = 0; pass < 8 && pendingCount_ > 0 && std::any_of(needed.begin(), needed.end(), [this](const IndexPath &p) { return isPending(p); }); ++pass) {
    // Rows that turn out shorter than assumed let more rows in below, so the set is found again
    // after measuring; the pass limit keeps this from going on without end.
    measureRows(needed);
    updateScrollRange();
    inSight();
  }
  for (auto it = visible_.begin(); it != visible_.end();) {
    // The search relies on needed being in ascending order, which walking the layout from row to
    // row provides.
    if (std::binary_search(needed.begin(), needed.end(), it->first)) {
      ++it;
    } else {
      // Cells that left go to the pool before new ones are asked for, so they can serve the rows
      // now coming in.
      enqueue(it->second);
      it = visible_.erase(it);
    }
  }
  for (const IndexPath &p : needed) {
    auto it = visible_.find(p);
    if (it != visible_.end()) {
      // A row that stays in sight keeps its cell and the data source is not asked again; only its
      // place and separator are updated.
      place(it->second, p);
      continue;
    }
    TableViewCell *cell = makeCell(p);
    // Stored before the delegate hears of it, so that looking up the cell or its path from inside
    // willDisplayCell works.
    visible_[p] = cell;
    place(cell, p);
    if (delegate_) delegate_->willDisplayCell(this, cell, p);
    cell->show();
  }
  layoutSupplementary(top, bottom);
  layoutTableHeaderFooter();
  laying_ = false;
}

void TableView::layoutSupplementary(double top, double bottom) {
  const int offset = int(top);
  const int width = viewport()->width();
  auto update = [&](QMap<int, Supplementary> &map, bool header) {
    for (int s = 0; s < layout_.numberOfSections(); ++s) {
      const auto &sec = layout_.section(s);
      const double height = header ? sec.header : sec.footer;
      double y = header ? sec.top : sec.top + sec.header + sec.rowsHeight();
      // Plain tables keep the header of the section under the top edge pinned there.
      if (header && style_ == Style::Plain && y < top) y = std::min(top, sec.top + sec.height() - height);
      // For a pinned header 22 high in a section of 222 starting at 0: scrolled to 100 it stands
      // at 100, scrolled to 210 it stands at 200, pushed out by the end of its section. Once the
      // section lies wholly above the top edge, this test fails and the header is hidden.
      const bool onScreen = height > 0 && y < bottom && y + height > top;
      auto it = map.find(s);
      if (!onScreen) {
        if (it != map.end() && it->view) it->view->hide();
        continue;
      }
      if (it == map.end() || !it->view) {
        QWidget *view = delegate_ ? (header ? delegate_->viewForHeaderInSection(this, s)
                                            : delegate_->viewForFooterInSection(this, s))
                                  : nullptr;
        // Must be read before setParent below. A view that arrives without a parent becomes the
        // table's to delete.
        bool owned = view && !view->parent();
        if (!view && header && dataSource_) {
          const QString title = dataSource_->titleForHeaderInSection(this, s);
          if (!title.isEmpty()) {
            auto *label = new QLabel(QStringLiteral("  ") + title);
            label->setTextFormat(Qt::PlainText);
            label->setAutoFillBackground(true);
            QPalette p = label->palette();
            p.setColor(QPalette::Window, QColor(247, 247, 247));
            label->setPalette(p);
            view = label;
            owned = true;
          }
        }
        // Nothing is stored for a section without a view, so the delegate is asked again on the
        // next pass.
        if (!view) continue;
        view->setParent(viewport());
        it = map.insert(s, Supplementary{view, owned});
      }
      it->view->setGeometry(0, int(std::floor(y)) - offset, width, int(std::round(height)));
      it->view->show();
      it->view->raise();
    }
  };
  // Both kinds are raised above the cells as they are placed. Headers come second, so a pinned
  // header covers a footer that scrolls beneath it.
  update(footers_, false);
  update(headers_, true);
}

void TableView::layoutTableHeaderFooter() {
  const int offset = verticalScrollBar()->value();
  const int width = viewport()->width();
  if (tableHeaderView_) tableHeaderView_->setGeometry(0, -offset, width, tableHeaderView_->height());
  if (tableFooterView_)
    tableFooterView_->setGeometry(0, int(std::floor(layout_.tableFooterTop())) - offset, width,
                                  tableFooterView_->height());
}

// ---- Data changes ----

void TableView::reloadData() {
  if (laying_) {
    // Asked from inside a data source call: reload once the pass is over.
    geometryValid_ = false;
    Dispatch::mainAsync(this, [this] { reloadData(); });
    return;
  }
  recycleAllVisible();
  dropSupplementary();
  // After a reload an old path may name a different row, so the selection and the swipe state are
  // dropped.
  selected_ = {};
  swipeDelete_ = {};
  rebuildInPlace();
  layoutVisible();
}

void TableView::reloadRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation) {
  for (const IndexPath &p : paths) {
    auto it = visible_.find(p);
    if (it == visible_.end()) continue;
    // Once its cell has left visible_, the row counts as missing and layoutVisible asks the data
    // source for it again. Rows not on screen have no cell and need only the layout change.
    enqueue(it->second);
    visible_.erase(it);
  }
  applyRowChange(paths, RowChange::Reload);
  layoutVisible();
}

void TableView::reloadSections(const QList<int> &sections, RowAnimation) {
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (sections.contains(it->first.section)) {
      enqueue(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  for (int s : sections) {
    for (QMap<int, Supplementary> *map : {&headers_, &footers_}) {
      // Taking the entry out of the map makes the next pass ask again for the section's header and
      // footer, so a changed title shows.
      Supplementary sup = map->take(s);
      if (sup.view && sup.owned) sup.view->deleteLater();
      else if (sup.view) sup.view->hide();
    }
  }
  rebuildInPlace();
  layoutVisible();
}

IndexPath TableView::shifted(const IndexPath &path, const QList<IndexPath> &changes, int direction) const {
  if (!path.isValid()) return path;
  std::vector<int> rows;
  for (const IndexPath &c : changes)
    if (c.section == path.section) rows.push_back(c.row);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (direction > 0) {
    // Inserted rows are new positions: each at or above the row pushes it down.
    int row = path.row;
    // The rows are in ascending order, and each step compares with the row as moved so far: for
    // inserts at 1 and 3, old row 2 moves to 3 and then to 4.
    for (int r : rows)
      if (r <= row) ++row;
    return IndexPath{path.section, row};
  }
  // A deleted row has no new place, which the invalid path tells the caller.
  if (std::binary_search(rows.begin(), rows.end(), path.row)) return {};
  // Counts the deleted rows above this one: with 1 and 3 deleted, row 4 becomes row 2.
  const int above = int(std::lower_bound(rows.begin(), rows.end(), path.row) - rows.begin());
  return IndexPath{path.section, path.row - above};
}

void TableView::insertRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation) {
  VisibleCells<TableViewCell> moved;
  // The cells stay as they are and only their keys move. A second map is filled because a shifted
  // key could overwrite a cell that has not been moved yet.
  for (auto &[path, cell] : visible_) moved[shifted(path, paths, +1)] = cell;
  visible_ = std::move(moved);
  selected_ = shifted(selected_, paths, +1);
  // An insert keeps the swipe state with its row, whereas a delete clears it.
  swipeDelete_ = shifted(swipeDelete_, paths, +1);
  applyRowChange(paths, RowChange::Insert);
  layoutVisible();
}

void TableView::deleteRowsAtIndexPaths(const QList<IndexPath> &paths, RowAnimation) {
  VisibleCells<TableViewCell> kept;
  for (auto &[path, cell] : visible_) {
    const IndexPath to = shifted(path, paths, -1);
    // Cells of surviving rows are kept under their new numbers, so they are not asked for again;
    // those of deleted rows go back to the pool.
    if (to.isValid()) kept[to] = cell;
    else enqueue(cell);
  }
  visible_ = std::move(kept);
  selected_ = shifted(selected_, paths, -1);
  swipeDelete_ = {};
  applyRowChange(paths, RowChange::Delete);
  layoutVisible();
}

// ---- What is on screen ----

TableViewCell *TableView::cellForRowAtIndexPath(const IndexPath &path) const { return visibleCellAt(visible_, path); }

IndexPath TableView::indexPathForCell(const TableViewCell *cell) const { return visiblePathOf(visible_, cell); }

QList<TableViewCell *> TableView::visibleCells() const { return visibleCellList(visible_); }

QList<IndexPath> TableView::indexPathsForVisibleRows() const { return visiblePathList(visible_); }

// Null until the section's header has first come on screen. The view returned may be hidden, since
// headers that scroll out of sight stay in the map.
QWidget *TableView::headerViewForSection(int section) const {
  auto it = headers_.constFind(section);
  return it == headers_.constEnd() ? nullptr : it->view.data();
}

// Counts the cells in sight and those waiting in the pool; prepareCellsAhead measures its target
// against this sum.
int TableView::cellWidgetCount() const {
  int count = int(visible_.size());
  count += cellPool_.waitingCount();
  return count;
}

}  // namespace ui
