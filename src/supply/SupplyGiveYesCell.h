#pragma once
// The likers row of a post's page: a thumb and the likers' names in blue,
// "觉得很赞" after up to three, "等觉得很赞" after the first three of more.
#include <QVariantList>

#include "TableViewCell.h"

class AttLabel;
class QLabel;
namespace ui {
class ImageView;
}

class SupplyGiveYesCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit SupplyGiveYesCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                             QWidget *parent = nullptr);

  // 10u + 12 for a row `width` points wide.
  static double cellHeight(double width);

  QVariantList giveYesArr() const { return giveYesArr_; }
  // Liker entries {"CRUID", "CRUName"}.
  void setGiveYesArr(const QVariantList &likers);

  QLabel *backgroundView1() const { return backgroundView1_; }
  ui::ImageView *yesImg() const { return yesImg_; }
  AttLabel *yesLabel() const { return yesLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  void applyText();

  QVariantList giveYesArr_;
  QLabel *backgroundView1_;
  ui::ImageView *yesImg_;
  AttLabel *yesLabel_;
};
