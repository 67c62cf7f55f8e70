#pragma once
// The member's header on the member detail page: avatar, name, public id,
// four badges, signature and the chat button. Taps go to the delegate.
#include <QAbstractButton>
#include <QLabel>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include "Screen.h"
#include "TableViewCell.h"

namespace ui {
class Button;
class ImageView;
}  // namespace ui
namespace PersonalCellKit {
class PictureButton;
}

class PersonalHeaderCellDelegate {
 public:
  virtual ~PersonalHeaderCellDelegate() = default;
  virtual void iconButtonPressedWithImgUrl(const QUrl &url) {}
  virtual void chatButtonPressedWithData(const QVariantMap &record) {}
};

class PersonalHeaderCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kNoAvatarHint;       // "该用户没有头像"
  static const QString kDefaultSignature;   // "个性签名:这家伙很懒，什么也没留下..."

  explicit PersonalHeaderCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                              QWidget *parent = nullptr);
  static PersonalHeaderCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);
  // 60k + 40: 100 at 320 points.
  // For a row `width` points wide.
  static double cellHeight(double width);

  QVariantMap personalDic() const { return personalDic_; }
  // Fills and lays out the header.
  void setPersonalDic(const QVariantMap &record);
  bool isMyFriend() const { return isMyFriend_; }
  // "会 话" for a friend, "临时会话" otherwise.
  void setIsMyFriend(bool friendOfViewer);
  bool isMyself() const { return isMyself_; }
  // Both only hide the chat button; NO changes nothing.
  void setIsMyself(bool myself);
  bool donotShowChatBtn() const { return donotShowChatBtn_; }
  void setDonotShowChatBtn(bool hide);
  PersonalHeaderCellDelegate *delegate() const { return delegate_; }
  void setDelegate(PersonalHeaderCellDelegate *delegate) { delegate_ = delegate; }

  QWidget *headerView() const { return headerView_; }
  QAbstractButton *iconButton() const;
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *numberLabel() const { return numberLabel_; }
  QLabel *signLabel() const { return signLabel_; }
  ui::ImageView *genderImgView() const { return genderImgView_; }
  ui::ImageView *creditImgView() const { return creditImgView_; }
  ui::ImageView *tureNameImgView() const { return tureNameImgView_; }
  ui::ImageView *medalImgView() const { return medalImgView_; }
  ui::Button *chatButton() const { return chatButton_; }

  // The taps, as the buttons make them.
  void iconButtonPressed();
  void chatButtonPressed();

 protected:
  void layoutSubviews() override;

 private:
  // Places every part, fonts included, for the row's width.
  void layoutHeader();
  // The width and growth the row was last laid out at.
  ui::LaidOutSize laidOut_;

  QVariantMap personalDic_;
  bool isMyFriend_ = false;
  bool isMyself_ = false;
  bool donotShowChatBtn_ = false;
  PersonalHeaderCellDelegate *delegate_ = nullptr;
  QWidget *headerView_;
  PersonalCellKit::PictureButton *iconButton_;
  QLabel *nameLabel_;
  QLabel *numberLabel_;
  ui::ImageView *genderImgView_;
  ui::ImageView *creditImgView_;
  ui::ImageView *tureNameImgView_;
  ui::ImageView *medalImgView_;
  ui::Button *chatButton_;
  QLabel *signLabel_;
};
