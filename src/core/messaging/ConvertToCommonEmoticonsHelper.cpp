#include "ConvertToCommonEmoticonsHelper.h"

#include <QHash>

#include "ChatEmoticonTable.h"

// Both directions run in one pass. That gives what replacing the 35 pairs in
// turn gives: codes start with their only "[" and end with their only "]",
// emoji are surrogate pairs, so no two occurrences overlap and no replacement
// makes a new one.
namespace {

struct EmoticonLookup {
  QHash<QString, QString> emojiForCode;
  QHash<char32_t, QString> codeForEmoji;
  int longestCode = 0;
  EmoticonLookup() {
    for (const ChatEmoticonTable::Pair &p : ChatEmoticonTable::kPairs) {
      const QString code = QString::fromLatin1(p.code);
      const char32_t cp[1] = {p.codePoint};
      emojiForCode.insert(code, QString::fromUcs4(cp, 1));
      codeForEmoji.insert(p.codePoint, code);
      longestCode = std::max(longestCode, int(code.size()));
    }
  }
};

const EmoticonLookup &emoticonLookup() {
  static const EmoticonLookup lookup;
  return lookup;
}

}  // namespace

QString ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(const QString &text) {
  const EmoticonLookup &lookup = emoticonLookup();
  const qsizetype n = text.size();
  const QChar *s = text.constData();
  QString out;
  qsizetype copied = 0;
  for (qsizetype i = 0; i + 1 < n; ++i) {
    if (!s[i].isHighSurrogate() || !s[i + 1].isLowSurrogate()) continue;
    const auto it = lookup.codeForEmoji.constFind(QChar::surrogateToUcs4(s[i], s[i + 1]));
    if (it == lookup.codeForEmoji.constEnd()) {
      ++i;
      continue;
    }
    if (out.isEmpty()) out.reserve(n + 16);
    out.append(s + copied, i - copied).append(*it);
    copied = i + 2;
    ++i;
  }
  if (copied == 0) return text;
  out.append(s + copied, n - copied);
  return out;
}

QString ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const QString &text) {
  const EmoticonLookup &lookup = emoticonLookup();
  const qsizetype n = text.size();
  const QChar *s = text.constData();
  QString out;
  qsizetype copied = 0;
  for (qsizetype i = 0; i < n; ++i) {
    if (s[i] != QLatin1Char('[')) continue;
    // The code starting here, if any, ends at the first "]".
    qsizetype end = i + 1;
    while (end < n && end - i < lookup.longestCode && s[end] != QLatin1Char(']')) ++end;
    if (end >= n || s[end] != QLatin1Char(']')) continue;
    const auto it = lookup.emojiForCode.constFind(QString::fromRawData(s + i, end - i + 1));
    if (it == lookup.emojiForCode.constEnd()) continue;
    if (out.isEmpty()) out.reserve(n);
    out.append(s + copied, i - copied).append(*it);
    copied = end + 1;
    i = end;
  }
  if (copied == 0) return text;
  out.append(s + copied, n - copied);
  return out;
}

QString ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const QVariant &value) {
  if (value.typeId() != QMetaType::QString) return QString();
  return convertToSystemEmoticons(value.toString());
}
