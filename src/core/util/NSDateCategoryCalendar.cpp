// Comparisons and calendar components of NSDateCategory.
#include "NSDateCategory.h"
#include "Clock.h"
#include <QLocale>
#include <cstdlib>

namespace {

// Week of the year with weeks starting on `firstDay`. A locale whose week
// starts on Monday counts as ISO 8601 does; otherwise week 1 is the week
// holding January 1, and the last days of December that share a week with
// the next January 1 belong to week 1.
int weekOfYear(const QDate &d, Qt::DayOfWeek firstDay) {
  // Under ISO rules early January can belong to the last week of the year before: January 1, 2021
  // gives 53.
  if (firstDay == Qt::Monday) return d.weekNumber();
  const QDate jan1(d.year(), 1, 1);
  // Days between the start of the week and January 1; adding 7 keeps the remainder from going
  // negative. For 2025, January 1 is a Wednesday, so with weeks from Sunday the offset is (3 - 7 +
  // 7) % 7 = 3.
  const int offset = (jan1.dayOfWeek() - firstDay + 7) % 7;
  // With offset 3, January 4 gives (3 + 3) / 7 + 1 = 1 and January 5, a Sunday, gives (4 + 3) / 7
  // + 1 = 2.
  int week = (d.dayOfYear() - 1 + offset) / 7 + 1;
  const QDate nextJan1(d.year() + 1, 1, 1);
  const int nextOffset = (nextJan1.dayOfWeek() - firstDay + 7) % 7;
  // January 1, 2026 is a Thursday, offset 4 from Sunday, so December 28 to 31 become week 1 and
  // December 27 keeps its number. With offset 0 January 1 opens a week of its own and December is
  // left alone.
  if (nextOffset != 0 && d.daysTo(nextJan1) <= nextOffset) week = 1;
  return week;
}

}  // namespace

// Both dates are moved to the clock's zone first, so instants given in different zones compare by
// the same calendar.
bool NSDateCategory::isEqualToDateIgnoringTime(const QDateTime &date, const QDateTime &other) {
  return date.isValid() && other.isValid() && local(date).date() == local(other).date();
}

bool NSDateCategory::isToday(const QDateTime &date) { return isEqualToDateIgnoringTime(date, now()); }
bool NSDateCategory::isTomorrow(const QDateTime &date) { return isEqualToDateIgnoringTime(date, dateTomorrow()); }
bool NSDateCategory::isYesterday(const QDateTime &date) { return isEqualToDateIgnoringTime(date, dateYesterday()); }

bool NSDateCategory::isSameWeekAsDate(const QDateTime &date, const QDateTime &other) {
  if (!date.isValid() || !other.isValid()) return false;
  // The year is not compared, because December 31 and January 2 can share week 1. The distance
  // check below then rules out the same week number in another year.
  if (week(date) != week(other)) return false;
  // 604800 seconds are seven days; two moments in one week normally lie closer than that.
  return std::llabs(date.msecsTo(other)) < 604800LL * 1000;
}

bool NSDateCategory::isThisWeek(const QDateTime &date) { return isSameWeekAsDate(date, now()); }
// Moves now by seven days and asks whether that moment shares the date's week.
bool NSDateCategory::isNextWeek(const QDateTime &date) { return isSameWeekAsDate(date, now().addSecs(604800)); }
bool NSDateCategory::isLastWeek(const QDateTime &date) { return isSameWeekAsDate(date, now().addSecs(-604800)); }

bool NSDateCategory::isSameMonthAsDate(const QDateTime &date, const QDateTime &other) {
  if (!date.isValid() || !other.isValid()) return false;
  const QDate a = local(date).date(), b = local(other).date();
  // The year is needed too, or May of two different years would match.
  return a.year() == b.year() && a.month() == b.month();
}

bool NSDateCategory::isThisMonth(const QDateTime &date) { return isSameMonthAsDate(date, now()); }

bool NSDateCategory::isSameYearAsDate(const QDateTime &date, const QDateTime &other) {
  return date.isValid() && other.isValid() && local(date).date().year() == local(other).date().year();
}

bool NSDateCategory::isThisYear(const QDateTime &date) { return isSameYearAsDate(date, now()); }
// Compares year numbers instead of shifting now by 365 days, so leap years make no difference.
bool NSDateCategory::isNextYear(const QDateTime &date) { return date.isValid() && year(date) == year(now()) + 1; }
bool NSDateCategory::isLastYear(const QDateTime &date) { return date.isValid() && year(date) == year(now()) - 1; }

// Compares instants, whatever zone each date carries. An invalid date is neither earlier nor
// later, so a false here does not mean "later or equal".
bool NSDateCategory::isEarlierThanDate(const QDateTime &date, const QDateTime &other) {
  return date.isValid() && other.isValid() && date < other;
}
bool NSDateCategory::isLaterThanDate(const QDateTime &date, const QDateTime &other) {
  return date.isValid() && other.isValid() && date > other;
}
// A date equal to now is neither in the future nor in the past.
bool NSDateCategory::isInFuture(const QDateTime &date) { return isLaterThanDate(date, now()); }
bool NSDateCategory::isInPast(const QDateTime &date) { return isEarlierThanDate(date, now()); }

bool NSDateCategory::isTypicallyWeekend(const QDateTime &date) {
  // An invalid date gives weekday 0 and so is not a weekend.
  const int w = weekday(date);
  return w == 1 || w == 7;
}
// The validity check is needed here, as "not a weekend" alone would hold for an invalid date.
bool NSDateCategory::isTypicallyWorkday(const QDateTime &date) { return date.isValid() && !isTypicallyWeekend(date); }

int NSDateCategory::year(const QDateTime &date) { return date.isValid() ? local(date).date().year() : 0; }
int NSDateCategory::month(const QDateTime &date) { return date.isValid() ? local(date).date().month() : 0; }
int NSDateCategory::day(const QDateTime &date) { return date.isValid() ? local(date).date().day() : 0; }
// 0 stands for midnight as well as for an invalid date, so callers who must tell them apart check
// isValid first. The same goes for minute and seconds.
int NSDateCategory::hour(const QDateTime &date) { return date.isValid() ? local(date).time().hour() : 0; }
int NSDateCategory::minute(const QDateTime &date) { return date.isValid() ? local(date).time().minute() : 0; }
int NSDateCategory::seconds(const QDateTime &date) { return date.isValid() ? local(date).time().second() : 0; }

// The first weekday comes from the default locale, so one date can have different week numbers
// under different locales.
int NSDateCategory::week(const QDateTime &date) {
  return date.isValid() ? weekOfYear(local(date).date(), QLocale().firstDayOfWeek()) : 0;
}

int NSDateCategory::weekday(const QDateTime &date) {
  // Qt counts Monday = 1 ... Sunday = 7.
  return date.isValid() ? local(date).date().dayOfWeek() % 7 + 1 : 0;
}

// Days 1 to 7 give 1, days 8 to 14 give 2, and days 29 to 31 give 5.
int NSDateCategory::nthWeekday(const QDateTime &date) {
  return date.isValid() ? (local(date).date().day() - 1) / 7 + 1 : 0;
}

// 10:29 gives 10, 10:30 gives 11, and 23:40 wraps to 0.
int NSDateCategory::nearestHour() { return hour(now().addSecs(1800)); }
