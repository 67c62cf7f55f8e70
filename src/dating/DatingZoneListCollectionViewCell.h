#pragma once
// One profile of the dating grid: the avatar, the first three hobbies, the
// age and the first word of the place, with like and greet buttons that do
// nothing yet.
#include <QVariantMap>

#include "CollectionViewCell.h"

class QLabel;
class QPushButton;
namespace ui {
class Button;
class ImageView;
}

class DatingZoneListCollectionViewCell : public ui::CollectionViewCell {
  Q_OBJECT
 public:
  static const QString kIdentifier;

  explicit DatingZoneListCollectionViewCell(QWidget *parent = nullptr);

  QVariantMap data() const { return data_; }
  void setData(const QVariantMap &data);
  void prepareForReuse() override;

  ui::ImageView *img() const { return img_; }
  ui::Button *DZButton() const { return DZButton_; }
  QLabel *label1() const { return labels_[0]; }
  QLabel *label2() const { return labels_[1]; }
  QLabel *label3() const { return labels_[2]; }
  QLabel *ageLabel() const { return ageLabel_; }
  QLabel *addressLabel() const { return addressLabel_; }
  QPushButton *chatButton() const { return chatButton_; }

 protected:
  void resizeEvent(QResizeEvent *event) override;
  void paintEvent(QPaintEvent *event) override;

 private:
  QVariantMap data_;
  ui::ImageView *img_ = nullptr;
  ui::Button *DZButton_ = nullptr;
  QLabel *labels_[3] = {nullptr, nullptr, nullptr};
  QLabel *ageLabel_ = nullptr;
  QLabel *addressLabel_ = nullptr;
  QPushButton *chatButton_ = nullptr;
};
