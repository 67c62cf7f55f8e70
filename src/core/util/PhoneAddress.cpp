/*
 * Reduces a typed phone number to its dialable form and puts a scheme in front of it; tel and sms
 * both turn an empty form into an empty QUrl.
 */
#include "PhoneAddress.h"

QString PhoneAddress::dialable(const QString &number) {
  QString out;
  bool sawDigit = false;
  for (const QChar c : number) {
    // U+3000 is the full-width space and U+00A0 the no-break space.
    if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QChar(0x3000) || c == QChar(0x00A0) ||
        c == QLatin1Char('-'))
      continue;
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
      out.append(c);
      // Testing out rather than the position lets a plus follow skipped blanks: " +86 10" gives
      // "+8610", but "86+10" is refused.
      sawDigit = true;
    } else if (c == QLatin1Char('+') && out.isEmpty()) {
      out.append(c);
    } else {
      return {};
    }
  }
  return sawDigit ? out : QString();
}

QUrl PhoneAddress::tel(const QString &number) {
  const QString digits = dialable(number);
  return digits.isEmpty() ? QUrl() : QUrl(QStringLiteral("tel:") + digits);
}

QUrl PhoneAddress::sms(const QString &number) {
  const QString digits = dialable(number);
  return digits.isEmpty() ? QUrl() : QUrl(QStringLiteral("sms:") + digits);
}
