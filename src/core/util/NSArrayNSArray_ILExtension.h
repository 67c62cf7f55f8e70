#pragma once
// Range shift for texts in which codes are replaced by placeholders.
#include "TextRange.h"
#include <QList>
#include <QStringList>

class NSArrayNSArray_ILExtension {
 public:
  // `ranges` are where codes stand in the unchanged text, in ascending order.
  // When each code becomes a placeholder of `length` units, entry i is where
  // code i then stands, as the range text "{location, length}".
  static QStringList offsetRangesInArrayBy(const QList<TextRange> &ranges, quint64 length);
  // The range text "{location, length}".
  static QString stringFromRange(const TextRange &range);
};
