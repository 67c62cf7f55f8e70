#pragma once
// The poster row at the top of a post's page: avatar, name, the gender and
// three fixed badges, and the favourite button, whose tap goes to the screen.
#include <QVariantList>
#include <QVariantMap>

#include "TableViewCell.h"

class QLabel;
class SupplyPictureButton;
namespace ui {
class ImageView;
}

class SupplyHeaderCellDelegate {
 public:
  virtual ~SupplyHeaderCellDelegate() = default;
  // "%@" of the post's "ID".
  virtual void collectBtnPressedWithID(const QString &postId) {}
};

class SupplyHeaderCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit SupplyHeaderCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                            QWidget *parent = nullptr);

  // 60u + 20.
  // 60W/320 + 20 for a row `width` points wide.
  static double cellHeight(double width);

  QVariantMap supplyDic() const { return supplyDic_; }
  void setSupplyDic(const QVariantMap &dic);
  QString headImgStr() const { return headImgStr_; }
  // An empty path shows the placeholder "moren".
  void setHeadImgStr(const QString &path);
  QVariantList actionStatusArr() const { return actionStatusArr_; }
  void setActionStatusArr(const QVariantList &flags);

  SupplyHeaderCellDelegate *delegate() const { return delegate_; }
  void setDelegate(SupplyHeaderCellDelegate *delegate) { delegate_ = delegate; }

  SupplyPictureButton *iconBtn() const { return iconBtn_; }
  QLabel *nameLabel() const { return nameLabel_; }
  ui::ImageView *genderImg() const { return genderImg_; }
  ui::ImageView *creditImg() const { return creditImg_; }
  ui::ImageView *trueNameImg() const { return trueNameImg_; }
  ui::ImageView *goldenImg() const { return goldenImg_; }
  SupplyPictureButton *collectBtn() const { return collectBtn_; }
  QLabel *lineLabel() const { return lineLabel_; }

  void collectBtnPressed();

 protected:
  void layoutSubviews() override;

 private:
  QVariantMap supplyDic_;
  QString headImgStr_;
  QVariantList actionStatusArr_;
  SupplyHeaderCellDelegate *delegate_ = nullptr;
  SupplyPictureButton *iconBtn_;
  QLabel *nameLabel_;
  ui::ImageView *genderImg_;
  ui::ImageView *creditImg_;
  ui::ImageView *trueNameImg_;
  ui::ImageView *goldenImg_;
  SupplyPictureButton *collectBtn_;
  QLabel *lineLabel_;
};
