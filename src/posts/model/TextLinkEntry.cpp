#include "TextLinkEntry.h"

#include <limits>

TextRange TextLinkEntry::rangeFromString(const QString &text) {
  qint64 numbers[2] = {0, 0};
  int found = 0;
  for (qsizetype i = 0; i < text.size() && found < 2;) {
    if (!text.at(i).isDigit()) {
      ++i;
      continue;
    }
    qint64 n = 0;
    while (i < text.size() && text.at(i).isDigit()) {
      // Digits past the 64-bit range keep the value where it stood.
      if (n < (std::numeric_limits<qint64>::max() - 9) / 10) n = n * 10 + text.at(i).digitValue();
      ++i;
    }
    numbers[found++] = n;
  }
  return {numbers[0], numbers[1]};
}
