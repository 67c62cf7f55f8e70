#pragma once
// A row of the supply and demand list: the poster's round avatar and name,
// the title, the "供应"/"需求" badge, the time and one line of the text.
// A tap on the avatar goes to the delegate with the row.
#include <QAbstractButton>
#include <QLabel>
#include <QVariantMap>

#include "TableViewCell.h"

class AllSupplyOrDemandCellDelegate {
 public:
  virtual ~AllSupplyOrDemandCellDelegate() = default;
  virtual void iconPressedWithRow(int row) {}
};

// The round avatar: the button's picture clipped to a circle.
class SupplyAvatarButton : public QAbstractButton {
  Q_OBJECT
 public:
  explicit SupplyAvatarButton(QWidget *parent = nullptr) : QAbstractButton(parent) {}

 protected:
  void paintEvent(QPaintEvent *event) override;
};

class AllSupplyOrDemandCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kReuseIdentifier;  // "supplyAndDemandCell"

  explicit AllSupplyOrDemandCell(const QString &reuseIdentifier = kReuseIdentifier, QWidget *parent = nullptr);

  QVariantMap supplyOrDemandDic() const { return supplyOrDemandDic_; }
  // Keeps the post, fills the subviews and lays them out.
  void setSupplyOrDemandDic(const QVariantMap &post);
  int row() const { return row_; }
  void setRow(int row) { row_ = row; }
  AllSupplyOrDemandCellDelegate *delegate() const { return delegate_; }
  void setDelegate(AllSupplyOrDemandCellDelegate *delegate) { delegate_ = delegate; }

  SupplyAvatarButton *iconButton() const { return icon_; }
  QLabel *publisherLabel() const { return publisher_; }
  QLabel *titleLabel() const { return title_; }
  QLabel *typeLabel() const { return type_; }
  QLabel *timeLabel() const { return time_; }
  QLabel *contentLabel() const { return content_; }
  QWidget *separatorLine() const { return separator_; }

  // 36W/320 + 30 for a row `width` points wide.
  static double cellHeight(double width);

 protected:
  void layoutSubviews() override;

 private:
  QVariantMap supplyOrDemandDic_;
  int row_ = 0;
  AllSupplyOrDemandCellDelegate *delegate_ = nullptr;
  SupplyAvatarButton *icon_;
  QLabel *publisher_, *title_, *type_, *time_, *content_;
  QWidget *separator_;
};
