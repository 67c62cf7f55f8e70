#pragma once
// A friend row with a tick button, an avatar and the name; a tap on the
// button flips it and tells the delegate with the row's entry.
#include <QLabel>
#include <QPushButton>
#include <QVariantMap>

#include "TableViewCell.h"

namespace ui {
class ImageView;
}

class ChoosePersonTableViewCellDelegate {
 public:
  virtual ~ChoosePersonTableViewCellDelegate() = default;
  // The button (its new state) and the row's entry.
  virtual void cellButtonDidClicked(QPushButton *button, const QVariantMap &userInfo) = 0;
};

class ChoosePersonTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit ChoosePersonTableViewCell(const QString &reuseIdentifier = QString(), QWidget *parent = nullptr);

  QPushButton *selectButton() const { return selectButton_; }
  ui::ImageView *headerView() const { return headerView_; }
  QLabel *name() const { return name_; }
  QVariantMap userInfo() const { return userInfo_; }
  void setUserInfo(const QVariantMap &entry) { userInfo_ = entry; }
  ChoosePersonTableViewCellDelegate *delegate() const { return delegate_; }
  void setDelegate(ChoosePersonTableViewCellDelegate *delegate) { delegate_ = delegate; }

  void buttonPressed();

 private:
  QPushButton *selectButton_;
  ui::ImageView *headerView_;
  QLabel *name_;
  QVariantMap userInfo_;
  ChoosePersonTableViewCellDelegate *delegate_ = nullptr;
};
