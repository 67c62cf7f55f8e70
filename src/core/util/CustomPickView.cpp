/*
 * Stacks a button bar over two wheels that share one area, with one of them shown at a time. This
 * object is the bar's delegate and the value wheel's data source and delegate, so both call back
 * into it. On a confirm press chosenValue reads the wheel that the current type selects, and the
 * text goes to the outer delegate.
 */
#include "CustomPickView.h"


CustomPickView::CustomPickView(const QRect &frame, QWidget *parent) : QWidget(parent) {
  const int barHeight = qRound(CommitPickValueView::inputAccessoryViewHeight(frame.width()));
  bar_ = new CommitPickValueView(QRect(0, 0, frame.width(), barHeight), this);
  bar_->setDelegate(this);
  pickerView_ = new ui::PickerView(this);
  pickerView_->setDataSource(this);
  pickerView_->setDelegate(this);
  datePicker_ = new ui::DatePicker(this);
  // The resize handler uses the bar and both wheels without a null check, so they are created
  // before the frame is set.
  setGeometry(frame);
  placeParts();
  setPickerType(0);
}

// The bar over the wheel, both as wide as the view now.
void CustomPickView::placeParts() {
  const int w = width();
  const int barHeight = bar_->height();
  bar_->resize(w, barHeight);
  pickerView_->setGeometry(0, barHeight, w, kWheelHeight);
  datePicker_->setGeometry(0, barHeight, w, kWheelHeight);
}

void CustomPickView::resizeEvent(QResizeEvent *event) {
  QWidget::resizeEvent(event);
  placeParts();
}

CustomPickView *CustomPickView::initWithFrame(const QRect &frame, QWidget *parent) {
  return new CustomPickView(frame, parent);
}

CommitPickValueView *CustomPickView::commitPickValueView() { return bar_; }
ui::PickerView *CustomPickView::pickerView() { return pickerView_; }
ui::DatePicker *CustomPickView::datePicker() const { return datePicker_; }

void CustomPickView::setPickerType(int type) {
  pickerType_ = type;
  datePicker_->setVisible(type == kDateType);
  pickerView_->setVisible(type != kDateType);
}

void CustomPickView::setDataSourceArr(const QList<QStringList> &columns) {
  dataSourceArr_ = columns;
  // The wheel asks for its columns, rows and titles through the methods below, so the new columns
  // are stored before the reload.
  pickerView_->reloadAllComponents();
}

void CustomPickView::setMinDate(const QDate &date) { datePicker_->setMinimumDate(date); }
void CustomPickView::setMaxDate(const QDate &date) { datePicker_->setMaximumDate(date); }

int CustomPickView::numberOfRowsInComponent(ui::PickerView *, int component) {
  // value() gives an empty list for a column out of range, which counts as no rows.
  return int(dataSourceArr_.value(component).size());
}

QString CustomPickView::titleForRow(ui::PickerView *, int row, int component) {
  return dataSourceArr_.value(component).value(row);
}

QString CustomPickView::chosenValue() const {
  if (pickerType_ == kDateType) return datePicker_->date().toString(QStringLiteral("yyyy-MM-dd"));
  // Only the first two columns are reported; an empty one leaves nothing to report.
  QString value(QLatin1String(""));
  for (int c = 0; c < qMin(2, int(dataSourceArr_.size())); ++c) {
    const int row = pickerView_->selectedRowInComponent(c);
    // One column without a valid row makes the whole result null, so a half-made choice is not
    // reported. With columns (1, 2) and (a, b), rows 1 and 0 give "2a".
    if (row < 0 || row >= dataSourceArr_[c].size()) return QString();
    value += dataSourceArr_[c][row];
  }
  return dataSourceArr_.isEmpty() ? QString() : value;
}

void CustomPickView::okButtonPressed() {
  const QString value = chosenValue();
  // Null means that there is nothing to report, and the press then ends here.
  if (value.isNull() || !delegate_) return;
  delegate_->okButtonPressedWithValue(value);
}
