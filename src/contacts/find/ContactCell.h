#pragma once
// One address-book contact on the matching page: round avatar, name, phone
// and one action button whose title says what a tap does ("添加", "邀请",
// "选择") or what was done ("已添加", "自己", "已请求", "已邀请").
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>

#include "TableViewCell.h"

class QLabel;
namespace ui {
class ImageView;
}

class ContactCellDelegate {
 public:
  virtual ~ContactCellDelegate() = default;
  virtual void addToMyFriendWithCruid(const QString &cruid, qint64 row, qint64 section) {}
  virtual void inviteToUserWithPhone(const QString &phone, qint64 row, qint64 section) {}
  virtual void chooseFriendToLetterWithName(const QString &name, const QString &phone, const QString &cruid) {}
};

class ContactCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  explicit ContactCell(const QString &reuseIdentifier = QStringLiteral("ContactCell"), QWidget *parent = nullptr);

  // Screen width × 40/320 + 20.
  // A row's height in a list `width` points wide.
  static double cellHeight(double width);

  int type() const { return type_; }
  void setType(int type) { type_ = type; }
  qint64 row() const { return row_; }
  void setRow(qint64 row) { row_ = row; }
  qint64 section() const { return section_; }
  void setSection(qint64 section) { section_ = section; }
  QVariantMap personDic() const { return personDic_; }
  // Fills the row from the entry (set the type first).
  void setPersonDic(const QVariantMap &entry);
  ContactCellDelegate *delegate() const { return delegate_; }
  void setDelegate(ContactCellDelegate *delegate) { delegate_ = delegate; }

  ui::ImageView *iconImgView() const { return iconImgView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *phoneLabel() const { return phoneLabel_; }
  QPushButton *actionBtn() const { return actionBtn_; }

  void actionBtnPressed();
  void layoutSubviews() override;

 private:
  void styleButton(bool active);
  int type_ = 0;
  qint64 row_ = -1;
  qint64 section_ = -1;
  QVariantMap personDic_;
  ContactCellDelegate *delegate_ = nullptr;
  ui::ImageView *iconImgView_;
  QWidget *iconBorder_;
  QLabel *nameLabel_;
  QLabel *phoneLabel_;
  QPushButton *actionBtn_;
};
