/*
 * Rebuilds a text with ranges replaced, in one pass from left to right, and collects a capture
 * group through the compiled patterns of ILRegularExpressionManager.
 */
#include "NSStringNSString_ILExtension.h"

#include "ILRegularExpressionManager.h"

QString NSStringNSString_ILExtension::replaceCharactersAtIndexes(const QString &text, const QList<TextRange> &ranges,
                                                                 const QString &replacement) {
  QString out;
  out.reserve(text.size());
  qint64 copied = 0;  // characters of text already handled
  for (const TextRange &r : ranges) {
    // Neither bound can fall before copied, so nothing is copied twice. For "abcdef" with {1,2}
    // and {2,3} replaced by "*", the second range shrinks to 3..5 and the result is "a**f".
    const qint64 start = qBound<qint64>(copied, r.location, text.size());
    const qint64 end = qBound<qint64>(start, r.location + r.length, text.size());
    out.append(QStringView(text).mid(copied, start - copied));
    out.append(replacement);
    copied = end;
  }
  out.append(QStringView(text).mid(copied));
  return out;
}

std::optional<QStringList> NSStringNSString_ILExtension::itemsForPattern(const QString &text, const QString &pattern,
                                                                       int group) {
  if (pattern.isEmpty()) return std::nullopt;
  const QRegularExpression &re = ILRegularExpressionManager::expression(pattern);
  if (!re.isValid()) return std::nullopt;
  QStringList out;
  // A match whose group is empty still adds an entry, so the list index stays the index of the
  // match.
  for (auto it = re.globalMatch(text); it.hasNext();) out << it.next().captured(group);
  return out;
}
