#pragma once
// The row between a post's pictures and its comments: where the post comes
// from, its place ("位置未知" in grey when it has none), its read count and
// the like button. A like tap only tells the delegate; the row changes
// nothing itself.
#include <QLabel>
#include <QString>
#include <QVariantMap>

#include "Button.h"
#include "ImageView.h"
#include "TableViewCell.h"

class MiddleCellDelegate {
 public:
  virtual ~MiddleCellDelegate() = default;
  virtual void giveYesOrCancelYesBtnPressed() {}
};

class ShuoShuoMiddleCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  ShuoShuoMiddleCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent = nullptr);
  static ShuoShuoMiddleCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  static QColor addressColor();  // RGB(30,133,180)

  QVariantMap sourceDataDic() const { return sourceDataDic_; }
  void setSourceDataDic(const QVariantMap &record);
  // YES shows "dainzh", NO "dianz"; the flag is not kept.
  void setGiveYesOrNo(bool liked);
  MiddleCellDelegate *delegate() const { return delegate_; }
  void setDelegate(MiddleCellDelegate *delegate) { delegate_ = delegate; }

  QString addressStr() const { return addressStr_; }
  QColor addressTextColor() const { return addressTextColor_; }
  // The name of the like button's picture as last set ("" before any).
  QString likeImageName() const { return likeImageName_; }

  QLabel *lineLabel() const { return lineLabel_; }
  QLabel *comeFromTitleLabel() const { return comeFromTitleLabel_; }
  QLabel *comeFromLabel() const { return comeFromLabel_; }
  ui::ImageView *addressImg() const { return addressImg_; }
  QLabel *addressLabel() const { return addressLabel_; }
  QLabel *readCountLabel() const { return readCountLabel_; }
  ui::Button *giveYesOrNoBtn() const { return giveYesOrNoBtn_; }

  void giveYesOrNoBtnPressed();
  void setFrames();

 protected:
  void layoutSubviews() override;

 private:
  QVariantMap sourceDataDic_;
  QString addressStr_;
  QString likeImageName_;
  QColor addressTextColor_ = Qt::gray;
  MiddleCellDelegate *delegate_ = nullptr;
  QLabel *lineLabel_;
  QLabel *comeFromTitleLabel_;
  QLabel *comeFromLabel_;
  ui::ImageView *addressImg_;
  QLabel *addressLabel_;
  QLabel *readCountLabel_;
  ui::Button *giveYesOrNoBtn_;
};
