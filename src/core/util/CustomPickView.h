#pragma once
// A complete picker: the picker bar over a value wheel or a date wheel. On
// "确定" the delegate receives the chosen value as one text: the first
// column's entry, followed directly by the second column's entry when there
// are two or more columns. In date mode it receives the date "yyyy-MM-dd".
#include <QDate>
#include <QList>
#include <QStringList>
#include <QWidget>

#include "CommitPickValueView.h"
#include "DatePicker.h"
#include "PickerView.h"

class CustomPickViewDelegate {
 public:
  virtual ~CustomPickViewDelegate() = default;
  virtual void okButtonPressedWithValue(const QString &value) {}
};

class CustomPickView : public QWidget,
                       public CommitPickValueViewDelegate,
                       private ui::PickerViewDataSource,
                       private ui::PickerViewDelegate {
  Q_OBJECT
 public:
  static constexpr int kWheelHeight = 216;
  static constexpr int kDateType = 1;

  explicit CustomPickView(const QRect &frame, QWidget *parent = nullptr);
  static CustomPickView *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  int pickerType() const { return pickerType_; }
  // 1 shows the date wheel, any other value the value wheel.
  void setPickerType(int type);
  QList<QStringList> dataSourceArr() const { return dataSourceArr_; }
  void setDataSourceArr(const QList<QStringList> &columns);
  QDate minDate() const { return datePicker()->minimumDate(); }
  void setMinDate(const QDate &date);
  QDate maxDate() const { return datePicker()->maximumDate(); }
  void setMaxDate(const QDate &date);

  CommitPickValueView *commitPickValueView();
  ui::PickerView *pickerView();
  ui::DatePicker *datePicker() const;
  CustomPickViewDelegate *delegate() const { return delegate_; }
  void setDelegate(CustomPickViewDelegate *delegate) { delegate_ = delegate; }

  void okButtonPressed() override;
  void cancelButtonPressed() override {}

  // What "确定" would report now; null when there is nothing to report.
  QString chosenValue() const;

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  void placeParts();
  int numberOfComponentsInPickerView(ui::PickerView *) override { return int(dataSourceArr_.size()); }
  int numberOfRowsInComponent(ui::PickerView *, int component) override;
  QString titleForRow(ui::PickerView *, int row, int component) override;

  int pickerType_ = 0;
  QList<QStringList> dataSourceArr_;
  CommitPickValueView *bar_ = nullptr;
  ui::PickerView *pickerView_ = nullptr;
  ui::DatePicker *datePicker_ = nullptr;
  CustomPickViewDelegate *delegate_ = nullptr;
};
