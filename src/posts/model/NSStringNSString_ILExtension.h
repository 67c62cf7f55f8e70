#pragma once
// Text helpers of the status-post texts: replacing many ranges at once and
// collecting one capture group of a pattern.
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "TextRange.h"

class NSStringNSString_ILExtension {
 public:
  // A copy of text with every range (ascending, as the pattern search gives
  // them) replaced by replacement; a range that reaches past the text, or
  // back into one already replaced, is cut to what is left.
  static QString replaceCharactersAtIndexes(const QString &text, const QList<TextRange> &ranges,
                                            const QString &replacement);
  // The text of capture group `group` of every match, in text order (an empty
  // text where the group took no part); nothing for an empty or invalid pattern.
  static std::optional<QStringList> itemsForPattern(const QString &text, const QString &pattern, int group);

 private:
  NSStringNSString_ILExtension() = delete;
};
