/*
 * Tells whether a text fits a fixed format. Apart from the mobile check, which looks only at
 * length and first character, each method builds its pattern once through wholeTextPattern, keeps
 * it in a function static and hands it to matchesWhole. The identity card check then goes on to
 * arithmetic on the digits.
 */
#include "Manager.h"
#include "WholeText.h"

namespace {

// Whole-text match of a pattern compiled once.
bool matchesWhole(const QRegularExpression &re, const QString &text) {
  return re.match(text).hasMatch();
}

}  // namespace

bool Manager::validateMobile(const QString &text) {
  return text.size() == 11 && text.startsWith(u'1');
}

bool Manager::validateNickname(const QString &text) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[\\x{4E00}-\\x{9FA5}]{2,4}"));
  return matchesWhole(re, text);
}

bool Manager::validateIdentityCard(const QString &text) {
  if (text.isEmpty()) return false;
  // ASCII digits only: the check below does arithmetic on them.
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("([0-9]{14}|[0-9]{17})([0-9]|[xX])"));
  if (!matchesWhole(re, text)) return false;
  // The pattern lets only 15 or 18 characters through, so past this branch text[17] exists.
  if (text.size() == 15) {
    // The older 15-digit number has no check character; it is all digits.
    return text.back() != u'x' && text.back() != u'X';
  }
  static const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static const char kExpected[11] = {'1', '0', 'X', '9', '8', '7', '6', '5', '4', '3', '2'};
  int sum = 0;
  // Seventeen ones give the sum of the weights, 100; 100 % 11 is 1, so the check character must be
  // '0'.
  for (int i = 0; i < 17; ++i) sum += (text[i].unicode() - u'0') * kWeights[i];
  const QChar check = text[17].toUpper();
  return check == QLatin1Char(kExpected[sum % 11]);
}

bool Manager::validateEmail(const QString &text) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,4}"));
  return matchesWhole(re, text);
}

bool Manager::validateCarNo(const QString &text) {
  // Seven characters in all: one CJK, one letter, four letters, digits or underscores, and a last
  // one that may also be CJK.
  static const QRegularExpression re = wholeTextPattern(
      QStringLiteral("[\\x{4E00}-\\x{9FA5}]{1}[a-zA-Z]{1}[a-zA-Z_0-9]{4}[a-zA-Z_0-9_\\x{4E00}-\\x{9FA5}]"));
  return matchesWhole(re, text);
}

bool Manager::validateCarType(const QString &text) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[\\x{4E00}-\\x{9FFF}]+"));
  return matchesWhole(re, text);
}

bool Manager::validateUserName(const QString &text) {
  // The + after the braces makes the match possessive; it does not lift the limit of 20.
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[A-Za-z0-9]{6,20}+"));
  return matchesWhole(re, text);
}

bool Manager::validatePassword(const QString &text) {
  static const QRegularExpression re = wholeTextPattern(QStringLiteral("[a-zA-Z0-9]{6,18}+"));
  return matchesWhole(re, text);
}
