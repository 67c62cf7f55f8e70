#pragma once
// A form row of the letter pages: a title, a one-line field and an optional
// small button. It keeps no letter data: the owner sets title, hint, value
// and place, and hears every edit through the delegate.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class QValidator;

#include "IndexPath.h"
#include "TableViewCell.h"

class LetterCommonCellDelegate {
 public:
  virtual ~LetterCommonCellDelegate() = default;
  virtual void inputMessageDidEditEndWithString(const QString &text, const ui::IndexPath &index) = 0;
  virtual void inputMessageShouldEditingWithIndex(const ui::IndexPath &index) {}
  virtual void textFieldDidBeginEditing() {}
  virtual void actionButtonPressed() {}
};

class LetterCommonCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  // The title whose field takes a mobile number of at most 11 characters.
  static inline const QString kPhoneTitle = QStringLiteral("手机号：");
  static constexpr int kPhoneLength = 11;

  // initWithStyle:reuseIdentifier:
  explicit LetterCommonCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                            QWidget *parent = nullptr);

  // The row's height in a table `width` points wide.
  static double cellHeight(double width);

  QLabel *titleLabel() const { return titleLabel_; }
  QLineEdit *inputTF() const { return inputTF_; }
  QPushButton *actionButton() const { return actionButton_; }
  QLabel *lineLabel() const { return lineLabel_; }

  QString titleString() const { return titleString_; }
  void setTitleString(const QString &title);
  QString placeholderString() const { return inputTF_->placeholderText(); }
  void setPlaceholderString(const QString &hint);
  QString valueString() const { return inputTF_->text(); }
  void setValueString(const QString &value);
  QString buttonString() const { return actionButton_->text(); }
  void setButtonString(const QString &title);
  bool isShowButton() const { return isShowButton_; }
  void setIsShowButton(bool shown);
  ui::IndexPath index() const { return index_; }
  void setIndex(const ui::IndexPath &index) { index_ = index; }
  LetterCommonCellDelegate *delegate() const { return delegate_; }
  void setDelegate(LetterCommonCellDelegate *delegate) { delegate_ = delegate; }
  // Rows that only show a value (the recipient's name and number).
  void setEditable(bool editable);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void layoutSubviews() override;

 private:
  QFont rowFont() const;
  void relayout();

  QLabel *titleLabel_;
  QLineEdit *inputTF_;
  QPushButton *actionButton_;
  QLabel *lineLabel_;
  QValidator *phoneValidator_ = nullptr;
  QString titleString_;
  bool isShowButton_ = false;
  ui::IndexPath index_;
  LetterCommonCellDelegate *delegate_ = nullptr;
};
