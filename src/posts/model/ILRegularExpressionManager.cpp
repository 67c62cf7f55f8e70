/*
 * Compiles search patterns on demand and runs them over post texts, turning the matches into
 * ranges or into ranges with their text. Both kinds of search take the compiled pattern from
 * expression(), which keeps it in a cache of the calling thread, so repeated searches skip the
 * compilation and no lock is needed.
 */
#include "ILRegularExpressionManager.h"

#include <QHash>

// Nothing anchors the pattern, so a number is also found inside a longer run of digits. The "(86)"
// prefix belongs to the match: "(86)13812345678" gives one range of length 15.
const QString ILRegularExpressionManager::kMobilePattern =
    QStringLiteral(R"((\(86\))?(13[0-9]|15[0-35-9]|18[0125-9])\d{8})");
const QString ILRegularExpressionManager::kWebLinkPattern = QStringLiteral(
    R"(((http[s]{0,1}|ftp)://[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,4})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)|)"
    R"((www.[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,4})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?))");
const QString ILRegularExpressionManager::kEmotionPattern = QStringLiteral(R"(\[em:(\d+):\])");

const QRegularExpression &ILRegularExpressionManager::expression(const QString &pattern) {
  // Few patterns are ever used; the cache stays small, and a caller passing
  // many different ones only recompiles.
  thread_local QHash<QString, QRegularExpression> compiled;
  auto it = compiled.find(pattern);
  if (it == compiled.end()) {
    // The 33rd different pattern empties the cache first. That ends the references handed out
    // before, so a caller must be done with one before asking for another pattern.
    if (compiled.size() >= 32) compiled.clear();
    QRegularExpression re(pattern, QRegularExpression::CaseInsensitiveOption |
                                       QRegularExpression::DotMatchesEverythingOption);
    re.optimize();
    // A pattern that does not compile is stored as well; callers taking patterns from outside test
    // isValid() on the result.
    it = compiled.insert(pattern, re);
  }
  return *it;
}

std::optional<QList<TextRange>> ILRegularExpressionManager::itemIndexesWithPattern(const QString &pattern,
                                                                                 const QString &text) {
  const QRegularExpression &re = expression(pattern);
  if (!re.isValid()) return std::nullopt;
  QList<TextRange> out;
  for (auto it = re.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out.append({m.capturedStart(), m.capturedLength()});
  }
  return out;
}

namespace {
// Has no validity test, as it is called only with the constant patterns of the class.
TextLinkEntries ilMatchEntries(const QString &pattern, const QString &text) {
  TextLinkEntries out;
  for (auto it = ILRegularExpressionManager::expression(pattern).globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    out.append({{m.capturedStart(), m.capturedLength()}, m.captured()});
  }
  return out;
}
}  // namespace

TextLinkEntries ILRegularExpressionManager::matchMobileLink(const QString &text) {
  return ilMatchEntries(kMobilePattern, text);
}

TextLinkEntries ILRegularExpressionManager::matchWebLink(const QString &text) {
  return ilMatchEntries(kWebLinkPattern, text);
}
