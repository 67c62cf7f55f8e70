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

namespace {
double friendScale() { return ui::Screen::width() / 320.0; }
}  // namespace

double PencilFriendCell::cellHeight() { return 40 * friendScale() + 20; }

PencilFriendCell::PencilFriendCell(CellStyle style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
  setSelectionStyle(SelectionStyle::None);
  const double s = friendScale();
  QWidget *c = contentView();
  imgButton_ = new penpallook::AvatarButton(c);
  nameLabel_ = penpallook::label(c, 14 * s, penpallook::kGrey);
  localImg_ = new ui::ImageView(c);
  addressLabel_ = penpallook::label(c, 14 * s, penpallook::kGrey);
  lineLabel_ = penpallook::bottomLine(c);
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
  layoutRow();
}

void PencilFriendCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  layoutRow();
}

void PencilFriendCell::layoutRow() {
  const double W = ui::Screen::width(), s = friendScale();
  const double f = 14 * s, g = (40 * s - 2 * f) / 3;
  const QRectF avatar(10, 10, 40 * s, 40 * s);
  imgButton_->setGeometry(avatar.toRect());
  const QRectF name(avatar.right() + 10, 10 + g, W - avatar.right(), f);
  nameLabel_->setGeometry(name.toRect());
  const QRectF icon(avatar.right() + 10, name.bottom() + g, 8 * s, f);
  localImg_->setGeometry(icon.toRect());
  addressLabel_->setGeometry(QRectF(icon.right() + 5, icon.top(), W - icon.right() - 10, f).toRect());
  lineLabel_->setGeometry(QRectF(0, cellHeight() - 0.5, W, 0.5).toAlignedRect());
}

double NewPencilFriendsCell::cellHeight() { return PencilFriendCell::cellHeight(); }

NewPencilFriendsCell::NewPencilFriendsCell(CellStyle style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
  setSelectionStyle(SelectionStyle::None);
  const double W = ui::Screen::width(), s = friendScale(), f = 14 * s;
  QWidget *c = contentView();
  imgView_ = new ui::ImageView(ui::Image::named(QStringLiteral("biyou")), c);
  const QRectF icon(10, 10, 40 * s, 40 * s);
  imgView_->setGeometry(icon.toRect());
  titleLabel_ = penpallook::label(c, f, penpallook::kGrey);
  titleLabel_->setText(QStringLiteral("新的笔友"));
  const double width = Util::sizeWithString(titleLabel_->text(), QSizeF(std::numeric_limits<double>::max(), f),
                                            titleLabel_->font())
                           .width();
  titleLabel_->setGeometry(QRectF(icon.right() + 10, cellHeight() / 2 - f / 2, std::ceil(width) + 1, f).toRect());
  badgeLabel_ = penpallook::label(c, 10 * s, Qt::white);
  badgeLabel_->setAlignment(Qt::AlignCenter);
  badgeLabel_->setStyleSheet(QStringLiteral("QLabel { background: red; color: white; border-radius: %1px; }")
                                 .arg(qRound(5 * s)));
  badgeLabel_->hide();
  lineLabel_ = penpallook::bottomLine(c);
  lineLabel_->setGeometry(QRectF(0, cellHeight() - 0.5, W, 0.5).toAlignedRect());
}

void NewPencilFriendsCell::setBadgeValue(const QString &badgeValue) {
  badgeValue_ = badgeValue;
  const qint64 count = Value::longLongValue(badgeValue);
  if (count == 0) {
    badgeLabel_->hide();
    return;
  }
  const QString text = count >= 100 ? QStringLiteral("99+") : badgeValue;
  const double s = friendScale();
  const double w = Util::sizeWithString(text, QSizeF(std::numeric_limits<double>::max(), 10 * s), badgeLabel_->font()).width();
  const double width = std::max(w, 10 * s);
  const QRect title = titleLabel_->geometry();
  badgeLabel_->setGeometry(QRectF(title.x() + title.width() - width / 2, title.y() - 5 * s, width, 10 * s).toRect());
  badgeLabel_->setText(text);
  badgeLabel_->show();
  badgeLabel_->raise();
}
