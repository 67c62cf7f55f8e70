#pragma once
// The head of a circle's page: its avatar, name, member and post counts
// (read from the feed's "Tags") and the buttons to its notices and album.
#include <QPointer>
#include <QString>

#include "TableViewCell.h"

class AttLabel;
class QLabel;
class QAbstractButton;
class QPushButton;

class IntoCircleHeaderCellDelegate {
 public:
  virtual ~IntoCircleHeaderCellDelegate() = default;
  virtual void noticeButtonPressedWithCircleId(const QString &circleId) {}
  virtual void picturesButtonPressedWithCircleId(const QString &circleId) {}
};

class IntoCircleHeaderCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  IntoCircleHeaderCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static IntoCircleHeaderCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);
  // The row's height at a table's width.
  static double heightForWidth(double width);
  void layoutSubviews() override;

  QString circleId() const { return circleId_; }
  void setCircleId(const QString &circleId) { circleId_ = circleId; }
  QString circleName() const { return circleName_; }
  void setCircleName(const QString &name);
  QString intoCircleStr() const { return intoCircleStr_; }
  // Reads the counts and the avatar; a text it cannot read shows empty
  // counts and the placeholder.
  void setIntoCircleStr(const QString &tags);
  IntoCircleHeaderCellDelegate *delegate() const { return delegate_; }
  void setDelegate(IntoCircleHeaderCellDelegate *delegate) { delegate_ = delegate; }

  QString memberSum() const { return memberSum_; }
  QString shuoShuoSum() const { return shuoShuoSum_; }
  QString circleIconStr() const { return circleIconStr_; }
  QAbstractButton *circleIconBtn() const { return circleIconBtn_; }
  QLabel *circleNameLabel() const { return circleNameLabel_; }
  AttLabel *circleMemberLabel() const { return circleMemberLabel_; }
  AttLabel *shuoshuoSumLabel() const { return shuoshuoSumLabel_; }
  QPushButton *noticeButton() const { return noticeButton_; }
  QPushButton *picturesButton() const { return picturesButton_; }

 private:
  void showCounts();

  QString circleId_, circleName_, intoCircleStr_;
  QString memberSum_, shuoShuoSum_, circleIconStr_;
  QAbstractButton *circleIconBtn_;
  QLabel *circleNameLabel_;
  AttLabel *circleMemberLabel_;
  AttLabel *shuoshuoSumLabel_;
  QPushButton *noticeButton_;
  QPushButton *picturesButton_;
  IntoCircleHeaderCellDelegate *delegate_ = nullptr;
};
