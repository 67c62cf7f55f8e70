#pragma once
// The flow layout of a ui::CollectionView: items fill rows from the left, in
// order, inside each section's insets; a row takes as many items as fit with
// the minimum spacing between them, and spreads the room left over evenly
// between them (a row of one item stays at the left inset, and a row shorter
// than the one above, the last, keeps that row's spacing, so it stays on its
// columns; see spreadsRows). Rows are spaced
// by the minimum line spacing. A section may open with a header across the
// whole width, above its top inset. Frames are kept in content points.
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <vector>

#include "IndexPath.h"

namespace ui {

class CollectionViewFlowLayout {
 public:
  QSizeF itemSize() const { return itemSize_; }
  void setItemSize(const QSizeF &size) { itemSize_ = size; }
  // Top, left, bottom, right as QMarginsF(left, top, right, bottom).
  QMarginsF sectionInset() const { return sectionInset_; }
  void setSectionInset(const QMarginsF &inset) { sectionInset_ = inset; }
  double minimumLineSpacing() const { return lineSpacing_; }
  void setMinimumLineSpacing(double spacing) { lineSpacing_ = spacing; }
  double minimumInteritemSpacing() const { return interitemSpacing_; }
  void setMinimumInteritemSpacing(double spacing) { interitemSpacing_ = spacing; }

  // Off: every row keeps the minimum spacing from the left inset, so a short
  // row lines up with the columns above it instead of spreading out.
  bool spreadsRows() const { return spreadsRows_; }
  void setSpreadsRows(bool spreads) { spreadsRows_ = spreads; }

  // Only the height counts: a header spans the width. 0 high: no headers.
  QSizeF headerReferenceSize() const { return headerSize_; }
  void setHeaderReferenceSize(const QSizeF &size) { headerSize_ = size; }

  struct SectionMetrics {
    QMarginsF inset;
    double lineSpacing = 0;
    double interitemSpacing = 0;
    double headerHeight = 0;  // 0: no header
  };
  // Lays out every item for a content width. size(path) and metrics(section)
  // give each item's size and each section's spacing.
  void prepare(double width, const std::vector<int> &itemCounts,
               const std::function<QSizeF(const IndexPath &)> &size,
               const std::function<SectionMetrics(int)> &metrics);

  double contentHeight() const { return contentHeight_; }
  int numberOfSections() const { return int(sectionStarts_.size()); }
  int numberOfItems(int section) const;
  bool contains(const IndexPath &path) const { return flatIndex(path) >= 0; }
  QRectF frameForItem(const IndexPath &path) const;
  // Items whose frames meet the band [top, bottom), in order.
  std::vector<IndexPath> itemsInBand(double top, double bottom) const;
  IndexPath itemAt(const QPointF &point) const;
  // The section's header frame; null when it has none.
  QRectF frameForHeader(int section) const;
  // Sections whose headers meet the band [top, bottom), in order.
  std::vector<int> headersInBand(double top, double bottom) const;

 private:
  struct Line {
    double top, bottom;
    int first, count;  // flat item indexes
  };
  int flatIndex(const IndexPath &path) const;
  IndexPath pathOf(int flat) const;

  bool spreadsRows_ = true;
  QSizeF itemSize_{50, 50};
  QMarginsF sectionInset_;
  double lineSpacing_ = 10;
  double interitemSpacing_ = 10;
  QSizeF headerSize_{0, 0};

  std::vector<int> sectionStarts_;  // flat index of each section's first item
  std::vector<QRectF> frames_;
  std::vector<Line> lines_;
  std::vector<QRectF> headers_;  // one a section, null when none
  double contentHeight_ = 0;
};

}  // namespace ui
