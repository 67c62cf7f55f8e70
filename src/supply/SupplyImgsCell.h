#pragma once
// The pictures of a post's page: up to nine small pictures in a grid of
// three columns (four make a two-by-two square); a tap reports the index.
#include <QList>
#include <QVariantMap>

#include "TableViewCell.h"

class QLabel;
class SupplyPictureButton;

class SupplyImgCellDelegate {
 public:
  virtual ~SupplyImgCellDelegate() = default;
  // Index of the tapped picture, from 0.
  virtual void imgButtonPressedWithTag(int index) {}
};

class SupplyImgsCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static constexpr int kButtons = 9;
  static constexpr int kFirstTag = 200;

  explicit SupplyImgsCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                          QWidget *parent = nullptr);

  // 0 without pictures; otherwise the rows of three (at most three rows)
  // times a square and its gap, plus 5.
  // W is the row's width.
  static double cellHeightWithSupplyDic(const QVariantMap &dic, double width);
  // Side of one square: (W - 20) / 3.
  static double squareSide(double width);

  QVariantMap supplyDic() const { return supplyDic_; }
  void setSupplyDic(const QVariantMap &dic);

  SupplyImgCellDelegate *delegate() const { return delegate_; }
  void setDelegate(SupplyImgCellDelegate *delegate) { delegate_ = delegate; }

  QLabel *lineLabel() const { return lineLabel_; }
  // The button with tag 200 + i; null outside 0 to 8.
  SupplyPictureButton *button(int i) const;

  void imgButtonPressed(SupplyPictureButton *sender);

 protected:
  void layoutSubviews() override;

 private:
  void initButtons();

  QVariantMap supplyDic_;
  SupplyImgCellDelegate *delegate_ = nullptr;
  QLabel *lineLabel_;
  QList<SupplyPictureButton *> buttons_;
};
