#pragma once
// A span of a text in UTF-16 units: where it starts and how long it is.
#include <QtGlobal>

struct TextRange {
  qint64 location = 0;
  qint64 length = 0;
  friend bool operator==(const TextRange &, const TextRange &) = default;
};
