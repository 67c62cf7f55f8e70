/*
 * Shows the two kinds of rows of the pen-friend list, scaled to the row's width. The constructors
 * create the child views once, setPersonDic and setBadgeValue fill them, and layoutSubviews places
 * them. The list takes the row height from the static cellHeight, which uses the same scale as the
 * layout, so the two have to change together. The badge is placed again after a new count and
 * after a new layout, since its frame depends on both.
 */
#include "PencilFriendCell.h"

#include <QLabel>
#include <limits>

#include "Button.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "PenPalLook.h"
#include "Screen.h"
#include "UIButtonBackGroundImage.h"
#include "Util.h"
#include "Value.h"

// The avatar of 40·s plus fixed margins of 10 above and below: 60 for a width of 320 (s = 1), 100
// for 640 (s = 2).
double PencilFriendCell::cellHeight(double width) { return 40 * ui::Screen::scaledFor(width) + 20; }

PencilFriendCell::PencilFriendCell(CellStyle style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
  setSelectionStyle(SelectionStyle::None);
  QWidget *c = contentView();
  imgButton_ = new penpallook::AvatarButton(c);
  nameLabel_ = penpallook::label(c, 14, penpallook::kGrey);
  localImg_ = new ui::ImageView(c);
  addressLabel_ = penpallook::label(c, 14, penpallook::kGrey);
  lineLabel_ = penpallook::bottomLine(c);
  // The record is read at the time of the tap, so a reused cell reports the person it shows now.
  // The delegate is a plain pointer and must be reset before it dies.
  connect(imgButton_, &QAbstractButton::clicked, this, [this] {
    if (delegate_) delegate_->iconButtonPressedWithPersonDic(personDic_);
  });
}

void PencilFriendCell::setPersonDic(const QVariantMap &personDic) {
  personDic_ = personDic;
  UIButtonBackGroundImage::setBackgroundImageWithCRUID(imgButton_, Value::str(personDic.value(QStringLiteral("CRUID"))),
                                                       UIButtonBackGroundImage::Normal);
  nameLabel_->setText(Value::text(personDic.value(QStringLiteral("Name"))));
  const QVariant place = personDic.value(QStringLiteral("LastAddress"));
  addressLabel_->setText(Value::text(place));
  // Only a place the host has none for (null) hides the pin; an empty text keeps it.
  const bool noPlace = Value::isNull(place) || Value::isMissing(place);
  localImg_->setImage(noPlace ? QImage() : ui::Image::named(QStringLiteral("local_gray")));
}

void PencilFriendCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // From the row's own width, fonts included.
  const double W = width(), s = ui::Screen::scaledFor(W);
  // Two lines of height f and three equal gaps g fill the avatar's height. At s = 1, f is 14 and g
  // is (40 - 28) / 3 = 4, so the name starts at 14 and the place at 32.
  const double f = 14 * s, g = (40 * s - 2 * f) / 3;
  nameLabel_->setFont(penpallook::systemFont(f));
  addressLabel_->setFont(penpallook::systemFont(f));
  // QRectF's right() and bottom() are the true edges, not one less as in QRect, and rounding comes
  // last. At W = 320 avatar.right() is 50, so the name runs from 60 to 310.
  const QRectF avatar(10, 10, 40 * s, 40 * s);
  imgButton_->setGeometry(avatar.toRect());
  // The name ends 10 points before the row's edge, as the place does.
  const QRectF name(avatar.right() + 10, 10 + g, W - avatar.right() - 20, f);
  nameLabel_->setGeometry(name.toRect());
  const QRectF icon(avatar.right() + 10, name.bottom() + g, 8 * s, f);
  localImg_->setGeometry(icon.toRect());
  addressLabel_->setGeometry(QRectF(icon.right() + 5, icon.top(), W - icon.right() - 10, f).toRect());
  // On the row's last line, at the height the list gave it.
  lineLabel_->setGeometry(QRectF(0, height() - 0.5, W, 0.5).toAlignedRect());
}

// The pen-friend page asks PencilFriendCell::cellHeight for both kinds of rows, so the two heights
// must stay equal.
double NewPencilFriendsCell::cellHeight(double width) { return PencilFriendCell::cellHeight(width); }

NewPencilFriendsCell::NewPencilFriendsCell(CellStyle style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
  setSelectionStyle(SelectionStyle::None);
  QWidget *c = contentView();
  imgView_ = new ui::ImageView(ui::Image::named(QStringLiteral("biyou")), c);
  titleLabel_ = penpallook::label(c, 14, penpallook::kGrey);
  titleLabel_->setText(QStringLiteral("新的笔友"));
  badgeLabel_ = penpallook::label(c, 10, Qt::white);
  badgeLabel_->setAlignment(Qt::AlignCenter);
  badgeLabel_->hide();
  lineLabel_ = penpallook::bottomLine(c);
}

void NewPencilFriendsCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // From the row's own width, fonts and the badge's corners included.
  const double W = width(), s = ui::Screen::scaledFor(W), f = 14 * s;
  const QRectF icon(10, 10, 40 * s, 40 * s);
  imgView_->setGeometry(icon.toRect());
  titleLabel_->setFont(penpallook::systemFont(f));
  // Measured after the font is set, with no limit on the width. Rounding up and adding 1 keeps the
  // label from eliding its text: 54.3 becomes 56.
  const double titleWidth = Util::sizeWithString(titleLabel_->text(), QSizeF(std::numeric_limits<double>::max(), f),
                                                 titleLabel_->font())
                                .width();
  titleLabel_->setGeometry(
      QRectF(icon.right() + 10, cellHeight(W) / 2 - f / 2, std::ceil(titleWidth) + 1, f).toRect());
  badgeLabel_->setFont(penpallook::systemFont(10 * s));
  // The radius is half the badge's height of 10·s, which gives round ends.
  badgeLabel_->setStyleSheet(QStringLiteral("QLabel { background: red; color: white; border-radius: %1px; }")
                                 .arg(qRound(5 * s)));
  // Needs the title's frame and the badge's font, both set above.
  placeBadge();
  // toAlignedRect widens the half point to a whole pixel: at height 60 the line from 59.5 to 60
  // fills pixel row 59.
  lineLabel_->setGeometry(QRectF(0, height() - 0.5, W, 0.5).toAlignedRect());
}

void NewPencilFriendsCell::setBadgeValue(const QString &badgeValue) {
  badgeValue_ = badgeValue;
  const qint64 count = Value::longLongValue(badgeValue);
  if (count == 0) {
    badgeLabel_->hide();
    return;
  }
  badgeLabel_->setText(count >= 100 ? QStringLiteral("99+") : badgeValue);
  // Comes after setText, because the badge's width is measured from its text.
  placeBadge();
  badgeLabel_->show();
  badgeLabel_->raise();
}

void NewPencilFriendsCell::placeBadge() {
  // Centred on the title's right edge, its top 5 points (scaled) above the title's.
  const double s = ui::Screen::scaledFor(width());
  const double w = Util::sizeWithString(badgeLabel_->text(), QSizeF(std::numeric_limits<double>::max(), 10 * s),
                                        badgeLabel_->font())
                       .width();
  // At least as wide as high, so a single digit gets a circle: at s = 1 a text 6 wide gives 10,
  // one 17 wide gives 17.
  const double badgeWidth = std::max(w, 10 * s);
  const QRect title = titleLabel_->geometry();
  badgeLabel_->setGeometry(
      QRectF(title.x() + title.width() - badgeWidth / 2, title.y() - 5 * s, badgeWidth, 10 * s).toRect());
}
