#pragma once
// The first row of a comment floor: the writer's avatar and name, the mark
// "楼主" (the post's publisher opened the floor) or "层主", "%ld楼", the
// time and the text; a rule under it when the floor has replies.
#include <QLabel>
#include <QString>
#include <QVariantMap>

#include "Button.h"
#include "CircleCellKit.h"
#include "TableViewCell.h"

class LouPLCellDelegate {
 public:
  virtual ~LouPLCellDelegate() = default;
  virtual void PLIconBtnPressedWithCruid(const QString &cruid) = 0;
};

class LouPLCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  LouPLCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static LouPLCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  // The row's height for a floor in a table `width` wide: its text's height
  // + 24s + 35 (s the width / 320).
  static double heightForFloor(const QVariantMap &floor, double width);
  void layoutSubviews() override;

  qint64 floor() const { return floor_; }
  void setFloor(qint64 floor) { floor_ = floor; }
  QString FBZId() const { return FBZId_; }
  void setFBZId(const QString &id) { FBZId_ = id; }
  QVariantMap perPLDic() const { return perPLDic_; }
  void setPerPLDic(const QVariantMap &floor);
  qint64 floorOwnerCRUID() const { return floorOwnerCRUID_; }
  LouPLCellDelegate *delegate() const { return delegate_; }
  void setDelegate(LouPLCellDelegate *delegate) { delegate_ = delegate; }

  QLabel *lineLabel() const { return lineLabel_; }
  CircleCellKit::RoundIconButton *PLIconBtn() const { return PLIconBtn_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *buildOwnerLabel() const { return buildOwnerLabel_; }
  QLabel *floorOwnerLabel() const { return floorOwnerLabel_; }
  QLabel *floorLabel() const { return floorLabel_; }
  QLabel *sendTimeLabel() const { return sendTimeLabel_; }
  QLabel *contentLabel() const { return contentLabel_; }
  QLabel *lineLabel1() const { return lineLabel1_; }

  void PLIconBtnPressed();
  void setFrames();

 private:
  qint64 floor_ = 0;
  QString FBZId_;
  QVariantMap perPLDic_;
  qint64 floorOwnerCRUID_ = 0;
  LouPLCellDelegate *delegate_ = nullptr;
  QLabel *lineLabel_;
  CircleCellKit::RoundIconButton *PLIconBtn_;
  QLabel *nameLabel_;
  QLabel *buildOwnerLabel_;
  QLabel *floorOwnerLabel_;
  QLabel *floorLabel_;
  QLabel *sendTimeLabel_;
  QLabel *contentLabel_;
  QLabel *lineLabel1_;
};
