/*
 * Reads loosely typed property-list values as text, numbers and booleans without ever reporting an
 * error: what cannot be read becomes an empty text, zero or false. The type tests at the top
 * decide which branch each conversion takes, and the conversions build on one another, intValue on
 * longLongValue and text on str. An explicit null and an absent value are kept apart throughout.
 */
#include "Value.h"
#include <QVariantMap>
#include <QVariantList>
#include <QByteArray>
#include <QLocale>
#include <cmath>
#include <limits>

namespace Value {

// A variant holding nullptr is itself valid, which is what tells a null that was sent from a key
// that was not there.
QVariant null() { return QVariant::fromValue(nullptr); }

bool isNull(const QVariant &v) { return v.metaType().id() == QMetaType::Nullptr; }
bool isMissing(const QVariant &v) { return !v.isValid(); }

bool isMap(const QVariant &v) { return v.metaType().id() == QMetaType::QVariantMap; }
bool isList(const QVariant &v) {
  return v.metaType().id() == QMetaType::QVariantList || v.metaType().id() == QMetaType::QStringList;
}
bool isString(const QVariant &v) { return v.metaType().id() == QMetaType::QString; }

bool isNumber(const QVariant &v) {
  switch (v.metaType().id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Long: case QMetaType::ULong:
    // Bool counts as a number, so true reads as 1 in the numeric conversions and as "1" in str.
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Bool:
      return true;
    default:
      return false;
  }
}

static QString numberText(const QVariant &v) {
  switch (v.metaType().id()) {
    case QMetaType::Double: case QMetaType::Float: {
      const double d = v.toDouble();
      // Whole doubles print without a fraction or exponent: 3.0 gives "3", while 2.5 goes on to
      // the shortest form. Below 1e15 the cast to qint64 fits and is exact.
      if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<qint64>(d));
      return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Bool:
      return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::ULongLong: case QMetaType::ULong: case QMetaType::UInt: case QMetaType::UShort:
      return QString::number(v.toULongLong());
    default:
      return QString::number(v.toLongLong());
  }
}

QString str(const QVariant &v) {
  if (!v.isValid()) return QStringLiteral("(null)");
  if (isNull(v)) return QStringLiteral("<null>");
  if (isString(v)) return v.toString();
  if (isNumber(v)) return numberText(v);
  if (v.metaType().id() == QMetaType::QByteArray) return QString::fromUtf8(v.toByteArray());
  if (v.canConvert<QString>()) return v.toString();
  return QString();
}

// Differs from str only for absent and null values, which give "" here instead of a visible
// placeholder.
QString text(const QVariant &v) {
  if (!v.isValid() || isNull(v)) return QString();
  return str(v);
}

// Skips spaces, takes one sign, then digits up to the first other character: " -42abc" gives -42,
// and "abc" or "" gives 0.
static qint64 parseLeading(const QString &s) {
  int i = 0;
  const int n = s.size();
  while (i < n && s[i].isSpace()) ++i;
  bool neg = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) { neg = s[i] == '-'; ++i; }
  qint64 out = 0;
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  for (; i < n && s[i] >= '0' && s[i] <= '9'; ++i) {
    const int d = s[i].unicode() - '0';
    // Tested before multiplying, as signed overflow is undefined. After 922337203685477580 a final
    // 7 still fits, while an 8 returns the limit; with a minus sign that limit is exactly the
    // number written.
    if (out > (kMax - d) / 10) return neg ? std::numeric_limits<qint64>::min() : kMax;
    out = out * 10 + d;
  }
  return neg ? -out : out;
}

qint64 longLongValue(const QVariant &v) {
  if (isString(v)) return parseLeading(v.toString());
  if (v.metaType().id() == QMetaType::QByteArray) return parseLeading(QString::fromUtf8(v.toByteArray()));
  if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
    const double d = v.toDouble();
    if (!std::isfinite(d)) return 0;
    // The bounds lie just inside the qint64 range (about 9.223e18), because casting a double
    // outside it is undefined. Between them the fraction is dropped toward zero: -2.7 gives -2.
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
  }
  if (isNumber(v)) return v.toLongLong();
  return 0;
}

int intValue(const QVariant &v) {
  // Clamped, since a plain cast would wrap: "3000000000" gives 2147483647.
  const qint64 x = longLongValue(v);
  if (x > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (x < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(x);
}

double doubleValue(const QVariant &v) {
  if (isString(v)) {
    // Leading decimal number, like strtod on the text.
    const QByteArray b = v.toString().trimmed().toUtf8();
    return std::strtod(b.constData(), nullptr);
  }
  if (isNumber(v)) return v.toDouble();
  return 0.0;
}

bool boolValue(const QVariant &v) {
  if (isString(v)) {
    const QString s = v.toString().trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    while (i < s.size() && s[i] == '0') ++i;
    if (i >= s.size()) return false;
    const QChar c = s[i];
    // Only the first character after the sign and leading zeros decides: "007" and "yes" are true,
    // "no" and "0.5" false, though the number 0.5 is true.
    return (c >= '1' && c <= '9') || c == 'Y' || c == 'y' || c == 'T' || c == 't';
  }
  if (isNumber(v)) return v.toDouble() != 0.0;
  return false;
}

QVariant nullsToEmpty(const QVariant &v) {
  if (isNull(v)) return QString();
  if (isMap(v)) {
    QVariantMap m = v.toMap();
    // Works on a copy of the map, at every depth, so the caller's value stays as it was.
    for (auto it = m.begin(); it != m.end(); ++it) it.value() = nullsToEmpty(it.value());
    return m;
  }
  // A QStringList is returned unchanged: it holds only strings, so no null can be inside.
  if (v.metaType().id() == QMetaType::QVariantList) {
    QVariantList l = v.toList();
    for (auto &e : l) e = nullsToEmpty(e);
    return l;
  }
  return v;
}

}  // namespace Value
