/*
 * Turns instants into display texts and does the day and time arithmetic behind them. Dates are
 * moved into the clock's zone by local() before their calendar day or hour is read, while elapsed
 * times are taken from milliseconds since 1970. The text methods choose a pattern by age or
 * calendar day and leave the printing to NSDateFormatterCategory. No state is held here; the
 * current time and the zone come from the shared Clock on each call.
 */
#include "NSDateCategory.h"
#include "Clock.h"
#include "NSDateFormatterCategory.h"
#include <QTimeZone>
#include <cmath>

namespace {

// Read as milliseconds this is mid-1974, read as seconds it is past the year 6400, so present-day
// stamps fall clearly on one side. Millisecond stamps at or below it, negative ones included, are
// taken as seconds.
constexpr double kMillisecondThreshold = 140000000000.0;
// Beyond this many milliseconds from 1970 (about 285,000 years) a time stamp
// is garbage, not a date.
constexpr double kMaxMilliseconds = 9.0e15;


// No decimals, rounded to the nearest whole number: 100 seconds divided by 60 is 1.67 and prints
// as "2".
QString printedRounded(double value) { return QString::asprintf("%.f", value); }

}  // namespace

// Callers read now().date() without local(), so the clock has to return this in its own zone.
QDateTime NSDateCategory::now() { return Clock::instance().currentDateTime(); }

// The instant stays the same, only the zone it is read in changes. An invalid date comes back as a
// null one.
QDateTime NSDateCategory::local(const QDateTime &date) {
  return date.isValid() ? date.toTimeZone(Clock::instance().timeZone()) : QDateTime();
}

// ---- Chat time text and milliseconds ----

QString NSDateCategory::formattedTime(const QDateTime &date) {
  if (!date.isValid()) return QString();
  // Days are told apart by the calendar day, not by hours since midnight, so
  // late last night is never "today" and a day with a clock change still
  // has the right hour.
  const QDateTime when = local(date);
  // At 00:10 a message from 23:50 the evening before gives 1, although it is 20 minutes old.
  // Future days give negative numbers.
  const qint64 daysAgo = when.date().daysTo(now().date());
  QString pattern;
  if (daysAgo == 0) {
    if (DateFormatter::usesTwelveHourClock(QLocale())) {
      const int h = when.time().hour();
      // The hour bands are 0 to 6, 7 to 11, 12 to 17 and 18 to 23; the tests run upwards, so their
      // order matters.
      if (h <= 6)
        pattern = QStringLiteral("凌晨hh:mm");
      else if (h <= 11)
        pattern = QStringLiteral("上午hh:mm");
      else if (h <= 17)
        pattern = QStringLiteral("下午hh:mm");
      else
        pattern = QStringLiteral("晚上hh:mm");
    } else {
      pattern = QStringLiteral("HH:mm");
    }
  } else if (daysAgo == 1) {
    pattern = QStringLiteral("昨天HH:mm");
  } else {
    // Also taken by dates after today, whose daysAgo is negative. The year is not shown.
    pattern = QStringLiteral("MM-dd HH:mm");
  }
  return NSDateFormatterCategory::stringFromDate(when, pattern);
}

// The cast to double is exact up to 2^53, about 9.007e15, which lies above kMaxMilliseconds;
// larger values may round but are refused anyway.
QString NSDateCategory::formattedTimeFromTimeInterval(qint64 value) {
  return formattedTime(dateWithTimeIntervalInMilliSecondSince1970(static_cast<double>(value)));
}

QDateTime NSDateCategory::dateWithTimeIntervalInMilliSecondSince1970(double value) {
  // 1,700,000,000 is multiplied to 1,700,000,000,000, while a value already of that size is kept.
  // NaN fails the comparison, stays NaN and is caught by the next check.
  const double ms = value > kMillisecondThreshold ? value : value * 1000.0;
  // This has to come before llround, whose result is unspecified for values that do not fit.
  if (!std::isfinite(ms) || std::fabs(ms) > kMaxMilliseconds) return QDateTime();
  return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(ms)), Clock::instance().timeZone());
}

// An invalid date gives 0, which is also the value of the start of 1970.
double NSDateCategory::timeIntervalSince1970InMilliSecond(const QDateTime &date) {
  return date.isValid() ? static_cast<double>(date.toMSecsSinceEpoch()) : 0.0;
}

// ---- Relative descriptions ----

