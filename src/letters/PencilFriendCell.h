#pragma once
// The rows of the pen-friend list: PencilFriendCell shows one pen friend
// (avatar, name, last place) and hands avatar taps to its delegate;
// NewPencilFriendsCell is the first row, "新的笔友", with the count of
// requests waiting for an answer. Both are 40·s + 20 high (s = W / 320).
#include <QPointer>
#include <QVariantMap>

#include "TableViewCell.h"

class QAbstractButton;
class QLabel;
namespace ui {
class Button;
class ImageView;
}  // namespace ui

class PencilFriendCellDelegate {
 public:
  virtual ~PencilFriendCellDelegate() = default;
  virtual void iconButtonPressedWithPersonDic(const QVariantMap &personDic) {}
};

class PencilFriendCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static inline const QString kReuseIdentifier = QStringLiteral("MyPencilFriendCell");

  PencilFriendCell(CellStyle style, const QString &reuseIdentifier);
  // The row's height in a list `width` points wide.
  static double cellHeight(double width);

  const QVariantMap &personDic() const { return personDic_; }
  void setPersonDic(const QVariantMap &personDic);
  PencilFriendCellDelegate *delegate() const { return delegate_; }
  void setDelegate(PencilFriendCellDelegate *delegate) { delegate_ = delegate; }

  QAbstractButton *imgButton() const { return imgButton_; }
  QLabel *nameLabel() const { return nameLabel_; }
  ui::ImageView *localImg() const { return localImg_; }
  QLabel *addressLabel() const { return addressLabel_; }
  QWidget *lineLabel() const { return lineLabel_; }

  void layoutSubviews() override;

 private:
  QVariantMap personDic_;
  PencilFriendCellDelegate *delegate_ = nullptr;
  QAbstractButton *imgButton_ = nullptr;
  QLabel *nameLabel_ = nullptr, *addressLabel_ = nullptr;
  ui::ImageView *localImg_ = nullptr;
  QWidget *lineLabel_ = nullptr;
};

class NewPencilFriendsCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static inline const QString kReuseIdentifier = QStringLiteral("NewFriendCell");

  NewPencilFriendsCell(CellStyle style, const QString &reuseIdentifier);
  // The row's height in a list `width` points wide.
  static double cellHeight(double width);

  QString badgeValue() const { return badgeValue_; }
  // Hidden for a count of 0 (or no number); "99+" from 100 on.
  void setBadgeValue(const QString &badgeValue);

  ui::ImageView *imgView() const { return imgView_; }
  QLabel *titleLabel() const { return titleLabel_; }
  QLabel *badgeLabel() const { return badgeLabel_; }
  QWidget *lineLabel() const { return lineLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  void placeBadge();

  QString badgeValue_;
  ui::ImageView *imgView_ = nullptr;
  QLabel *titleLabel_ = nullptr, *badgeLabel_ = nullptr;
  QWidget *lineLabel_ = nullptr;
};
