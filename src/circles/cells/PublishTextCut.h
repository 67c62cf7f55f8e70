#pragma once
// Cutting a typed text to a number of UTF-16 units without leaving half of
// a surrogate pair (an emoji) at the end.
#include <QString>
#include <algorithm>

namespace PublishTextCut {
inline QString cut(const QString &text, qsizetype units) {
  if (text.size() <= units) return text;
  if (units > 0 && text.at(units - 1).isHighSurrogate()) --units;
  return text.left(units);
}

// A text over the limit after an insertion that ended at cursor: the excess
// is taken from what was just inserted (just before the cursor), so what the
// member had stays; cursor moves with the cut. Pairs are never split.
inline QString cutInserted(const QString &text, int &cursor, qsizetype units) {
  if (text.size() <= units) return text;
  qsizetype excess = text.size() - units;
  qsizetype end = std::clamp<qsizetype>(cursor, 0, text.size());
  if (end < excess) return cut(text, units);
  qsizetype start = end - excess;
  // Never leave half of a pair on either side of the cut.
  if (start > 0 && text.at(start).isLowSurrogate()) --start;
  if (end < text.size() && text.at(end).isLowSurrogate()) ++end;
  cursor = int(start);
  return text.left(start) + text.mid(end);
}
}  // namespace PublishTextCut