QString NSDateCategory::timeIntervalDescription(const QDateTime &date) {
  if (!date.isValid()) return QString();
  // Seconds relative to now, negative for the past. Each test below relies on the ones before it
  // having failed.
  const double t = date.toMSecsSinceEpoch() / 1000.0 - Clock::instance().now();
  // Future dates have a positive t and end here too.
  if (t > -60) return QStringLiteral("1分钟内");
  if (t > -3600) return printedRounded(-t / 60) + QStringLiteral("分钟前");
  if (t > -86400) return printedRounded(-t / 3600) + QStringLiteral("小时前");
  if (t > -2592000) return printedRounded(-t / 86400) + QStringLiteral("天前");
  // From 30 days up to 365 days the text is a month and day; from there on it is years, so 600
  // days (1.64 years) print as 2.
  if (t > -31536000) return NSDateFormatterCategory::stringFromDate(date, QStringLiteral("M月d日"));
  return printedRounded(-t / 31536000) + QStringLiteral("年前");
}

QString NSDateCategory::formattedDateDescription(const QDateTime &date) {
  if (!date.isValid()) return QString();
  const double t = date.toMSecsSinceEpoch() / 1000.0 - Clock::instance().now();
  if (t > -60) return QStringLiteral("1分钟内");
  if (t > -3600) return printedRounded(-t / 60) + QStringLiteral("分钟前");
  // Hours are counted only below six hours, even across midnight: at 02:00 a date from 21:00 reads
  // as 5 hours ago. Exactly six hours goes on to the calendar day.
  if (t > -21600) return printedRounded(-t / 3600) + QStringLiteral("小时前");
  // Only dates at least six hours old reach this line, so future ones need no case here.
  const qint64 daysAgo = local(date).date().daysTo(now().date());
  if (daysAgo == 0) return QStringLiteral("今天 ") + NSDateFormatterCategory::stringFromDate(date, QStringLiteral("HH:mm"));
  if (daysAgo == 1) return QStringLiteral("昨天 ") + NSDateFormatterCategory::stringFromDate(date, QStringLiteral("HH:mm"));
  return NSDateFormatterCategory::stringFromDate(date, QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString NSDateCategory::minuteDescription(const QDateTime &date) {
  if (!date.isValid()) return QString();
  const qint64 daysAgo = local(date).date().daysTo(now().date());
  if (daysAgo == 0) return NSDateFormatterCategory::stringFromDate(date, QStringLiteral("ah:mm"));
  if (daysAgo == 1) return QStringLiteral("昨天 ") + NSDateFormatterCategory::stringFromDate(date, QStringLiteral("ah:mm"));
  // Two to six days ago the weekday name is still unambiguous; from seven days on it would repeat,
  // so the full date is printed.
  if (daysAgo < 7) return NSDateFormatterCategory::stringFromDate(date, QStringLiteral("EEEE ah:mm"));
  return NSDateFormatterCategory::stringFromDate(date, QStringLiteral("yyyy-MM-dd ah:mm"));
}

// ---- Arithmetic ----

QDateTime NSDateCategory::dateByAddingDays(const QDateTime &date, qint64 days) { return date.addSecs(days * 86400); }
// A day is a fixed 86400 seconds, so the local hour can shift over a clock change: going back from
// 12:00 across a 23-hour day lands on 11:00. A negative count moves forward.
QDateTime NSDateCategory::dateBySubtractingDays(const QDateTime &date, qint64 days) { return date.addSecs(-days * 86400); }
QDateTime NSDateCategory::dateByAddingHours(const QDateTime &date, qint64 hours) { return date.addSecs(hours * 3600); }
QDateTime NSDateCategory::dateBySubtractingHours(const QDateTime &date, qint64 hours) { return date.addSecs(-hours * 3600); }
QDateTime NSDateCategory::dateByAddingMinutes(const QDateTime &date, qint64 minutes) { return date.addSecs(minutes * 60); }
QDateTime NSDateCategory::dateBySubtractingMinutes(const QDateTime &date, qint64 minutes) {
  return date.addSecs(-minutes * 60);
}
QDateTime NSDateCategory::dateWithDaysFromNow(qint64 days) { return dateByAddingDays(now(), days); }
QDateTime NSDateCategory::dateWithDaysBeforeNow(qint64 days) { return dateBySubtractingDays(now(), days); }
QDateTime NSDateCategory::dateWithHoursFromNow(qint64 hours) { return dateByAddingHours(now(), hours); }
QDateTime NSDateCategory::dateWithHoursBeforeNow(qint64 hours) { return dateBySubtractingHours(now(), hours); }
QDateTime NSDateCategory::dateWithMinutesFromNow(qint64 minutes) { return dateByAddingMinutes(now(), minutes); }
QDateTime NSDateCategory::dateWithMinutesBeforeNow(qint64 minutes) { return dateBySubtractingMinutes(now(), minutes); }
// 24 hours from now, not the next midnight; use dateAtStartOfDay for the beginning of a day.
QDateTime NSDateCategory::dateTomorrow() { return dateWithDaysFromNow(1); }
QDateTime NSDateCategory::dateYesterday() { return dateWithDaysBeforeNow(1); }

QDateTime NSDateCategory::dateAtStartOfDay(const QDateTime &date) {
  if (!date.isValid()) return QDateTime();
  const QDateTime when = local(date);
  // Asking the zone for the start matters where a clock change skips midnight: the first moment of
  // that day is then later than 00:00.
  return when.date().startOfDay(when.timeZone());
}

DateComponents NSDateCategory::componentsWithOffsetFromDate(const QDateTime &date, const QDateTime &other) {
  // All fields start at 0, which is the answer for invalid input. weekday and weekdayOrdinal are
  // not filled in and stay 0.
  DateComponents c;
  if (!date.isValid() || !other.isValid()) return c;
  QDateTime from = local(other), to = local(date);
  // The steps below only count upwards, so the two ends are put in order first and the sign is
  // applied to each field at the end.
  const int sign = to >= from ? 1 : -1;
  if (sign < 0) std::swap(from, to);
  // Largest whole steps first, each step taken only when it does not pass `to`.
  int years = to.date().year() - from.date().year();
  if (from.addYears(years) > to) --years;
  QDateTime cursor = from.addYears(years);
  int months = (to.date().year() - cursor.date().year()) * 12 + to.date().month() - cursor.date().month();
  // From January 31 10:00 to March 1 09:00 in 2024, two months would reach March 31, so one is
  // taken. The cursor lands on February 29 10:00, a whole day would pass the end, and the result
  // is 1 month and 23 hours.
  if (cursor.addMonths(months) > to) --months;
  cursor = cursor.addMonths(months);
  qint64 days = cursor.date().daysTo(to.date());
  if (cursor.addDays(days) > to) --days;
  cursor = cursor.addDays(days);
  const qint64 secs = cursor.secsTo(to);
  c.year = sign * years;
  c.month = sign * months;
  // Days are split into weeks and a rest: 17 days become week 2 and day 3.
  c.week = sign * int(days / 7);
  c.day = sign * int(days % 7);
  c.hour = sign * int(secs / 3600);
  c.minute = sign * int(secs % 3600 / 60);
  c.second = sign * int(secs % 60);
  return c;
}

// Positive when `date` is the later one. Division drops the fraction towards zero: 119 seconds
// give 1, and 30 seconds in either direction give 0.
qint64 NSDateCategory::minutesAfterDate(const QDateTime &date, const QDateTime &other) {
  return date.isValid() && other.isValid() ? other.msecsTo(date) / 60000 : 0;
}
qint64 NSDateCategory::hoursAfterDate(const QDateTime &date, const QDateTime &other) {
  return date.isValid() && other.isValid() ? other.msecsTo(date) / 3600000 : 0;
}
// Counts full 24-hour spans, not calendar days: 23:00 to 01:00 the next day gives 0.
qint64 NSDateCategory::daysAfterDate(const QDateTime &date, const QDateTime &other) {
  return date.isValid() && other.isValid() ? other.msecsTo(date) / 86400000 : 0;
}
// Swapping the arguments flips the sign, so the Before methods share the rounding and the
// invalid-date answer of the After ones.
qint64 NSDateCategory::minutesBeforeDate(const QDateTime &date, const QDateTime &other) {
  return minutesAfterDate(other, date);
}
qint64 NSDateCategory::hoursBeforeDate(const QDateTime &date, const QDateTime &other) {
  return hoursAfterDate(other, date);
}
qint64 NSDateCategory::daysBeforeDate(const QDateTime &date, const QDateTime &other) {
  return daysAfterDate(other, date);
}

qint64 NSDateCategory::distanceInDaysToDate(const QDateTime &date, const QDateTime &other) {
  if (!date.isValid() || !other.isValid()) return 0;
  const QDateTime a = local(date), b = local(other);
  qint64 days = a.date().daysTo(b.date());
  // From the 1st at 18:00 to the 3rd at 09:00 the calendar says 2, but the second day is not
  // complete, so the result is 1. The next line mirrors this for negative counts, turning -2 into
  // -1.
  if (days > 0 && b.time() < a.time()) --days;
  if (days < 0 && b.time() > a.time()) ++days;
  return days;
}

qint64 NSDateCategory::daysOffsetBetweenStartDate(const QDateTime &start, const QDateTime &end) {
  return distanceInDaysToDate(start, end);
}

// Unlike distanceInDaysToDate this ignores the time of day: at 23:00, a date at 01:00 the next day
// gives 1.
qint64 NSDateCategory::daysBetweenCurrentDateAndDate(const QDateTime &date) {
  // Calendar days: a day of 23 or 25 hours still counts as one.
  return date.isValid() ? now().date().daysTo(local(date).date()) : 0;
}
