#pragma once
// Date texts of the lists and chat screens, and the calendar helpers around
// them. A date is an instant (QDateTime); calendar questions use the
// Gregorian calendar in the clock's time zone, and "now" is always the
// clock's, so tests pin both. An invalid date gives no text, 0 and NO.
#include <QDateTime>
#include <QString>

struct DateComponents {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int week = 0;
  int weekday = 0;
  int weekdayOrdinal = 0;
};

class NSDateCategory {
 public:
  // ---- Chat time text and milliseconds ----
  // "凌晨/上午/下午/晚上hh:mm" (12-hour locale) or "HH:mm" for today,
  // "昨天HH:mm" for yesterday, "MM-dd HH:mm" otherwise.
  static QString formattedTime(const QDateTime &date);
  static QString formattedTimeFromTimeInterval(qint64 value);
  // Values above 140,000,000,000 are milliseconds, others seconds.
  static QDateTime dateWithTimeIntervalInMilliSecondSince1970(double value);
  static double timeIntervalSince1970InMilliSecond(const QDateTime &date);

  // ---- Relative descriptions ----
  static QString timeIntervalDescription(const QDateTime &date);
  static QString formattedDateDescription(const QDateTime &date);
  static QString minuteDescription(const QDateTime &date);

  // ---- Arithmetic (plain seconds, not calendar steps) ----
  static QDateTime dateByAddingDays(const QDateTime &date, qint64 days);
  static QDateTime dateBySubtractingDays(const QDateTime &date, qint64 days);
  static QDateTime dateByAddingHours(const QDateTime &date, qint64 hours);
  static QDateTime dateBySubtractingHours(const QDateTime &date, qint64 hours);
  static QDateTime dateByAddingMinutes(const QDateTime &date, qint64 minutes);
  static QDateTime dateBySubtractingMinutes(const QDateTime &date, qint64 minutes);
  static QDateTime dateWithDaysFromNow(qint64 days);
  static QDateTime dateWithDaysBeforeNow(qint64 days);
  static QDateTime dateWithHoursFromNow(qint64 hours);
  static QDateTime dateWithHoursBeforeNow(qint64 hours);
  static QDateTime dateWithMinutesFromNow(qint64 minutes);
  static QDateTime dateWithMinutesBeforeNow(qint64 minutes);
  static QDateTime dateTomorrow();
  static QDateTime dateYesterday();
  static QDateTime dateAtStartOfDay(const QDateTime &date);
  // From `other` to `date`: years, months, weeks, then the remaining days,
  // hours, minutes and seconds; all negative when `other` is later.
  static DateComponents componentsWithOffsetFromDate(const QDateTime &date, const QDateTime &other);
  static qint64 minutesAfterDate(const QDateTime &date, const QDateTime &other);
  static qint64 hoursAfterDate(const QDateTime &date, const QDateTime &other);
  static qint64 daysAfterDate(const QDateTime &date, const QDateTime &other);
  static qint64 minutesBeforeDate(const QDateTime &date, const QDateTime &other);
  static qint64 hoursBeforeDate(const QDateTime &date, const QDateTime &other);
  static qint64 daysBeforeDate(const QDateTime &date, const QDateTime &other);
  // Whole calendar days from `date` to `other` (a day counts once its time
  // of day is reached).
  static qint64 distanceInDaysToDate(const QDateTime &date, const QDateTime &other);
  static qint64 daysOffsetBetweenStartDate(const QDateTime &start, const QDateTime &end);
  // Calendar days from today to the date's day (yesterday -1, tomorrow 1).
  static qint64 daysBetweenCurrentDateAndDate(const QDateTime &date);

  // ---- Comparisons ----
  static bool isEqualToDateIgnoringTime(const QDateTime &date, const QDateTime &other);
  static bool isToday(const QDateTime &date);
  static bool isTomorrow(const QDateTime &date);
  static bool isYesterday(const QDateTime &date);
  static bool isSameWeekAsDate(const QDateTime &date, const QDateTime &other);
  static bool isThisWeek(const QDateTime &date);
  static bool isNextWeek(const QDateTime &date);
  static bool isLastWeek(const QDateTime &date);
  static bool isSameMonthAsDate(const QDateTime &date, const QDateTime &other);
  static bool isThisMonth(const QDateTime &date);
  static bool isSameYearAsDate(const QDateTime &date, const QDateTime &other);
  static bool isThisYear(const QDateTime &date);
  static bool isNextYear(const QDateTime &date);
  static bool isLastYear(const QDateTime &date);
  static bool isEarlierThanDate(const QDateTime &date, const QDateTime &other);
  static bool isLaterThanDate(const QDateTime &date, const QDateTime &other);
  static bool isInFuture(const QDateTime &date);
  static bool isInPast(const QDateTime &date);
  static bool isTypicallyWeekend(const QDateTime &date);
  static bool isTypicallyWorkday(const QDateTime &date);

  // ---- Components (local calendar) ----
  static int year(const QDateTime &date);
  static int month(const QDateTime &date);
  static int day(const QDateTime &date);
  static int hour(const QDateTime &date);
  static int minute(const QDateTime &date);
  static int seconds(const QDateTime &date);
  // Week of the year; weeks start on the locale's first weekday.
  static int week(const QDateTime &date);
  // 1 = Sunday ... 7 = Saturday.
  static int weekday(const QDateTime &date);
  static int nthWeekday(const QDateTime &date);
  // Hour of now + 30 minutes.
  static int nearestHour();

 protected:
  static QDateTime now();
  static QDateTime local(const QDateTime &date);
};
