#pragma once
// Cutting a typed text to a number of UTF-16 units without leaving half of
// a surrogate pair (an emoji) at the end.
#include <QString>

namespace PublishTextCut {
inline QString cut(const QString &text, qsizetype units) {
  if (text.size() <= units) return text;
  if (units > 0 && text.at(units - 1).isHighSurrogate()) --units;
  return text.left(units);
}
}  // namespace PublishTextCut
