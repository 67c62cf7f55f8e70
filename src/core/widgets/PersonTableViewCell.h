#pragma once
// The row of one person on the contacts, new-friends, followers and member
// lists: a round avatar, the name, five badge pictures, a detail line, a red
// count badge, an owner mark and a follow button. Each page fills what it
// needs; the row only styles its views and reports follow taps. Laid out for
// a 60-point row.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>

#include "TableViewCell.h"

namespace ui {
class ImageView;
}

class PersonTableViewCellDelegate {
 public:
  virtual ~PersonTableViewCellDelegate() = default;
  virtual void attentionButtonPressedWithData(const QVariantMap &data, QPushButton *sender) {}
};

class PersonTableViewCell : public ui::TableViewCell {
  Q_OBJECT
 public:
  static constexpr int kRowHeight = 60;
  static constexpr int kBadgeCount = 5;

  explicit PersonTableViewCell(CellStyle style = CellStyle::Default, const QString &reuseIdentifier = QString(),
                               QWidget *parent = nullptr);
  static PersonTableViewCell *initWithStyle(CellStyle style, const QString &reuseIdentifier);

  ui::ImageView *headerView() const { return headerView_; }
  QLabel *nameLabel() const { return nameLabel_; }
  // img1 ... img5 as badge(1) ... badge(5).
  ui::ImageView *badge(int number) const;
  QLabel *detail() const { return detail_; }
  QLabel *numberLabel() const { return numberLabel_; }
  QLabel *ownerLabel() const { return ownerLabel_; }
  QPushButton *attentionButton() const { return attentionButton_; }

  QVariantMap data() const { return data_; }
  void setData(const QVariantMap &data) { data_ = data; }
  PersonTableViewCellDelegate *delegate() const { return delegate_; }
  void setDelegate(PersonTableViewCellDelegate *delegate) { delegate_ = delegate; }

  // A ring around the avatar (the contacts tab's grey one); width 0 removes it.
  void setHeaderBorder(int width, const QColor &color);

  void attentionButtonPressed();
  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  ui::ImageView *headerView_;
  QWidget *headerBorder_;
  QLabel *nameLabel_;
  ui::ImageView *badges_[kBadgeCount];
  QLabel *detail_;
  QLabel *numberLabel_;
  QLabel *ownerLabel_;
  QPushButton *attentionButton_;
  QVariantMap data_;
  PersonTableViewCellDelegate *delegate_ = nullptr;
};
