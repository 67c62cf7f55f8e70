#pragma once
// The cells on screen of a table or a grid, kept by index path: the lookups
// both views answer from them. Internal to TableView and CollectionView.
#include <QList>
#include <map>

#include "IndexPath.h"

namespace ui {

template <class Cell>
using VisibleCells = std::map<IndexPath, Cell *>;

template <class Cell>
Cell *visibleCellAt(const VisibleCells<Cell> &visible, const IndexPath &path) {
  auto it = visible.find(path);
  return it == visible.end() ? nullptr : it->second;
}

// An invalid path for a cell not on screen.
template <class Cell>
IndexPath visiblePathOf(const VisibleCells<Cell> &visible, const Cell *cell) {
  for (const auto &[path, c] : visible)
    if (c == cell) return path;
  return {};
}

template <class Cell>
QList<Cell *> visibleCellList(const VisibleCells<Cell> &visible) {
  QList<Cell *> out;
  for (const auto &[path, cell] : visible) out.append(cell);
  return out;
}

template <class Cell>
QList<IndexPath> visiblePathList(const VisibleCells<Cell> &visible) {
  QList<IndexPath> out;
  for (const auto &[path, cell] : visible) out.append(path);
  return out;
}

}  // namespace ui
