/*
 * Turns row, header and footer heights into content positions and answers which row or section
 * lies at a given y. Heights arrive through callbacks or arguments, are rounded to the grid, and
 * fillRows stores a section's rows either as one shared height or as a list of tops. Row tops are
 * relative to their section, so a change inside one section leaves the others' row data alone, and
 * restack then moves the section tops from there down. The lookups binary-search these tops, so
 * they rely on restack having run after a change.
 */
#include "TableViewLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Heights are kept on a 1/64 px grid: sums of them are exact, so a row's top
// is the same whatever order its neighbours' heights came in (a row measured
// again, a width measured in slices), and one drawn at a whole pixel stays
// there.
double onGrid(double h) { return h > 0 ? std::round(h * 64) / 64 : 0.0; }
}  // namespace

// Returns -1 only for a section without rows; otherwise y before or past the rows gives the first
// or last one.
int TableViewLayout::Section::rowAt(double y) const {
  if (rows <= 0) return -1;
  if (y <= 0) return 0;
  int row;
  if (offsets.empty()) {
    // With a height of 44, y = 100 gives int(2.27) = row 2. Rows of zero height would divide by
    // zero, so the last row stands for them.
    row = uniform > 0 ? int(y / uniform) : rows - 1;
  } else {
    // The last row top that is <= y.
    auto it = std::upper_bound(offsets.begin(), offsets.begin() + rows, y);
    // The search leaves out the final entry, the total height. With tops {0, 44, 88} and a total
    // of 148, y = 88 finds nothing greater, so the row is 3 - 1 = 2.
    row = int(it - offsets.begin()) - 1;
  }
  return std::clamp(row, 0, rows - 1);
}

void TableViewLayout::fillRows(Section &s, int rows, const std::function<double(int)> &heightOf) {
  // Giving the old tops back keeps a section that has become uniform from holding memory for them.
  s.offsets.clear();
  s.offsets.shrink_to_fit();
  s.uniform = 0;
  s.rows = std::max(0, rows);
  if (s.rows <= 0) return;
  double sum = 0;
  for (int row = 0; row < s.rows; ++row) {
    // A height of 44.3 becomes 2835/64 = 44.296875, and a negative one becomes 0. Since grid
    // values add up exactly, the == and != tests on heights here are reliable.
    const double h = onGrid(heightOf(row));
    if (row == 0) s.uniform = h;
    if (s.offsets.empty() && h != s.uniform) {
      // Heights vary from here on: keep the tops of every row.
      s.offsets.reserve(size_t(s.rows) + 1);
      // Writes the tops of the rows so far, this one included; its bottom follows below. Heights
      // 44, 44, 60 give {0, 44, 88} at row 2, then 148.
      for (int r = 0; r <= row; ++r) s.offsets.push_back(r * s.uniform);
    }
    sum += h;
    if (!s.offsets.empty()) s.offsets.push_back(sum);
  }
}

namespace {
// A section with the frame of `s` and no rows yet.
TableViewLayout::Section edgesOf(const TableViewLayout::Section &s) {
  TableViewLayout::Section out;
  out.top = s.top;
  out.header = s.header;
  out.footer = s.footer;
  return out;
}
}  // namespace

void TableViewLayout::fillSection(Section &s, int section, const RowHeight &rowHeight) {
  fillRows(s, s.rows, [&](int row) { return rowHeight(IndexPath{section, row}); });
}

void TableViewLayout::insertRows(int section, const std::vector<int> &rows, const RowHeight &rowHeight) {
  if (section < 0 || section >= numberOfSections() || rows.empty()) return;
  Section &s = sections_[size_t(section)];
  std::vector<double> fresh;
  fresh.reserve(rows.size());
  // The new heights are asked before the section changes, so the callback still meets the old
  // geometry.
  for (int row : rows) fresh.push_back(onGrid(rowHeight(IndexPath{section, row})));
  // An empty section has no height of its own, so the first inserted row sets it.
  const double uniform = s.rows > 0 ? s.uniform : fresh.front();
  if (s.offsets.empty() && std::all_of(fresh.begin(), fresh.end(), [&](double h) { return h == uniform; })) {
    // Still one height: only the count changes.
    s.uniform = uniform;
    s.rows += int(rows.size());
  } else {
    // The old rows move aside because fillRows clears the section it fills while the callback
    // still reads them.
    const Section old = std::move(s);
    s = edgesOf(old);
    size_t next = 0;
    int from = 0;
    // fillRows asks in row order, so two cursors merge the lists. Inserting a row of 30 at
    // position 1 into {44, 60} gives 44, 30, 60.
    fillRows(s, old.rows + int(rows.size()), [&](int row) {
      if (next < rows.size() && rows[next] == row) return fresh[next++];
      return old.rowHeight(from++);
    });
  }
  restack(section);
}

