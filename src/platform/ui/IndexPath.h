#pragma once
// A row of a table: its section and its row within the section.
#include <QHashFunctions>
#include <compare>

namespace ui {

struct IndexPath {
  int section = -1;
  int row = -1;

  static IndexPath indexPathForRow(int row, int section) { return IndexPath{section, row}; }
  bool isValid() const { return section >= 0 && row >= 0; }
  auto operator<=>(const IndexPath &) const = default;
};

inline size_t qHash(const IndexPath &path, size_t seed = 0) { return qHashMulti(seed, path.section, path.row); }

}  // namespace ui
