#pragma once
// The dating list's filter panel: an age range, a height range in cm and a
// province with one of its cities, each of the last two chosen on a picker
// that takes the keyboard's place. 确定 tells the list. The values stay in
// the panel for as long as the list lives.
#include <QPointer>
#include <QVariantList>
#include <QWidget>

#include "CommitPickValueView.h"
#include "PickerView.h"
#include "TableView.h"

class QLineEdit;
class QPushButton;

class ScreeningViewDelegate {
 public:
  virtual ~ScreeningViewDelegate() = default;
  virtual void submiteButtonPressed() {}
  virtual bool respondsToSubmiteButtonPressed() const { return true; }
};

class ScreeningView : public QWidget,
                      public ui::TableViewDataSource,
                      public ui::TableViewDelegate,
                      public ui::PickerViewDataSource,
                      public ui::PickerViewDelegate,
                      public CommitPickValueViewDelegate {
  Q_OBJECT
 public:
  static const QString kProvinceFirstHint;  // "请先选择省份"

  explicit ScreeningView(QWidget *parent = nullptr);
  ~ScreeningView() override;
  static ScreeningView *initWithFrame(const QRect &frame, QWidget *parent = nullptr);

  ScreeningViewDelegate *delegate() const { return delegate_; }
  void setDelegate(ScreeningViewDelegate *delegate) { delegate_ = delegate; }

  ui::TableView *tableView() const { return tableView_; }
  QPushButton *submitButton() const { return submitButton_; }
  QWidget *keyboardView() const { return keyboardView_; }
  CommitPickValueView *commitPickValueView() const { return commitPickValueView_; }
  ui::PickerView *pickerView() const { return pickerView_; }
  QVariantList pickerData() const { return pickerData_; }
  bool isCity() const { return isCity_; }
  QString provinceID() const { return provinceID_; }
  QString cityID() const { return cityID_; }
  QLineEdit *age1() const { return age1_; }
  QLineEdit *age2() const { return age2_; }
  QLineEdit *height1() const { return height1_; }
  QLineEdit *height2() const { return height2_; }
  QLineEdit *city1() const { return city1_; }
  QLineEdit *city2() const { return city2_; }

  void submitButtonPressed();
  // Whether a city field may open its picker (and what the picker then holds).
  bool textFieldShouldBeginEditing(QLineEdit *field);
  // Ends editing in the panel: whatever field has the focus lets it go.
  void endEditing();

  // Accessory bar.
  void okButtonPressed() override;
  void cancelButtonPressed() override;

  // Table.
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // Picker.
  int numberOfComponentsInPickerView(ui::PickerView *picker) override;
  int numberOfRowsInComponent(ui::PickerView *picker, int component) override;
  QString titleForRow(ui::PickerView *picker, int row, int component) override;
  void didSelectRow(ui::PickerView *picker, int row, int component) override;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  // The parts that follow the panel's width.
  void place();
  double rowHeight() const;
  QLineEdit *makeField(const QRect &frame, QWidget *parent);

  ScreeningViewDelegate *delegate_ = nullptr;
  ui::TableView *tableView_ = nullptr;
  QPushButton *submitButton_ = nullptr;
  QWidget *keyboardView_ = nullptr;
  CommitPickValueView *commitPickValueView_ = nullptr;
  ui::PickerView *pickerView_ = nullptr;
  QVariantList pickerData_;
  bool isCity_ = false;
  QString provinceID_, cityID_;
  QLineEdit *age1_ = nullptr, *age2_ = nullptr, *height1_ = nullptr, *height2_ = nullptr;
  QLineEdit *city1_ = nullptr, *city2_ = nullptr;
  ui::TableViewCell *rows_[3] = {nullptr, nullptr, nullptr};
  QPointer<QLineEdit> approved_;  // a city field let through by its press
};
