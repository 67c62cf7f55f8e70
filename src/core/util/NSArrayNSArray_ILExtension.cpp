#include "NSArrayNSArray_ILExtension.h"

QStringList NSArrayNSArray_ILExtension::offsetRangesInArrayBy(const QList<TextRange> &ranges, quint64 length) {
  QStringList out;
  out.reserve(ranges.size());
  const qint64 placeholder = static_cast<qint64>(length);
  qint64 removed = 0;  // total length taken out by earlier replacements
  for (const TextRange &r : ranges) {
    // Overlapping or unordered input cannot move a code before the start.
    out << stringFromRange({qMax<qint64>(0, r.location - removed), placeholder});
    removed += r.length - placeholder;
  }
  return out;
}

QString NSArrayNSArray_ILExtension::stringFromRange(const TextRange &range) {
  return QStringLiteral("{%1, %2}").arg(range.location).arg(range.length);
}
