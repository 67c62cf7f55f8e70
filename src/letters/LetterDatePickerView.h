#pragma once
// The panel that picks a date for the letter pages: a button bar ("取消",
// a title, the OK text) over a date wheel. The OK text names the owner's
// mode: "确定" (the letter's date) keeps "取消"; " 确定 " (the delivery date)
// and "发送" (the reader's send date) hide it. The wheel runs from the
// earliest date to 7300 days after it.
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

namespace ui {
class DatePicker;
}

class LetterDatePickerViewDelegate {
 public:
  virtual ~LetterDatePickerViewDelegate() = default;
  virtual void okButtonPressedWithDateString(const QString &dateString, const QDateTime &date) = 0;
  virtual void cancelButtonPressed() = 0;
};

class LetterDatePickerView : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kLetterDateOk = QStringLiteral("确定");
  static inline const QString kDeliveryOk = QStringLiteral(" 确定 ");
  static inline const QString kSendOk = QStringLiteral("发送");
  // 7300 days.
  static constexpr qint64 kSpanSeconds = 630720000;

  explicit LetterDatePickerView(const QRect &frame, QWidget *parent = nullptr);
  static LetterDatePickerView *initWithFrame(const QRect &frame, QWidget *parent = nullptr);
  // The panel's height when it is `width` points wide.
  static double cellHeight(double width);

  QLabel *titleLabel() const { return titleLabel_; }
  QPushButton *cancelButton() const { return cancelButton_; }
  QPushButton *okButton() const { return okButton_; }
  ui::DatePicker *datePicker() const { return datePicker_; }
  QLabel *lineLabel() const { return lineLabel_; }
  QLabel *lineLabel1() const { return lineLabel1_; }

  QString titleString() const { return titleLabel_->text(); }
  void setTitleString(const QString &title) { titleLabel_->setText(title); }
  QString okButtonString() const { return okButtonString_; }
  void setOkButtonString(const QString &text);
  QDateTime minDate() const { return minDate_; }
  void setMinDate(const QDateTime &date);
  LetterDatePickerViewDelegate *delegate() const { return delegate_; }
  void setDelegate(LetterDatePickerViewDelegate *delegate) { delegate_ = delegate; }

  // "yyyy-MM-dd" of the wheel's date, and the date (the earliest date's time of day).
  QString dateString() const;
  QDateTime pickedDate() const;
  void okButtonPressed();
  void cancelButtonPressed();

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  QLabel *lineLabel_;
  QPushButton *cancelButton_;
  QLabel *titleLabel_;
  QPushButton *okButton_;
  QLabel *lineLabel1_;
  ui::DatePicker *datePicker_;
  QString okButtonString_;
  QDateTime minDate_;
  LetterDatePickerViewDelegate *delegate_ = nullptr;
};
