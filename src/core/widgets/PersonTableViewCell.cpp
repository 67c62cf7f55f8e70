/*
 * Creates the child views of a person row once, in the constructor, and places them by hand in
 * layoutSubviews from the content view's size. The avatar ring, the count, the owner mark and the
 * button start hidden, and whoever fills the row through the getters shows what it needs. A click
 * on the button goes to the delegate together with the map last given to setData, so that map has
 * to be set for the same person as the labels.
 */
#include "PersonTableViewCell.h"

#include "ElidedLabel.h"
#include "ImageView.h"

#include <algorithm>

PersonTableViewCell::PersonTableViewCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  QWidget *content = contentView();
  // The base row's own two labels would lie under the name and detail made here.
  textLabel()->hide();
  detailTextLabel()->hide();

  headerView_ = new ui::ImageView(content);
  // Half of the 50-pixel side set in layoutSubviews, which makes the picture a circle; the ring's
  // radius in setHeaderBorder has to match.
  headerView_->setCornerRadius(25);
  headerView_->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
  headerBorder_ = new QWidget(content);
  // The ring lies over the avatar, so mouse events have to pass through it.
  headerBorder_->setAttribute(Qt::WA_TransparentForMouseEvents);
  headerBorder_->hide();

  nameLabel_ = new QLabel(content);
  nameLabel_->setTextFormat(Qt::PlainText);
  nameLabel_->setStyleSheet(QStringLiteral("color:#222222; font-size:16px; background:transparent;"));
  // Taken by reference, so the assignment fills the array itself and not a copy of the pointer.
  for (ui::ImageView *&b : badges_) {
    b = new ui::ImageView(content);
    b->setContentMode(ui::ImageView::ContentMode::ScaleAspectFit);
  }
  // A long message ends in "…" within the row.
  detail_ = new ui::ElidedLabel(content);
  detail_->setStyleSheet(QStringLiteral("color:#888888; font-size:13px; background:transparent;"));

  numberLabel_ = new QLabel(content);
  numberLabel_->setAlignment(Qt::AlignCenter);
  numberLabel_->setStyleSheet(
      QStringLiteral("color:white; background:red; border-radius:10px; font-size:12px;"));
  numberLabel_->hide();

  ownerLabel_ = new QLabel(content);
  ownerLabel_->setAlignment(Qt::AlignCenter);
  ownerLabel_->setTextFormat(Qt::PlainText);
  ownerLabel_->setStyleSheet(
      QStringLiteral("color:white; background:#f5a623; border-radius:4px; font-size:11px;"));
  ownerLabel_->hide();

  attentionButton_ = new QPushButton(content);
  attentionButton_->setCheckable(false);
  attentionButton_->setStyleSheet(QStringLiteral(
      "QPushButton{color:#0cb032; border:1px solid #0cb032; border-radius:4px; font-size:13px; background:white;}"));
  attentionButton_->hide();
  connect(attentionButton_, &QPushButton::clicked, this, [this]() { attentionButtonPressed(); });
}

// The row has no parent yet, so it belongs to the caller until it is put into a widget.
PersonTableViewCell *PersonTableViewCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new PersonTableViewCell(style, reuseIdentifier);
}

// Counts from 1: badge(1) is badges_[0], while 0 or 6 gives nullptr.
ui::ImageView *PersonTableViewCell::badge(int number) const {
  return number >= 1 && number <= kBadgeCount ? badges_[number - 1] : nullptr;
}

void PersonTableViewCell::setHeaderBorder(int width, const QColor &color) {
  headerBorder_->setVisible(width > 0);
  headerBorder_->setStyleSheet(QStringLiteral("background:transparent; border:%1px solid rgba(%2,%3,%4,%5); border-radius:25px;")
                                   .arg(width)
                                   .arg(color.red())
                                   .arg(color.green())
                                   .arg(color.blue())
                                   .arg(color.alphaF()));
}

void PersonTableViewCell::attentionButtonPressed() {
  // The row never changes the button itself; the delegate decides.
  if (delegate_) delegate_->attentionButtonPressedWithData(data_, attentionButton_);
}

void PersonTableViewCell::prepareForReuse() {
  ui::TableViewCell::prepareForReuse();
  // This override clears only the map; the labels, badges and ring are not touched here, so
  // filling a reused row has to set them again.
  data_.clear();
}

void PersonTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  // A content view 60 high gives 5, so the avatar runs from 5 to 55.
  const int top = (h - 50) / 2;
  headerView_->setGeometry(10, top, 50, 50);
  headerBorder_->setGeometry(10, top, 50, 50);
  headerBorder_->raise();
  // A row with nothing under the name shows the name in its middle.
  bool alone = detail_->text().isEmpty();
  // isHidden, not isVisible: the latter is also false for a badge whose row is not on screen. At a
  // height of 60 the name starts at 18 when alone and at 7 otherwise.
  for (ui::ImageView *b : badges_) alone = alone && b->isHidden();
  // The clamp keeps a narrow row from giving a negative width; at 375 the name gets 215.
  nameLabel_->setGeometry(70, alone ? (h - 24) / 2 : top + 2, std::max(0, w - 70 - 90), 24);
  for (int i = 0; i < kBadgeCount; ++i) badges_[i]->setGeometry(70 + i * 20, top + 30, 16, 16);
  detail_->setGeometry(70, top + 28, std::max(0, w - 70 - 130), 20);
  numberLabel_->setGeometry(w - 40, (h - 20) / 2, 20, 20);
  ownerLabel_->setGeometry(w - 100, top + 5, 36, 18);
  attentionButton_->setGeometry(w - 70, (h - 28) / 2, 60, 28);
}
