#pragma once
// Formatter factories of the date texts.
#include "DateFormatter.h"

class NSDateFormatterCategory {
 public:
  static DateFormatter dateFormatter();
  static DateFormatter dateFormatterWithFormat(const QString &pattern);
  // The text of `date` in `pattern`, through a formatter of that pattern.
  static QString stringFromDate(const QDateTime &date, const QString &pattern);
  // "yyyy-MM-dd HH:mm:ss"
  static DateFormatter defaultDateFormatter();
};
