#pragma once
// A date wheel: year, month and day columns ("2024年", "5月", "12日") kept
// between an optional earliest and latest date. The shown date is always a
// real calendar day inside the limits.
#include <QDate>
#include <functional>

#include "PickerView.h"

namespace ui {

class DatePicker : public PickerView, private PickerViewDataSource, private PickerViewDelegate {
  Q_OBJECT
 public:
  explicit DatePicker(QWidget *parent = nullptr);
  using PickerView::numberOfRowsInComponent;
  using PickerView::titleForRow;

  QDate date() const { return date_; }
  // Clamped to the limits; an invalid date is ignored.
  void setDate(const QDate &date, bool animated = false);
  QDate minimumDate() const { return min_; }
  QDate maximumDate() const { return max_; }
  // An invalid date removes the limit. A limit past the other one moves
  // that one along, so the range is never empty.
  void setMinimumDate(const QDate &date);
  void setMaximumDate(const QDate &date);

  // Called after the member turned a column.
  std::function<void(const QDate &)> onDateChanged;

  // Years offered when there is no limit: this many either side of the date.
  static constexpr int kOpenYears = 100;

 private:
  int numberOfComponentsInPickerView(PickerView *) override { return 3; }
  int numberOfRowsInComponent(PickerView *, int component) override;
  QString titleForRow(PickerView *, int row, int component) override;
  void didSelectRow(PickerView *, int row, int component) override;

  int firstYear() const;
  int lastYear() const;
  QDate clamp(const QDate &date) const;
  void sync();

  QDate date_;
  QDate min_, max_;
};

}  // namespace ui
