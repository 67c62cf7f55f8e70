#pragma once
// A row of the declaration board: the owner's avatar, name, publication time
// and place, the declaration's title, up to three lines of its text and the
// read and letter counts. Sizes scale with the screen width (s = W / 320).
#include "TableViewCell.h"

#include <QVariantMap>

class QAbstractButton;
class QLabel;
namespace ui {
class Button;
class ImageView;
}  // namespace ui

class LeaveMessageCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static inline const QString kReuseIdentifier = QStringLiteral("LeaveMessageCell");

  LeaveMessageCell(CellStyle style, const QString &reuseIdentifier);
  static LeaveMessageCell *initWithStyle(CellStyle style, const QString &reuseIdentifier) {
    return new LeaveMessageCell(style, reuseIdentifier);
  }

  const QVariantMap &detailDic() const { return detailDic_; }
  void setDetailDic(const QVariantMap &detailDic);
  // The row height for a declaration (see setFrames for the text's own limit).
  // In a list `width` points wide.
  static double cellHeightWithDetailDic(const QVariantMap &detailDic, double width);

  QAbstractButton *iconButton() const { return iconButton_; }
  QLabel *nameLabel() const { return nameLabel_; }
  QLabel *timeLabel() const { return timeLabel_; }
  ui::ImageView *localImg() const { return localImg_; }
  QLabel *addressLabel() const { return addressLabel_; }
  QLabel *titleLabel() const { return titleLabel_; }
  QLabel *detailLabel() const { return detailLabel_; }
  QLabel *otherMessageLabel() const { return otherMessageLabel_; }
  QWidget *lineLabel() const { return lineLabel_; }

  void setFrames();
  void layoutSubviews() override;

  // Texts the row shows for a declaration.
  static QString titleText(const QVariantMap &d);
  static QString countsText(const QVariantMap &d);

 private:
  QVariantMap detailDic_;
  QAbstractButton *iconButton_ = nullptr;
  QLabel *nameLabel_ = nullptr, *timeLabel_ = nullptr, *addressLabel_ = nullptr, *titleLabel_ = nullptr,
         *detailLabel_ = nullptr, *otherMessageLabel_ = nullptr;
  ui::ImageView *localImg_ = nullptr;
  QWidget *lineLabel_ = nullptr;
};
