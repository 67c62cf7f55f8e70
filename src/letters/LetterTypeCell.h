#pragma once
// A form row that shows a value and leads on (the letter's type, its date):
// a title, the value beside it and the disclosure indicator. The owner
// chooses the value's alignment.
#include <QLabel>

#include "TableViewCell.h"

class LetterTypeCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit LetterTypeCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                          QWidget *parent = nullptr);
  // The row's height in a table `width` points wide.
  static double cellHeight(double width);

  QLabel *titleLabel() const { return titleLabel_; }
  QLabel *typeLabel() const { return typeLabel_; }
  QLabel *lineLabel() const { return lineLabel_; }
  QString titleString() const { return titleLabel_->text(); }
  void setTitleString(const QString &title);
  QString typeString() const { return typeLabel_->text(); }
  void setTypeString(const QString &value);

 protected:
  void layoutSubviews() override;

 private:
  QLabel *titleLabel_;
  QLabel *typeLabel_;
  QLabel *lineLabel_;
};
