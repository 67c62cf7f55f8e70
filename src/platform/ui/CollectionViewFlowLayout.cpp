#include "CollectionViewFlowLayout.h"

#include <algorithm>

namespace ui {

void CollectionViewFlowLayout::prepare(double width, const std::vector<int> &itemCounts,
                                       const std::function<QSizeF(const IndexPath &)> &size,
                                       const std::function<SectionMetrics(int)> &metrics) {
  sectionStarts_.clear();
  frames_.clear();
  lines_.clear();
  headers_.clear();
  double y = 0;
  for (int s = 0; s < int(itemCounts.size()); ++s) {
    sectionStarts_.push_back(int(frames_.size()));
    const SectionMetrics m = metrics(s);
    if (m.headerHeight > 0) {
      headers_.emplace_back(0, y, width, m.headerHeight);
      y += m.headerHeight;
    } else {
      headers_.emplace_back(0, y, width, 0);  // zero high: kept for the search by position
    }
    const double left = m.inset.left();
    const double available = std::max(0.0, width - m.inset.left() - m.inset.right());
    y += m.inset.top();
    const int count = itemCounts[size_t(s)];
    int i = 0;
    bool firstLine = true;
    // The row above: how many items it took and the gap between them.
    std::size_t aboveCount = 0;
    double aboveGap = 0;
    while (i < count) {
      // Take as many items as fit; every row takes at least one.
      std::vector<QSizeF> row;
      double used = 0;
      for (int j = i; j < count; ++j) {
        QSizeF sz = size(IndexPath{s, j});
        if (!(sz.width() >= 0) || !(sz.height() >= 0)) sz = QSizeF(0, 0);
        const double need = used + (row.empty() ? 0 : m.interitemSpacing) + sz.width();
        if (!row.empty() && need > available + 1e-6) break;
        used = need;
        row.push_back(sz);
      }
      if (!firstLine) y += m.lineSpacing;
      firstLine = false;
      const double spread = spreadsRows_ ? std::max(0.0, available - used) : 0.0;
      double gap = row.size() > 1 ? m.interitemSpacing + spread / double(row.size() - 1) : 0;
      // A shorter row (the last) stays on the columns of the row above
      // rather than spreading its few items across the width.
      if (row.size() > 1 && row.size() < aboveCount && aboveGap < gap) gap = aboveGap;
      aboveCount = row.size();
      aboveGap = gap;
      double x = left, rowHeight = 0;
      Line line{y, y, int(frames_.size()), int(row.size())};
      for (const QSizeF &sz : row) {
        frames_.emplace_back(x, y, sz.width(), sz.height());
        x += sz.width() + gap;
        rowHeight = std::max(rowHeight, sz.height());
      }
      y += rowHeight;
      line.bottom = y;
      lines_.push_back(line);
      i += int(row.size());
    }
    y += m.inset.bottom();
  }
  contentHeight_ = y;
}

int CollectionViewFlowLayout::numberOfItems(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  const int end = section + 1 < numberOfSections() ? sectionStarts_[size_t(section + 1)] : int(frames_.size());
  return end - sectionStarts_[size_t(section)];
}

int CollectionViewFlowLayout::flatIndex(const IndexPath &path) const {
  if (path.row < 0 || path.row >= numberOfItems(path.section)) return -1;
  return sectionStarts_[size_t(path.section)] + path.row;
}

IndexPath CollectionViewFlowLayout::pathOf(int flat) const {
  const auto it = std::upper_bound(sectionStarts_.begin(), sectionStarts_.end(), flat);
  // Empty sections share their start with the next one: the last of equal starts owns the item.
  const int section = int(it - sectionStarts_.begin()) - 1;
  return IndexPath{section, flat - sectionStarts_[size_t(section)]};
}

QRectF CollectionViewFlowLayout::frameForItem(const IndexPath &path) const {
  const int flat = flatIndex(path);
  return flat < 0 ? QRectF() : frames_[size_t(flat)];
}

std::vector<IndexPath> CollectionViewFlowLayout::itemsInBand(double top, double bottom) const {
  std::vector<IndexPath> out;
  auto it = std::lower_bound(lines_.begin(), lines_.end(), top,
                             [](const Line &line, double t) { return line.bottom <= t; });
  for (; it != lines_.end() && it->top < bottom; ++it)
    for (int k = 0; k < it->count; ++k) out.push_back(pathOf(it->first + k));
  return out;
}

QRectF CollectionViewFlowLayout::frameForHeader(int section) const {
  if (section < 0 || section >= int(headers_.size()) || headers_[size_t(section)].height() <= 0) return {};
  return headers_[size_t(section)];
}

std::vector<int> CollectionViewFlowLayout::headersInBand(double top, double bottom) const {
  std::vector<int> out;
  // Headers run down the content in section order: start at the first
  // section that ends below the band's top.
  auto it = std::lower_bound(headers_.begin(), headers_.end(), top,
                             [](const QRectF &h, double t) { return h.bottom() <= t; });
  for (; it != headers_.end(); ++it) {
    if (it->top() >= bottom) break;
    if (it->height() <= 0) continue;
    out.push_back(int(it - headers_.begin()));
  }
  return out;
}

IndexPath CollectionViewFlowLayout::itemAt(const QPointF &point) const {
  for (const IndexPath &p : itemsInBand(point.y(), point.y() + 1))
    if (frames_[size_t(flatIndex(p))].contains(point)) return p;
  return {};
}

}  // namespace ui
