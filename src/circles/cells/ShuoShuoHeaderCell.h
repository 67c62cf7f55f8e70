#pragma once
// The head of a circle post's detail: the publisher's avatar and name, the
// title, the time, the text and, for the circle's managers, the pin control.
#include <QLabel>
#include <QVariantMap>

#include "Button.h"
#include "CircleCellKit.h"
#include "TableViewCell.h"

class ShuoShuoHeaderCellDelegate {
 public:
  virtual ~ShuoShuoHeaderCellDelegate() = default;
  virtual void FBZIconBtnPressed() = 0;
  virtual void topPostBtnPressed() = 0;
};

class ShuoShuoHeaderCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  ShuoShuoHeaderCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static ShuoShuoHeaderCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  // The row's height for a post in a table `width` wide: its text's height
  // + 56s + 60 (s the width / 320).
  static double heightForPost(const QVariantMap &post, double width);
  void layoutSubviews() override;

  QVariantMap sourceDataDic() const { return sourceDataDic_; }
  void setSourceDataDic(const QVariantMap &post);
  bool isManager() const { return isManager_; }
  void setIsManager(bool manager);
  bool isAlreadyTopPost() const { return isAlreadyTopPost_; }
  void setIsAlreadyTopPost(bool pinned);
  ShuoShuoHeaderCellDelegate *delegate() const { return delegate_; }
  void setDelegate(ShuoShuoHeaderCellDelegate *delegate) { delegate_ = delegate; }

  CircleCellKit::RoundIconButton *FBZIconButton() const { return FBZIconButton_; }
  QLabel *FBZNameLabel() const { return FBZNameLabel_; }
  ui::Button *topPostBtn() const { return topPostBtn_; }
  QLabel *lineLabel() const { return lineLabel_; }
  QLabel *titleLabel() const { return titleLabel_; }
  QLabel *createTimeLabel() const { return createTimeLabel_; }
  QLabel *lineLabel1() const { return lineLabel1_; }
  QLabel *contentLabel() const { return contentLabel_; }

  void FBZIconButtonPressed();
  void topPostButtonPressed();
  void setFrames();

 private:
  QVariantMap sourceDataDic_;
  bool isManager_ = false;
  bool isAlreadyTopPost_ = false;
  ShuoShuoHeaderCellDelegate *delegate_ = nullptr;
  CircleCellKit::RoundIconButton *FBZIconButton_;
  QLabel *FBZNameLabel_;
  ui::Button *topPostBtn_;
  QLabel *lineLabel_;
  QLabel *titleLabel_;
  QLabel *createTimeLabel_;
  QLabel *lineLabel1_;
  QLabel *contentLabel_;
};
