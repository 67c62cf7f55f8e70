#pragma once
// Formats and parses instants with Unicode date patterns ("yyyy-MM-dd HH:mm",
// "ah:mm", "EEEE", "M月d日", quoted literals). Names (AM/PM markers, weekdays,
// months) come from the locale; digits are always ASCII so that texts sent to
// the server or stored keep one form on every device.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

class DateFormatter {
 public:
  // Locale is QLocale() (the device locale) and the zone is the clock's zone,
  // both taken when the formatter is made.
  DateFormatter();
  explicit DateFormatter(const QString &pattern);

  QString dateFormat() const { return pattern_; }
  void setDateFormat(const QString &pattern) { pattern_ = pattern; }
  QLocale locale() const { return locale_; }
  void setLocale(const QLocale &locale) { locale_ = locale; }
  QTimeZone timeZone() const { return zone_; }
  void setTimeZone(const QTimeZone &zone) { zone_ = zone; }

  // Empty (null) text for an invalid date.
  QString stringFromDate(const QDateTime &date) const;
  // Invalid date when the whole text does not match the pattern or names an
  // impossible date. Fields the pattern lacks default to 1970-01-01 00:00:00.
  QDateTime dateFromString(const QString &text) const;

  // True when the locale's short time pattern shows a 12-hour clock.
  static bool usesTwelveHourClock(const QLocale &locale);

 private:
  QString pattern_;
  QLocale locale_;
  QTimeZone zone_;
};
