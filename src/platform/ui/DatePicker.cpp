/*
 * Turns one date into three wheel columns and back, acting as its own data source and delegate.
 * The date is the state that counts: the setters clamp it to the limits, then sync() rebuilds the
 * columns and puts their rows on it. A turned column travels the other way, through
 * didSelectRow(), which alone calls onDateChanged.
 */
#include "DatePicker.h"

#include <algorithm>

#include "Clock.h"

namespace ui {

DatePicker::DatePicker(QWidget *parent) : PickerView(parent) {
  date_ = Clock::instance().currentDateTime().date();
  setDataSource(this);
  setDelegate(this);
  sync();
}

// Without limits the range moves with the date: for 2024 row 0 is 1924, and after a turn to 2025
// it is 1925.
int DatePicker::firstYear() const { return min_.isValid() ? min_.year() : date_.year() - kOpenYears; }
int DatePicker::lastYear() const { return max_.isValid() ? max_.year() : date_.year() + kOpenYears; }

QDate DatePicker::clamp(const QDate &date) const {
  QDate d = date;
  if (min_.isValid() && d < min_) d = min_;
  if (max_.isValid() && d > max_) d = max_;
  return d;
}

void DatePicker::setDate(const QDate &date, bool) {
  if (!date.isValid()) return;
  date_ = clamp(date);
  sync();
}

void DatePicker::setMinimumDate(const QDate &date) {
  min_ = date;
  if (min_.isValid() && max_.isValid() && max_ < min_) max_ = min_;
  date_ = clamp(date_);
  sync();
}

void DatePicker::setMaximumDate(const QDate &date) {
  max_ = date;
  if (min_.isValid() && max_.isValid() && min_ > max_) min_ = max_;
  date_ = clamp(date_);
  sync();
}

int DatePicker::numberOfRowsInComponent(PickerView *, int component) {
  if (component == 0) return lastYear() - firstYear() + 1;
  if (component == 1) return 12;
  return date_.daysInMonth();
}

QString DatePicker::titleForRow(PickerView *, int row, int component) {
  if (component == 0) return QStringLiteral("%1年").arg(firstYear() + row);
  if (component == 1) return QStringLiteral("%1月").arg(row + 1);
  return QStringLiteral("%1日").arg(row + 1);
}

void DatePicker::didSelectRow(PickerView *, int, int) {
  // The rows must be read before date_ changes, since firstYear() may depend on it.
  const int year = firstYear() + selectedRowInComponent(0);
  const int month = selectedRowInComponent(1) + 1;
  // A day past the end of the new month becomes its last day.
  const int day = std::min(selectedRowInComponent(2) + 1, QDate(year, month, 1).daysInMonth());
  date_ = clamp(QDate(year, month, day));
  sync();
  if (onDateChanged) onDateChanged(date_);
}

void DatePicker::sync() {
  // Reload first: the day column's row count follows the month of date_, 29 in February 2024 but
  // 31 in March.
  reloadAllComponents();
  selectRow(date_.year() - firstYear(), 0);
  selectRow(date_.month() - 1, 1);
  selectRow(date_.day() - 1, 2);
}

}  // namespace ui
