#pragma once
// The second row of a dating profile: avatar, name, phone, ID-card number and
// self-description, with the edit button on the member's own profile (type 1)
// or the follow button on another member's (type 2). The follow button sends
// its request itself and flips back when it fails; a taken change is kept in
// the cell's record and told to its delegate, so a refilled row shows it.
#include <QPointer>
#include <QVariantMap>

#include "RequestGate.h"
#include "TableViewCell.h"

class QTextEdit;
namespace ui {
class Button;
class ImageView;
}

class DatingDetailSecondTableViewCellDelegate {
 public:
  virtual ~DatingDetailSecondTableViewCellDelegate() = default;
  virtual void attentionButtonPressed() {}
  virtual void editButtonPressed() {}
  // The host took a follow (true) or a stop (false) of the profile `id`.
  virtual void attentionChanged(const QString &id, bool following) {
    (void)id;
    (void)following;
  }
};

class DatingDetailSecondTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kIdentifier;  // "DatingDetailSecondTableViewCellIdentifier"
  static const QString kFailedHint;  // "操作失败"

  DatingDetailSecondTableViewCell(const QString &reuseIdentifier, int type, QWidget *parent = nullptr);
  static DatingDetailSecondTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier, int type);

  int type() const { return type_; }
  QVariantMap data() const { return data_; }
  void setData(const QVariantMap &data);
  DatingDetailSecondTableViewCellDelegate *delegate() const { return delegate_; }
  void setDelegate(DatingDetailSecondTableViewCellDelegate *delegate) { delegate_ = delegate; }

  void attentionButtonPressed();
  void editButtonPressed();

  // The sex sign of a profile's "Sex", its member's own: "nan" for 1, "nv" for
  // 0 or a profile without one, none ("") for any other value.
  static QString sexSignName(const QVariant &sex);

  ui::ImageView *userHeader() const { return userHeader_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *sexImg() const { return sexImg_; }
  QLabel *telePhonelabel() const { return telePhonelabel_; }
  QLabel *codeLabel() const { return codeLabel_; }
  QLabel *codeDetailLabel() const { return codeDetailLabel_; }
  QLabel *myDetailLabel() const { return myDetailLabel_; }
  QTextEdit *myDetailDetailLabel() const { return myDetailDetailLabel_; }
  ui::Button *attentionButton() const { return attentionButton_; }
  ui::Button *editButton() const { return editButton_; }

 protected:
  void layoutSubviews() override;

 private:
  int type_ = 2;
  QVariantMap data_;
  DatingDetailSecondTableViewCellDelegate *delegate_ = nullptr;
  RequestGate following_{RequestGate::Kind::Toggle};
  ui::ImageView *userHeader_ = nullptr;
  QLabel *nameLabel_ = nullptr;
  QLabel *sexImg_ = nullptr;
  QLabel *telePhonelabel_ = nullptr;
  QLabel *codeLabel_ = nullptr;
  QLabel *codeDetailLabel_ = nullptr;
  QLabel *myDetailLabel_ = nullptr;
  QTextEdit *myDetailDetailLabel_ = nullptr;
  ui::Button *attentionButton_ = nullptr;
  ui::Button *editButton_ = nullptr;
};
