#pragma once
// The fixed header of the "me" tab: background, settings button, round
// avatar, name, public id and signature. Taps go to the delegate.
#include <QLabel>
#include <QVariantMap>

#include "Screen.h"
#include "TableViewCell.h"

class QAbstractButton;
namespace ui {
class ImageView;
class TapGestureRecognizer;
}  // namespace ui
namespace PersonalCellKit {
class PictureButton;
}

class MyInfoHeaderCellDelegate {
 public:
  virtual ~MyInfoHeaderCellDelegate() = default;
  virtual void iconButtonPressed() = 0;
  virtual void signTapped() = 0;
  virtual void settingButtonPressed() = 0;
};

class MyInfoHeaderCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static const QString kNoSignature;  // "还没有设置个性签名哦✏️"
  static constexpr QRgb kTextColor = 0xFF448993;  // RGB(68,137,147)

  explicit MyInfoHeaderCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                            QWidget *parent = nullptr);
  static MyInfoHeaderCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);
  // 129k + 154 for a header `width` points wide: 283 at 320 points; also
  // the header table's height.
  static double cellHeight(double width);

  QVariantMap personalDic() const { return personalDic_; }
  // Fills and lays out the header. The avatar is always the own member's.
  void setPersonalDic(const QVariantMap &record);
  MyInfoHeaderCellDelegate *delegate() const { return delegate_; }
  void setDelegate(MyInfoHeaderCellDelegate *delegate) { delegate_ = delegate; }

  QAbstractButton *iconButton() const;
  QAbstractButton *settingBtn() const;
  ui::ImageView *backImgView() const { return backImgView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *numberLabel() const { return numberLabel_; }
  QLabel *personalizedSignaturesLabel() const { return signLabel_; }

  // The taps, as the controls make them.
  void iconButtonPressed();
  void signTapped();
  void settingBtnPressed();

 protected:
  void layoutSubviews() override;

 private:
  void addSubviews();
  // Places every part for a header W points wide.
  void setFrames(double W);

  QVariantMap personalDic_;
  // The width and growth the row was last laid out at.
  ui::LaidOutSize laidOut_;
  MyInfoHeaderCellDelegate *delegate_ = nullptr;
  ui::ImageView *backImgView_ = nullptr;
  PersonalCellKit::PictureButton *settingBtn_ = nullptr;
  PersonalCellKit::PictureButton *iconButton_ = nullptr;
  QLabel *nameLabel_ = nullptr;
  QLabel *numberLabel_ = nullptr;
  QLabel *signLabel_ = nullptr;
};
