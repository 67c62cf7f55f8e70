#pragma once
// The row of one post in the member's own posts and in the favourites:
// avatar and publisher name at the left, title, time and one line of the
// text at the right, a separator under it.
#include <QVariantMap>

#include "TableViewCell.h"

class QLabel;
namespace ui {
class ImageView;
}

class SupplyOrDemandCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  // initWithStyle:reuseIdentifier:
  explicit SupplyOrDemandCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                              QWidget *parent = nullptr);

  QVariantMap supplyOrDemandDic() const { return supplyOrDemandDic_; }
  void setSupplyOrDemandDic(const QVariantMap &post);

  ui::ImageView *iconImg() const { return iconImg_; }
  QLabel *publisherLabel() const { return publisherLabel_; }
  QLabel *titleLabel() const { return titleLabel_; }
  QLabel *publishTimeLabel() const { return publishTimeLabel_; }
  QLabel *contentLabel() const { return contentLabel_; }
  QLabel *lineLabel() const { return lineLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  QVariantMap supplyOrDemandDic_;
  ui::ImageView *iconImg_;
  QLabel *publisherLabel_;
  QLabel *titleLabel_;
  QLabel *publishTimeLabel_;
  QLabel *contentLabel_;
  QLabel *lineLabel_;
};