void TableViewLayout::removeRows(int section, const std::vector<int> &rows) {
  if (section < 0 || section >= numberOfSections() || rows.empty()) return;
  Section &s = sections_[size_t(section)];
  if (s.offsets.empty()) {
    s.rows = std::max(0, s.rows - int(rows.size()));
    if (s.rows == 0) s.uniform = 0;
  } else {
    const Section old = std::move(s);
    s = edgesOf(old);
    size_t next = 0;
    int from = 0;
    // Here `from` walks the old rows and steps over removed ones. Removing rows 1 and 2 of four
    // makes new row 0 the old row 0 and new row 1 the old row 3.
    fillRows(s, old.rows - int(rows.size()), [&](int) {
      while (next < rows.size() && rows[next] == from) ++next, ++from;
      return old.rowHeight(from++);
    });
  }
  restack(section);
}

void TableViewLayout::reloadRows(int section, const std::vector<int> &rows, const RowHeight &rowHeight) {
  if (section < 0 || section >= numberOfSections() || rows.empty()) return;
  Section &s = sections_[size_t(section)];
  std::vector<double> fresh;
  fresh.reserve(rows.size());
  for (int row : rows) fresh.push_back(onGrid(rowHeight(IndexPath{section, row})));
  size_t same = 0;
  // Compares with the stored heights, so a reload that changes none of them skips both the refill
  // and the restack.
  for (size_t i = 0; i < rows.size(); ++i) same += fresh[i] == s.rowHeight(rows[i]);
  if (same == rows.size()) return;  // nothing moved
  const Section old = std::move(s);
  s = edgesOf(old);
  size_t next = 0;
  fillRows(s, old.rows, [&](int row) {
    if (next < rows.size() && rows[next] == row) return fresh[next++];
    return old.rowHeight(row);
  });
  restack(section);
}

void TableViewLayout::refreshEdges(double tableHeaderHeight, double tableFooterHeight,
                                   const SectionHeight &headerHeight, const SectionHeight &footerHeight) {
  tableHeader_ = onGrid(tableHeaderHeight);
  tableFooter_ = onGrid(tableFooterHeight);
  for (size_t i = 0; i < sections_.size(); ++i) {
    sections_[i].header = onGrid(headerHeight(int(i)));
    sections_[i].footer = onGrid(footerHeight(int(i)));
  }
  restack(0);
}

// Trusts the tops above `from` and recomputes the rest, each section starting where the previous
// one ends. `from` may be 0 even without sections.
void TableViewLayout::restack(int from) {
  double y = from == 0 ? tableHeader_ : sections_[size_t(from - 1)].top + sections_[size_t(from - 1)].height();
  for (size_t i = size_t(from); i < sections_.size(); ++i) {
    sections_[i].top = y;
    y += sections_[i].height();
  }
}

void TableViewLayout::rebuild(double tableHeaderHeight, double tableFooterHeight, const std::vector<int> &rowCounts,
                              const SectionHeight &headerHeight, const SectionHeight &footerHeight,
                              const RowHeight &rowHeight) {
  tableHeader_ = onGrid(tableHeaderHeight);
  tableFooter_ = onGrid(tableFooterHeight);
  sections_.assign(rowCounts.size(), Section{});
  for (size_t i = 0; i < rowCounts.size(); ++i) {
    Section &s = sections_[i];
    s.rows = std::max(0, rowCounts[i]);
    s.header = onGrid(headerHeight(int(i)));
    s.footer = onGrid(footerHeight(int(i)));
    fillSection(s, int(i), rowHeight);
  }
  // Tops come last because each depends on the full height of the sections before it.
  restack(0);
}

