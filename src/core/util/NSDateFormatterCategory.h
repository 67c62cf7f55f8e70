#pragma once
// Formatter factories of the date texts.
#include "DateFormatter.h"

class NSDateFormatterCategory {
 public:
  static DateFormatter dateFormatter();
  static DateFormatter dateFormatterWithFormat(const QString &pattern);
  // "yyyy-MM-dd HH:mm:ss"
  static DateFormatter defaultDateFormatter();
};
