// A table's rows at a new width or growth: the rows in sight are asked their
// heights at once, the rest a slice at a time when idle, so that a drag of
// the window's corner over a long list costs what a screen of rows costs.
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <utility>

#include "Screen.h"
#include "TableView.h"

namespace ui {

namespace {
// A slice leaves most of a frame to the events that wait.
constexpr size_t kSliceRows = 512;
constexpr qint64 kSliceNs = 4'000'000;
}  // namespace

// The anchor is taken on the rows as drawn (whole pixels), so that what the
// member sees of the row stays the same share of it.
TableView::Anchor TableView::topAnchor() const {
  const int top = verticalScrollBar()->value();
  // The anchor held through the idle slices while nobody scrolled: taking it
  // again from a rounded offset at every slice would let the row creep.
  if (pendingCount_ > 0 && heldAnchor_.path.isValid() && top == heldAt_) return heldAnchor_;
  // A list at its top stays at its top.
  if (top <= 0) return {};
  const IndexPath path = layout_.firstRowBelow(top);
  if (!path.isValid()) return {};
  const QRect r = rectForRowAtIndexPath(path);
  return {path, r.height() > 0 ? double(top - r.top()) / r.height() : 0};
}

void TableView::keepAnchor(const Anchor &anchor) {
  updateScrollRange();
  if (!anchor.path.isValid() || !layout_.contains(anchor.path)) return;
  const QRect r = rectForRowAtIndexPath(anchor.path);
  verticalScrollBar()->setValue(int(std::lround(r.top() + anchor.fraction * r.height())));
  if (pendingCount_ == 0) return releaseAnchor();
  heldAnchor_ = anchor;
  heldAt_ = verticalScrollBar()->value();
}

void TableView::releaseAnchor() {
  heldAnchor_ = {};
  heldAt_ = -1;
}

bool TableView::isPending(const IndexPath &path) const {
  if (pendingCount_ == 0 || path.section < 0 || size_t(path.section) >= pending_.size()) return false;
  const std::vector<char> &rows = pending_[size_t(path.section)];
  return path.row >= 0 && size_t(path.row) < rows.size() && rows[size_t(path.row)];
}

void TableView::dropPending() {
  pending_.clear();
  pendingCount_ = 0;
  measureCursor_ = {};
  releaseAnchor();
}

double TableView::askIfPending(const IndexPath &path, AskedHeights &asked) {
  if (!isPending(path)) return layout_.rowHeight(path);
  pending_[size_t(path.section)][size_t(path.row)] = 0;
  --pendingCount_;
  asked.emplace_back(path, heightOfRow(path));
  return asked.back().second;
}

void TableView::applyAsked(AskedHeights &asked) {
  std::sort(asked.begin(), asked.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
  for (size_t from = 0; from < asked.size();) {
    const int section = asked[from].first.section;
    size_t to = from;
    std::vector<int> rows;
    while (to < asked.size() && asked[to].first.section == section) rows.push_back(asked[to++].first.row);
    const auto begin = asked.begin() + long(from), end = asked.begin() + long(to);
    layout_.reloadRows(section, rows, [begin, end](const IndexPath &p) {
      const auto it = std::lower_bound(begin, end, p, [](const auto &entry, const IndexPath &key) { return entry.first < key; });
      return it != end && it->first == p ? it->second : 0.0;
    });
    from = to;
  }
}

void TableView::measureRows(const std::vector<IndexPath> &paths) {
  AskedHeights asked;
  for (const IndexPath &p : paths) askIfPending(p, asked);
  applyAsked(asked);
}

void TableView::measureAround(const IndexPath &path, double above, double below) {
  AskedHeights asked;
  double sum = 0;
  for (IndexPath p = path; p.isValid() && sum < below; p = layout_.next(p)) sum += askIfPending(p, asked);
  sum = 0;
  for (IndexPath p = path; sum < above;) {
    if (p.row > 0) {
      --p.row;
    } else {
      int s = p.section - 1;
      while (s >= 0 && layout_.numberOfRows(s) == 0) --s;
      if (s < 0) break;
      p = IndexPath{s, layout_.numberOfRows(s) - 1};
    }
    sum += askIfPending(p, asked);
  }
  applyAsked(asked);
}

bool TableView::laidOutForAnotherSize() const {
  const int width = viewport()->width();
  return laidOutWidth_ != width || laidOutGrowth_ != Screen::pointsFor(width);
}

void TableView::remeasureRows() {
  const int oldWidth = laidOutWidth_;
  const double oldGrowth = laidOutGrowth_;
  const Anchor anchor = topAnchor();
  const std::vector<int> counts = askRowCounts();
  qsizetype rows = 0;
  for (int n : counts) rows += n;
  if (rows <= kRowsMeasuredAtOnce || oldWidth <= 0 || !geometryValid_) {
    rebuildGeometry();
    keepAnchor(anchor);
    return;
  }
  laidOutWidth_ = viewport()->width();
  laidOutGrowth_ = Screen::pointsFor(laidOutWidth_);
  // Rows scale with the width; at the same width, with the growth.
  const double scale = laidOutWidth_ != oldWidth ? double(laidOutWidth_) / double(oldWidth)
                       : oldGrowth > 0                ? laidOutGrowth_ / oldGrowth
                                                      : 1.0;
  const TableViewLayout old = layout_;
  pending_.assign(counts.size(), {});
  for (size_t s = 0; s < counts.size(); ++s) pending_[s].assign(size_t(counts[s]), 1);
  pendingCount_ = rows;
  measureCursor_ = {};
  // A row the old geometry lacks (the source has more now) starts at its section's mean.
  const auto estimate = [&old, this](const IndexPath &p) {
    if (old.contains(p)) return old.rowHeight(p);
    const int n = old.numberOfRows(p.section);
    return n > 0 ? old.section(p.section).rowsHeight() / n : rowHeight_;
  };
  layout_.rebuild(
      tableHeaderView_ ? tableHeaderView_->height() : 0, tableFooterView_ ? tableFooterView_->height() : 0, counts,
      [this](int s) { return heightOfHeader(s); }, [this](int s) { return heightOfFooter(s); },
      [&estimate, scale](const IndexPath &p) { return estimate(p) * scale; });
  keepAnchor(anchor);
  const IndexPath from = layout_.contains(anchor.path) ? anchor.path : layout_.firstRowBelow(verticalScrollBar()->value());
  // Half a screen above the rows in sight and half a screen below them.
  if (from.isValid()) measureAround(from, 0.5 * viewportHeight(), 1.5 * viewportHeight());
  keepAnchor(anchor);
  queueMeasureSlice();
}

void TableView::rebuildInPlace() {
  if (geometryValid_ && (pendingCount_ > 0 || laidOutForAnotherSize())) remeasureRows();
  else rebuildGeometry();
}

void TableView::measureEnd() {
  for (int s = layout_.numberOfSections() - 1; s >= 0; --s) {
    if (layout_.numberOfRows(s) == 0) continue;
    // The last row and a screen of rows above it.
    measureAround(IndexPath{s, layout_.numberOfRows(s) - 1}, viewportHeight(), 1);
    return;
  }
}

void TableView::queueMeasureSlice() {
  if (sliceQueued_ || pendingCount_ == 0) return;
  sliceQueued_ = true;
  QTimer::singleShot(0, this, [this] { measureSlice(); });
}

void TableView::measureSlice() {
  sliceQueued_ = false;
  if (pendingCount_ == 0) return;
  const Anchor anchor = topAnchor();
  QElapsedTimer spent;
  spent.start();
  AskedHeights asked;
  const IndexPath first = layout_.firstRowBelow(-1e12);
  IndexPath p = layout_.contains(measureCursor_) ? measureCursor_ : first;
  // Rows measured in sight meanwhile are passed over; none is looked at twice.
  qsizetype rows = 0;
  for (int s = 0; s < layout_.numberOfSections(); ++s) rows += layout_.numberOfRows(s);
  for (qsizetype looked = 0; p.isValid() && looked < rows; ++looked) {
    const bool ask = isPending(p);
    if (ask) askIfPending(p, asked);
    p = layout_.next(p);
    if (!p.isValid()) p = first;
    if (ask && (asked.size() >= kSliceRows || spent.nsecsElapsed() > kSliceNs)) break;
  }
  // Counted rows that were not found: none is left to measure.
  if (asked.empty()) dropPending();
  applyAsked(asked);
  measureCursor_ = p;
  keepAnchor(anchor);
  layoutVisible();
  queueMeasureSlice();
}

void TableView::shiftPending(int section, const std::vector<int> &rows, RowChange change) {
  if (pendingCount_ == 0 || section < 0 || size_t(section) >= pending_.size()) return;
  std::vector<char> &v = pending_[size_t(section)];
  // Rows moved at or above the held anchor: it may name another row now.
  if (change != RowChange::Reload && heldAnchor_.path.isValid() &&
      (section < heldAnchor_.path.section || (section == heldAnchor_.path.section && rows.front() <= heldAnchor_.path.row)))
    releaseAnchor();
  if (change == RowChange::Insert) {
    for (int r : rows) v.insert(v.begin() + std::min<long>(r, long(v.size())), 0);
    return;
  }
  if (change == RowChange::Delete) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      if (size_t(*it) >= v.size()) continue;
      pendingCount_ -= v[size_t(*it)];
      v.erase(v.begin() + *it);
    }
    return;
  }
  for (int r : rows) {
    if (size_t(r) >= v.size() || !v[size_t(r)]) continue;
    v[size_t(r)] = 0;
    --pendingCount_;
  }
}

}  // namespace ui