void TableViewLayout::rebuildSection(int section, int rows, double header, double footer, const RowHeight &rowHeight) {
  if (section < 0 || section >= numberOfSections()) return;
  Section &s = sections_[size_t(section)];
  s.rows = std::max(0, rows);
  s.header = onGrid(header);
  s.footer = onGrid(footer);
  fillSection(s, section, rowHeight);
  restack(section);
}

void TableViewLayout::setTableHeaderHeight(double height) {
  tableHeader_ = onGrid(height);
  if (!sections_.empty()) restack(0);
}

// Nothing lies below the table footer, so no section has to move.
void TableViewLayout::setTableFooterHeight(double height) { tableFooter_ = onGrid(height); }

int TableViewLayout::numberOfRows(int section) const {
  return section >= 0 && section < numberOfSections() ? sections_[size_t(section)].rows : 0;
}

double TableViewLayout::tableFooterTop() const {
  if (sections_.empty()) return tableHeader_;
  const Section &last = sections_.back();
  return last.top + last.height();
}

bool TableViewLayout::contains(const IndexPath &path) const {
  return path.section >= 0 && path.section < numberOfSections() && path.row >= 0 &&
         path.row < sections_[size_t(path.section)].rows;
}

double TableViewLayout::rowTop(const IndexPath &path) const {
  if (!contains(path)) return 0;
  const Section &s = sections_[size_t(path.section)];
  return s.rowsTop() + s.rowTop(path.row);
}

double TableViewLayout::rowHeight(const IndexPath &path) const {
  return contains(path) ? sections_[size_t(path.section)].rowHeight(path.row) : 0;
}

// Gives -1 over the table header and from the table footer down. Sections sharing a top resolve to
// the last: with tops 0, 100, 100, y = 100 gives section 2, passing over the zero-height section
// 1.
int TableViewLayout::sectionAt(double y) const {
  if (sections_.empty() || y < sections_.front().top || y >= tableFooterTop()) return -1;
  auto it = std::upper_bound(sections_.begin(), sections_.end(), y,
                             [](double value, const Section &s) { return value < s.top; });
  return int(it - sections_.begin()) - 1;
}

IndexPath TableViewLayout::indexPathAt(double y) const {
  const int section = sectionAt(y);
  if (section < 0) return {};
  const Section &s = sections_[size_t(section)];
  const double inRows = y - s.rowsTop();
  // A y on a section header or footer belongs to no row.
  if (inRows < 0 || inRows >= s.rowsHeight()) return {};
  return IndexPath{section, s.rowAt(inRows)};
}

IndexPath TableViewLayout::firstRowBelow(double y) const {
  // A y over the table header has no section, so the search starts at the first one.
  int section = std::max(0, sectionAt(y));
  if (sectionAt(y) < 0 && !sections_.empty() && y >= tableFooterTop()) return {};
  for (; section < numberOfSections(); ++section) {
    const Section &s = sections_[size_t(section)];
    if (s.rows <= 0) continue;
    const double inRows = y - s.rowsTop();
    // When y is at or past the end of the rows, for instance in the footer, the next section with
    // rows supplies the answer.
    if (inRows >= s.rowsHeight()) continue;
    // Over a section header inRows is negative and gives row 0. With tops {0, 0, 44} and inRows =
    // 0 it is also row 0, which has no height, so the loop below moves on to row 1.
    int row = s.rowAt(inRows);
    // Skip zero-height rows and a row that ends exactly at y.
    while (row < s.rows && s.rowsTop() + s.rowTop(row + 1) <= y) ++row;
    if (row < s.rows) return IndexPath{section, row};
  }
  return {};
}

IndexPath TableViewLayout::next(const IndexPath &path) const {
  if (!contains(path)) return {};
  if (path.row + 1 < sections_[size_t(path.section)].rows) return IndexPath{path.section, path.row + 1};
  // Sections without rows are passed over.
  for (int section = path.section + 1; section < numberOfSections(); ++section)
    if (sections_[size_t(section)].rows > 0) return IndexPath{section, 0};
  return {};
}

size_t TableViewLayout::geometryBytes() const {
  size_t bytes = sections_.capacity() * sizeof(Section);
  // Counts capacity rather than size, so reserved but unused room is included.
  for (const Section &s : sections_) bytes += s.offsets.capacity() * sizeof(double);
  return bytes;
}

}  // namespace ui
