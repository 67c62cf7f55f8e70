#pragma once
// Vertical geometry of a table: where each section, header, row and footer
// lies in content coordinates. Rows of one height are kept as that height
// alone; only a section whose heights vary keeps a prefix sum, so a list of
// uniform rows costs the same memory whatever its length.
#include <functional>
#include <vector>

#include "IndexPath.h"

namespace ui {

class TableViewLayout {
 public:
  struct Section {
    double top = 0;     // content y of the section's header
    double header = 0;  // header height
    double footer = 0;  // footer height
    int rows = 0;
    double uniform = 0;           // every row's height while `offsets` is empty
    std::vector<double> offsets;  // rows + 1 row tops from the first row, when heights vary

    double rowTop(int row) const { return offsets.empty() ? row * uniform : offsets[size_t(row)]; }
    double rowHeight(int row) const { return rowTop(row + 1) - rowTop(row); }
    double rowsHeight() const { return rowTop(rows); }
    double height() const { return header + rowsHeight() + footer; }
    double rowsTop() const { return top + header; }
    // The row at `y` (relative to the first row), clamped to the rows.
    int rowAt(double y) const;
  };

  using RowHeight = std::function<double(const IndexPath &)>;
  using SectionHeight = std::function<double(int section)>;

  // Rebuilds the whole geometry; asks every row's height once.
  void rebuild(double tableHeaderHeight, double tableFooterHeight, const std::vector<int> &rowCounts,
               const SectionHeight &headerHeight, const SectionHeight &footerHeight, const RowHeight &rowHeight);
  // Asks the heights of one section again and moves the sections below.
  void rebuildSection(int section, int rows, double header, double footer, const RowHeight &rowHeight);
  // Row changes of one section that ask only the rows concerned; the rest
  // keep their heights and shift. `rows` are sorted, distinct and in range:
  // new positions for an insert, old ones for a remove. The result equals a
  // rebuild's over the changed rows.
  void insertRows(int section, const std::vector<int> &rows, const RowHeight &rowHeight);
  void removeRows(int section, const std::vector<int> &rows);
  void reloadRows(int section, const std::vector<int> &rows, const RowHeight &rowHeight);
  // The table's and every section's header and footer heights, asked again
  // (the rows keep theirs).
  void refreshEdges(double tableHeaderHeight, double tableFooterHeight, const SectionHeight &headerHeight,
                    const SectionHeight &footerHeight);
  void setTableHeaderHeight(double height);
  void setTableFooterHeight(double height);

  int numberOfSections() const { return int(sections_.size()); }
  int numberOfRows(int section) const;
  const Section &section(int index) const { return sections_[size_t(index)]; }
  double tableHeaderHeight() const { return tableHeader_; }
  double tableFooterTop() const;
  double contentHeight() const { return tableFooterTop() + tableFooter_; }

  bool contains(const IndexPath &path) const;
  // Content y and height of a row; {0, 0} for a row that does not exist.
  double rowTop(const IndexPath &path) const;
  double rowHeight(const IndexPath &path) const;
  // The row whose frame holds content y, or an invalid path.
  IndexPath indexPathAt(double y) const;
  // The first row whose bottom lies below content y (the top of a view),
  // or an invalid path when none does.
  IndexPath firstRowBelow(double y) const;
  // The next row in table order, or an invalid path after the last.
  IndexPath next(const IndexPath &path) const;
  // The section whose frame holds content y, or -1.
  int sectionAt(double y) const;
  // Bytes held for row geometry (for the memory checks of the benchmark).
  size_t geometryBytes() const;

 private:
  void fillSection(Section &s, int section, const RowHeight &rowHeight);
  // Lays out `rows` rows whose heights come from heightOf(row), asked in order.
  static void fillRows(Section &s, int rows, const std::function<double(int)> &heightOf);
  void restack(int from);

  double tableHeader_ = 0;
  double tableFooter_ = 0;
  std::vector<Section> sections_;
};

}  // namespace ui
