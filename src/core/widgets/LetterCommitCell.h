#pragma once
// A form row with one wide green button ("保存", "下一步").
#include <QPushButton>

#include "TableViewCell.h"

class LetterCommitCellDelegate {
 public:
  virtual ~LetterCommitCellDelegate() = default;
  virtual void commitButtonPressed() = 0;
};

class LetterCommitCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit LetterCommitCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                            QWidget *parent = nullptr);
  // The row's height in a table `tableWidth` wide; without one, the window's
  // width stands in (pages that follow a resize give their table's).
  static double cellHeight();
  static double cellHeight(double tableWidth);

  QPushButton *commitButton() const { return commitButton_; }
  void setCommitButtonString(const QString &title) { commitButton_->setText(title); }
  LetterCommitCellDelegate *delegate() const { return delegate_; }
  void setDelegate(LetterCommitCellDelegate *delegate) { delegate_ = delegate; }

 protected:
  void resizeEvent(QResizeEvent *event) override;

 private:
  QPushButton *commitButton_;
  LetterCommitCellDelegate *delegate_ = nullptr;
};
