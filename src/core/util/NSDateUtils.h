#pragma once
// Fixed-format date texts and date construction. The arithmetic,
// comparisons and components are shared with NSDateCategory (one
// implementation serves both names).
#include "NSDateCategory.h"

class NSDateUtils : public NSDateCategory {
 public:
  // ---- Fixed-format texts ----
  static QString stringTime(const QDateTime &date);                 // "HH:mm"
  static QString timeHourMinute(const QDateTime &date);             // "HH:mm"
  static QString timeHourMinuteWithPrefix(const QDateTime &date);   // "上午HH:mm" / "下午HH:mm"
  static QString timeHourMinuteWithSuffix(const QDateTime &date);   // "amHH:mm" / "pmHH:mm"
  static QString timeHourMinuteWithPrefix(const QDateTime &date, bool prefix, bool suffix);
  static QString stringYearMonthDay(const QDateTime &date);         // "yyyy-MM-dd"
  // A null date means now.
  static QString stringYearMonthDayWithDate(const QDateTime &date = QDateTime());
  static QString stringMonthDay(const QDateTime &date);             // "MM.dd"
  static QString dateMonthDayWithDate(const QDateTime &date = QDateTime());
  static QString stringYearMonthDayHourMinuteSecond(const QDateTime &date);  // "yyyy-MM-dd HH:mm:ss"
  static QString string(const QDateTime &date);
  static QString stringCutSeconds(const QDateTime &date);           // "yyyy-MM-dd HH:mm"
  static QString stringWithFormat(const QDateTime &date, const QString &pattern);
  // "今天", "明天", "昨天" or "yyyy-MM-dd".
  static QString stringYearMonthDayCompareToday(const QDateTime &date);
  // Now as local wall-clock time, "yyyy-MM-dd HH:mm:ss".
  static QString stringLoacalDate();
  // Today's weekday name, "星期日" ... "星期六".
  static QString weekdayString();

  static QString dateFormatString();
  static QString timeFormatString();
  static QString timestampFormatString();
  static QString dbFormatString();
  static QString timestampFormatStringSubSeconds();

  // Parses with "yyyy-MM-dd HH:mm:ss" or the given pattern; null when the
  // text does not parse.
  static QDateTime dateFromString(const QString &text);
  static QDateTime dateFromString(const QString &text, const QString &pattern);

  // ---- Construction (Gregorian, local time; out-of-range fields carry over) ----
  static QDateTime dateWithYear(int year, int month, int day, int hour, int minute, int second);
  static QDateTime dateWithHour(int hour, int minute);
  // Start of the date's day (null date means now).
  static QDateTime dateStandardFormatTimeZeroWithDate(const QDateTime &date = QDateTime());

  static int second(const QDateTime &date);
};
