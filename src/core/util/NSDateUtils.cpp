/*
 * Prints dates in fixed patterns, parses such texts and builds dates from separate fields.
 * Printing and parsing go through NSDateFormatterCategory, with the shared patterns kept in the
 * small format-string methods. Calendar questions and the current time come from the inherited
 * NSDateCategory helpers, so both classes follow the same clock. Built dates are placed in the
 * clock's zone.
 */
#include "NSDateUtils.h"
#include "Clock.h"
#include "NSDateFormatterCategory.h"
#include <QTimeZone>

QString NSDateUtils::stringTime(const QDateTime &date) { return NSDateFormatterCategory::stringFromDate(date, QStringLiteral("HH:mm")); }
QString NSDateUtils::timeHourMinute(const QDateTime &date) { return NSDateFormatterCategory::stringFromDate(date, QStringLiteral("HH:mm")); }

QString NSDateUtils::timeHourMinuteWithPrefix(const QDateTime &date) { return timeHourMinuteWithPrefix(date, true, false); }
QString NSDateUtils::timeHourMinuteWithSuffix(const QDateTime &date) { return timeHourMinuteWithPrefix(date, false, true); }

QString NSDateUtils::timeHourMinuteWithPrefix(const QDateTime &date, bool prefix, bool suffix) {
  if (!date.isValid()) return QString();
  QString text = NSDateFormatterCategory::stringFromDate(date, QStringLiteral("HH:mm"));
  // Noon and after is afternoon: 12:30 is "下午12:30", not morning.
  const bool afternoon = hour(date) >= 12;
  if (prefix) text = (afternoon ? QStringLiteral("下午") : QStringLiteral("上午")) + text;
  // Both marks go in front of the time, this one last: with both flags set, 09:05 becomes
  // "am上午09:05".
  if (suffix) text = (afternoon ? QStringLiteral("pm") : QStringLiteral("am")) + text;
  return text;
}

QString NSDateUtils::stringYearMonthDay(const QDateTime &date) { return NSDateFormatterCategory::stringFromDate(date, dateFormatString()); }

// Replaces an invalid date by now, where stringYearMonthDay passes it on to the formatter as it
// is.
QString NSDateUtils::stringYearMonthDayWithDate(const QDateTime &date) {
  return stringYearMonthDay(date.isValid() ? date : now());
}

QString NSDateUtils::stringMonthDay(const QDateTime &date) { return NSDateFormatterCategory::stringFromDate(date, QStringLiteral("MM.dd")); }

QString NSDateUtils::dateMonthDayWithDate(const QDateTime &date) { return stringMonthDay(date.isValid() ? date : now()); }

QString NSDateUtils::stringYearMonthDayHourMinuteSecond(const QDateTime &date) {
  return NSDateFormatterCategory::stringFromDate(date, timestampFormatString());
}
QString NSDateUtils::string(const QDateTime &date) { return stringYearMonthDayHourMinuteSecond(date); }
QString NSDateUtils::stringCutSeconds(const QDateTime &date) { return NSDateFormatterCategory::stringFromDate(date, timestampFormatStringSubSeconds()); }
QString NSDateUtils::stringWithFormat(const QDateTime &date, const QString &pattern) { return NSDateFormatterCategory::stringFromDate(date, pattern); }

QString NSDateUtils::stringYearMonthDayCompareToday(const QDateTime &date) {
  if (!date.isValid()) return QString();
  // The difference is in calendar days, so at 23:00 a date at 01:00 the next day is already "明天".
  switch (daysBetweenCurrentDateAndDate(date)) {
    case 0: return QStringLiteral("今天");
    case 1: return QStringLiteral("明天");
    case -1: return QStringLiteral("昨天");
    default: return stringYearMonthDay(date);
  }
}

QString NSDateUtils::stringLoacalDate() {
  // The wall-clock time: now shifted by the zone's offset, printed as UTC.
  const QDateTime current = now();
  // At 20:00 in a zone eight hours ahead, UTC is 12:00; adding 28800 seconds gives 20:00 UTC,
  // which prints as the local time.
  const QDateTime shifted = current.toUTC().addSecs(current.offsetFromUtc());
  DateFormatter f(timestampFormatString());
  // The offset is already in the shifted value, so printing in any zone but UTC would add another
  // one.
  f.setTimeZone(QTimeZone::utc());
  return f.stringFromDate(shifted);
}

QString NSDateUtils::weekdayString() {
  static const char *const kNames[] = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  // weekday counts from 1 for Sunday, so the names start with Sunday and the index is one less.
  const int w = weekday(now());
  return w >= 1 && w <= 7 ? QString::fromUtf8(kNames[w - 1]) : QString();
}

QString NSDateUtils::dateFormatString() { return QStringLiteral("yyyy-MM-dd"); }
QString NSDateUtils::timeFormatString() { return QStringLiteral("HH:mm:ss"); }
// Also the default pattern of dateFromString, and dateStandardFormatTimeZeroWithDate builds a text
// to fit it; change them together.
QString NSDateUtils::timestampFormatString() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }
QString NSDateUtils::dbFormatString() { return QStringLiteral("yyyy-MM-dd HH:mm:ss"); }
QString NSDateUtils::timestampFormatStringSubSeconds() { return QStringLiteral("yyyy-MM-dd HH:mm"); }

QDateTime NSDateUtils::dateFromString(const QString &text) { return dateFromString(text, timestampFormatString()); }

QDateTime NSDateUtils::dateFromString(const QString &text, const QString &pattern) {
  return NSDateFormatterCategory::dateFormatterWithFormat(pattern).dateFromString(text);
}

QDateTime NSDateUtils::dateWithYear(int year, int month, int day, int hour, int minute, int second) {
  const QDate base(year, 1, 1);
  // QDate has no year 0, so that year gives a null date.
  if (!base.isValid()) return QDateTime();
  // Carry over like a calendar does: month 13 is January of the next year,
  // hour 24 is midnight of the next day.
  const qint64 secs = qint64(hour) * 3600 + qint64(minute) * 60 + second;
  qint64 extraDays = secs / 86400;
  qint64 rest = secs % 86400;
  // Division truncates towards zero, so a negative time needs a borrowed day: minute -30 gives
  // -1800 seconds, which become 84600 of the day before, 23:30.
  if (rest < 0) {
    rest += 86400;
    --extraDays;
  }
  // Starting from the first of January keeps addMonths from clamping the day. February 31, 2024 is
  // February 1 plus 30 days, March 2; day 0 is the last day of the month before.
  const QDate date = base.addMonths(month - 1).addDays(qint64(day) - 1 + extraDays);
  if (!date.isValid()) return QDateTime();
  // rest is below 86400 here, so the milliseconds fit an int.
  return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(rest * 1000)), Clock::instance().timeZone());
}

// Today at the given time; the carry of dateWithYear applies, so hour 24 is the coming midnight.
QDateTime NSDateUtils::dateWithHour(int hour, int minute) {
  const QDate today = now().date();
  return dateWithYear(today.year(), today.month(), today.day(), hour, minute, 0);
}

QDateTime NSDateUtils::dateStandardFormatTimeZeroWithDate(const QDateTime &date) {
  const QDateTime d = date.isValid() ? date : now();
  // Gets midnight by printing the day and parsing it back with a zero time, so it relies on the
  // formatter using one zone for both. A text that does not parse gives a null date.
  return dateFromString(stringYearMonthDay(d) + QStringLiteral(" 00:00:00"));
}

// Another name for the inherited seconds, with the same 0 for an invalid date.
int NSDateUtils::second(const QDateTime &date) { return seconds(date); }
