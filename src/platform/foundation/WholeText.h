#pragma once
// Patterns that check an input text check all of it. A pattern's own "$"
// also matches before a final newline, so "1\n" passes "^\d$"; these are
// anchored at the very start and the very end instead. The app and the
// stand-in hosts share this one form.
#include <QRegularExpression>
#include <QString>

// pattern, matching only the whole text: it needs no "^" or "$" of its own.
inline QRegularExpression wholeTextPattern(const QString &pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern));
}
