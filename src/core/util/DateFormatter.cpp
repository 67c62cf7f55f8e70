/*
 * Turns instants into text and text into instants by a pattern that tokenize splits into letter
 * fields and literals. stringFromDate moves the instant into the formatter's zone and appends one
 * piece per token. dateFromString walks the same tokens along the text with a moving position,
 * collects the parts, and builds the date in that zone at the end. Both take their names from the
 * stored locale. usesTwelveHourClock stands apart and inspects just the short time format of the
 * locale it is given.
 */
#include "DateFormatter.h"
#include "Clock.h"
#include <QList>

namespace {

// One piece of a pattern; count is the length of the letter run. "yyyy-MM" gives y with 4, the
// literal "-", and M with 2.
struct Token {
  QChar field;  // null for a literal
  int count = 0;
  QString literal;
};

bool isFieldLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Splits a pattern into fields (runs of one letter) and literals; text in
// single quotes is literal and "''" is one apostrophe.
QList<Token> tokenize(const QString &pattern) {
  QList<Token> out;
  auto addLiteral = [&out](const QString &s) {
    // Neighbouring literal pieces join into one token, so ", " arrives as two characters but is
    // stored once.
    if (!out.isEmpty() && out.last().field.isNull())
      out.last().literal += s;
    else
      out.append(Token{QChar(), 0, s});
  };
  const qsizetype n = pattern.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = pattern[i];
    if (c == u'\'') {
      if (i + 1 < n && pattern[i + 1] == u'\'') {
        addLiteral(QStringLiteral("'"));
        i += 2;
        continue;
      }
      QString lit;
      ++i;
      // Reads up to the closing quote, and a doubled quote inside adds one apostrophe: 'o''clock'
      // gives o'clock. Without a closing quote the rest of the pattern is literal.
      while (i < n) {
        if (pattern[i] == u'\'') {
          if (i + 1 < n && pattern[i + 1] == u'\'') {
            lit += u'\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        lit += pattern[i++];
      }
      addLiteral(lit);
    } else if (isFieldLetter(c)) {
      int count = 0;
      while (i < n && pattern[i] == c) {
        ++count;
        ++i;
      }
      out.append(Token{c, count, {}});
    } else {
      addLiteral(QString(c));
      ++i;
    }
  }
  return out;
}

// Zeros go between the sign and the digits, so -5 at width 3 gives "-005". A number longer than
// the width is kept whole.
QString padded(qint64 value, int width) {
  const bool negative = value < 0;
  QString digits = QString::number(negative ? -value : value);
  if (digits.size() < width) digits = QString(width - digits.size(), u'0') + digits;
  return negative ? u'-' + digits : digits;
}

// Tells the parser whether a field is read as digits. One or two month letters are a number, three
// or more a name, the same split that stringFromDate makes.
bool isNumericField(const Token &t) {
  if (t.field.isNull()) return false;
  switch (t.field.unicode()) {
    case 'y': case 'Y': case 'u': case 'd': case 'D': case 'H': case 'h':
    case 'K': case 'k': case 'm': case 's': case 'S':
      return true;
    case 'M': case 'L':
      return t.count <= 2;
    default:
      return false;
  }
}

QString zoneOffsetText(int offsetSeconds, bool colon) {
  const QChar sign = offsetSeconds < 0 ? u'-' : u'+';
  // Works on the absolute value so that the sign appears once: -12600 seconds gives "-0330", or
  // "-03:30" with the colon.
  const int abs = offsetSeconds < 0 ? -offsetSeconds : offsetSeconds;
  return sign + padded(abs / 3600, 2) + (colon ? QStringLiteral(":") : QString()) + padded((abs % 3600) / 60, 2);
}

QLocale::FormatType nameForm(int count) {
  return count == 5 ? QLocale::NarrowFormat : (count == 4 ? QLocale::LongFormat : QLocale::ShortFormat);
}

}  // namespace

DateFormatter::DateFormatter() : locale_(QLocale()), zone_(Clock::instance().timeZone()) {}

DateFormatter::DateFormatter(const QString &pattern) : DateFormatter() { pattern_ = pattern; }

QString DateFormatter::stringFromDate(const QDateTime &date) const {
  if (!date.isValid()) return QString();
  const QDateTime local = date.toTimeZone(zone_);
  const QDate d = local.date();
  const QTime t = local.time();
  QString out;
  for (const Token &tok : tokenize(pattern_)) {
    if (tok.field.isNull()) {
      out += tok.literal;
      continue;
    }
    const int n = tok.count;
    switch (tok.field.unicode()) {
      case 'y': case 'Y': case 'u':
        // Just a count of 2 cuts the year: for 2025, "yy" gives "25" while "y" and "yyyy" both
        // give "2025".
        out += n == 2 ? padded(d.year() % 100, 2) : padded(d.year(), n);
        break;
      case 'M': case 'L':
        out += n <= 2 ? padded(d.month(), n) : locale_.monthName(d.month(), nameForm(n));
        break;
      case 'd': out += padded(d.day(), n); break;
      case 'D': out += padded(d.dayOfYear(), n); break;
      case 'E': case 'c': case 'e':
        out += locale_.dayName(d.dayOfWeek(), nameForm(n));
        break;
      case 'a': case 'b': case 'B':
        out += t.hour() < 12 ? locale_.amText() : locale_.pmText();
        break;
      case 'H': out += padded(t.hour(), n); break;
      // Hours 0 and 12 both show as 12, and 15 shows as 3. The next two cases differ in their
      // range: K runs from 0 to 11, k from 1 to 24 with midnight as 24.
      case 'h': out += padded(t.hour() % 12 == 0 ? 12 : t.hour() % 12, n); break;
      case 'K': out += padded(t.hour() % 12, n); break;
      case 'k': out += padded(t.hour() == 0 ? 24 : t.hour(), n); break;
      case 'm': out += padded(t.minute(), n); break;
      case 's': out += padded(t.second(), n); break;
      case 'S': {
        // Fraction of the second, cut to n digits.
        QString ms = padded(t.msec(), 3);
        // The milliseconds are padded to three digits first to keep their leading zeros: 7 ms is
        // "007", so "SS" gives "00" and "SSSS" gives "0070".
        out += n <= 3 ? ms.left(n) : ms + QString(n - 3, u'0');
        break;
      }
      case 'Z':
        // For an offset of eight hours, four letters give "GMT+08:00", five give "+08:00" and
        // other counts "+0800".
        out += n == 4 ? QStringLiteral("GMT") + zoneOffsetText(local.offsetFromUtc(), true)
                      : zoneOffsetText(local.offsetFromUtc(), n == 5);
        break;
      case 'z':
        out += local.timeZoneAbbreviation();
        break;
      default:
        // A letter without a meaning here is copied as written, and the parser's default case
        // expects the same run back.
        out += QString(n, tok.field);
    }
  }
  return out;
}

QDateTime DateFormatter::dateFromString(const QString &text) const {
  const QList<Token> toks = tokenize(pattern_);
  int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, msec = 0;
  int dayOfYear = 0;
  int pm = -1;          // -1: no marker seen
  QChar hourField;      // which hour letter was read
  qsizetype pos = 0;
  for (int i = 0; i < toks.size(); ++i) {
    const Token &tok = toks[i];
    if (tok.field.isNull()) {
      if (text.mid(pos, tok.literal.size()) != tok.literal) return {};
      pos += tok.literal.size();
      continue;
    }
    if (isNumericField(tok)) {
      // A field followed directly by another number takes exactly its width.
      const bool abutting = i + 1 < toks.size() && isNumericField(toks[i + 1]);
      qsizetype end = pos;
      while (end < text.size() && text[end] >= u'0' && text[end] <= u'9' && (!abutting || end - pos < tok.count))
        ++end;
      // The limit of nine digits keeps the value within the range of int.
      if (end == pos || end - pos > 9 || (abutting && end - pos != tok.count)) return {};
      const int v = text.mid(pos, end - pos).toInt();
      const int width = int(end - pos);
      pos = end;
      switch (tok.field.unicode()) {
        case 'y': case 'Y': case 'u':
          // "24" for "yy" becomes 2024, but a longer number such as "1999" is taken as it stands.
          year = (tok.count == 2 && width == 2) ? 2000 + v : v;
          break;
        case 'M': case 'L': month = v; break;
        case 'd': day = v; break;
        case 'D': dayOfYear = v; break;
        case 'H': case 'h': case 'K': case 'k': hour = v; hourField = tok.field; break;
        case 'm': minute = v; break;
        case 's': second = v; break;
        // The digits are a fraction, not a count: "5" is 500 ms, "05" is 50 ms, and "1234" is cut
        // to 123 ms. pos is already past the digits, hence pos - width.
        case 'S': msec = width >= 3 ? text.mid(pos - width, 3).toInt() : v * (width == 1 ? 100 : 10); break;
      }
      continue;
    }
    auto matchOne = [&](const QStringList &names) -> int {
      // Takes the first name found at pos, ignoring case, and moves past it. Empty names are
      // skipped because they would match anywhere.
      for (int k = 0; k < names.size(); ++k)
        if (!names[k].isEmpty() && text.mid(pos, names[k].size()).compare(names[k], Qt::CaseInsensitive) == 0) {
          pos += names[k].size();
          return k;
        }
      return -1;
    };
    switch (tok.field.unicode()) {
      case 'a': case 'b': case 'B': {
        const int k = matchOne({locale_.amText(), locale_.pmText()});
        if (k < 0) return {};
        // 0 is the morning marker and 1 the afternoon one; it takes effect after the loop, so it
        // may stand before or after the hour.
        pm = k;
        break;
      }
      case 'E': case 'c': case 'e': {
        QStringList names;
        for (int w = 1; w <= 7; ++w) names << locale_.dayName(w, nameForm(tok.count));
        // The weekday is matched to move past it; the date itself comes from the other fields.
        if (matchOne(names) < 0) return {};
        break;
      }
      case 'M': case 'L': {
        QStringList names;
        for (int m = 1; m <= 12; ++m) names << locale_.monthName(m, nameForm(tok.count));
        const int k = matchOne(names);
        if (k < 0) return {};
        month = k + 1;
        break;
      }
      default: {
        const QString raw(tok.count, tok.field);
        if (text.mid(pos, raw.size()) != raw) return {};
        pos += raw.size();
      }
    }
  }
  if (pos != text.size()) return {};

  if (hourField == u'h' || hourField == u'K') {
    if (hour > 12 || (hourField == u'h' && hour == 0)) return {};
    // 12 becomes 0 before the marker is applied, so 12 AM is 0, 12 PM is 12 and 3 PM is 15.
    // Without a marker the hour counts as morning.
    hour %= 12;
    if (pm == 1) hour += 12;
  } else if (hourField == u'k') {
    if (hour < 1 || hour > 24) return {};
    hour %= 24;
  }
  QDate date = QDate(year, month, day);
  if (dayOfYear > 0) {
    // A day of the year replaces the month and day: 60 in 2023 is 1 March. Day 366 of a common
    // year falls into the next year and is refused.
    date = QDate(year, 1, 1).addDays(dayOfYear - 1);
    if (date.year() != year) return {};
  }
  const QTime time(hour, minute, second, msec);
  if (!date.isValid() || !time.isValid()) return {};
  return QDateTime(date, time, zone_);
}

bool DateFormatter::usesTwelveHourClock(const QLocale &locale) {
  // Qt's form of the locale's time pattern: "AP"/"ap" is the marker, and an
  // hour written "h" without "H" comes from a 12-hour pattern ("Bh:mm").
  const QString pattern = locale.timeFormat(QLocale::ShortFormat);
  bool quoted = false, marker = false, lowerH = false, upperH = false;
  for (QChar c : pattern) {
    if (c == u'\'') {
      // A doubled quote switches twice and so leaves the state as it was. Letters inside quotes
      // are plain text and must not count as fields.
      quoted = !quoted;
      continue;
    }
    if (quoted) continue;
    if (c == u'a' || c == u'A' || c == u'B' || c == u'b') marker = true;
    if (c == u'h') lowerH = true;
    if (c == u'H') upperH = true;
  }
  return marker || (lowerH && !upperH);
}
