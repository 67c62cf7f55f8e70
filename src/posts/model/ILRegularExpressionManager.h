#pragma once
// The patterns the status-post texts are searched with: mobile numbers, web
// links and emoticon tags. Ranges are in UTF-16 units. Matching is
// case-insensitive with "." reaching across line breaks; any thread may call.
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <optional>

#include "TextLinkEntry.h"
#include "TextRange.h"

class ILRegularExpressionManager {
 public:
  static const QString kMobilePattern;
  static const QString kWebLinkPattern;
  static const QString kEmotionPattern;

  // Every match of pattern in text, in text order; an empty list when none
  // matches, nothing when the pattern does not compile.
  static std::optional<QList<TextRange>> itemIndexesWithPattern(const QString &pattern, const QString &text);
  // One entry per match: its range and the matched text.
  static TextLinkEntries matchMobileLink(const QString &text);
  static TextLinkEntries matchWebLink(const QString &text);

  // The compiled pattern with the options above, kept per thread (the
  // expressions are not shared between threads); invalid when it does not compile.
  static const QRegularExpression &expression(const QString &pattern);

 private:
  ILRegularExpressionManager() = delete;
};
