/*
 * Builds a DateFormatter with no pattern, a given one or a fixed timestamp one; stringFromDate
 * creates a new formatter on each call and keeps none.
 */
#include "NSDateFormatterCategory.h"

DateFormatter NSDateFormatterCategory::dateFormatter() { return DateFormatter(); }

DateFormatter NSDateFormatterCategory::dateFormatterWithFormat(const QString &pattern) {
  return DateFormatter(pattern);
}

DateFormatter NSDateFormatterCategory::defaultDateFormatter() {
  return DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString NSDateFormatterCategory::stringFromDate(const QDateTime &date, const QString &pattern) {
  return dateFormatterWithFormat(pattern).stringFromDate(date);
}
