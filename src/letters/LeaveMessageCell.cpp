/*
 * Shows one declaration as a table row: avatar, name, time and place on top, then the title, the
 * text cut to a limited height, and two counts. setDetailDic fills the labels from the record and
 * asks for a layout, where setFrames sets fonts and frames from the row's width.
 * cellHeightWithDetailDic works out the row's height from a record and a width alone, without a
 * cell, so its sum has to follow the frames in setFrames. Both measure the text through the same
 * helper.
 */
#include "LeaveMessageCell.h"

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
QString declarationText(const QVariantMap &d) { return Value::text(d.value(QStringLiteral("DatingDeclaration"))); }

// T: the text's height in the 12·s font within the width W − 20, in a row W wide.
double declarationTextHeight(const QVariantMap &d, double W) {
  // W − 20 is also the width setFrames gives the text label. The two must change together, or the
  // text wraps into more or fewer lines than were measured.
  const double s = ui::Screen::scaledFor(W);
  return Util::sizeWithString(declarationText(d), QSizeF(W - 20, std::numeric_limits<double>::max()),
                              penpallook::systemFont(12 * s))
      .height();
}

// The title in the label's default font, 17 points (grown above the phone
// sizes), in a frame of f14 + 5 that holds at least its line.
QFont declarationTitleFont(double width) { return penpallook::systemFont(17 * ui::Screen::pointsFor(width)); }
double titleHeight(double width) {
  return ui::Screen::atLeastLine(14 * ui::Screen::scaledFor(width) + 5, declarationTitleFont(width));
}

QString countOrZero(const QVariant &v) { return Value::isNull(v) || Value::isMissing(v) ? QStringLiteral("0") : Value::str(v); }
}  // namespace

LeaveMessageCell::LeaveMessageCell(CellStyle style, const QString &reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier) {
  setSelectionStyle(SelectionStyle::None);
  QWidget *c = contentView();
  iconButton_ = new penpallook::AvatarButton(c);
  nameLabel_ = penpallook::label(c, 12, penpallook::kGrey);
  timeLabel_ = penpallook::label(c, 12, penpallook::kGrey);
  localImg_ = new ui::ImageView(ui::Image::named(QStringLiteral("local_gray")), c);
  addressLabel_ = penpallook::label(c, 12, penpallook::kGrey);
  titleLabel_ = penpallook::label(c, 17, Qt::black);
  detailLabel_ = penpallook::label(c, 12, penpallook::kGrey);
  detailLabel_->setWordWrap(true);
  // Starting at the top, a text taller than its frame loses its last lines and not its first.
  detailLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  otherMessageLabel_ = penpallook::label(c, 10, penpallook::kGrey);
  lineLabel_ = penpallook::bottomLine(c);
}

QString LeaveMessageCell::titleText(const QVariantMap &d) {
  const QVariant title = d.value(QStringLiteral("Title"));
  return Value::isNull(title) || Value::isMissing(title) ? QStringLiteral("无标题") : Value::str(title);
}

// The readings come from "WriteNumber" and the letters from "writeLetter"; a record with no
// readings and 3 letters gives "0次阅读 · 3人写信".
QString LeaveMessageCell::countsText(const QVariantMap &d) {
  return QStringLiteral("%1次阅读 · %2人写信")
      .arg(countOrZero(d.value(QStringLiteral("WriteNumber"))), countOrZero(d.value(QStringLiteral("writeLetter"))));
}

// The record is kept because setFrames measures the text from it. The labels are filled before the
// layout, since the place's text decides where it and its icon stand.
void LeaveMessageCell::setDetailDic(const QVariantMap &detailDic) {
  detailDic_ = detailDic;
  UIButtonBackGroundImage::setBackgroundImageWithCRUID(iconButton_, Value::str(detailDic.value(QStringLiteral("CRUID"))),
                                                       UIButtonBackGroundImage::Normal);
  nameLabel_->setText(Value::text(detailDic.value(QStringLiteral("Name"))));
  timeLabel_->setText(Value::text(detailDic.value(QStringLiteral("_CreateTime"))));
  addressLabel_->setText(Value::text(detailDic.value(QStringLiteral("LastAddress"))));
  titleLabel_->setText(titleText(detailDic));
  detailLabel_->setText(declarationText(detailDic));
  otherMessageLabel_->setText(countsText(detailDic));
  setNeedsLayout();
  layoutIfNeeded();
}

void LeaveMessageCell::setFrames() {
  // From the row's own width, fonts included.
  const double W = width(), s = ui::Screen::scaledFor(W);
  const double f12 = 12 * s, f10 = 10 * s;
  for (QLabel *label : {nameLabel_, timeLabel_, addressLabel_, detailLabel_})
    label->setFont(penpallook::systemFont(f12));
  otherMessageLabel_->setFont(penpallook::systemFont(f10));
  titleLabel_->setFont(declarationTitleFont(W));
  const QString place = addressLabel_->text();
  const double g = Util::sizeWithString(place, QSizeF(std::numeric_limits<double>::max(), f12),
                                        penpallook::systemFont(f12))
                       .width();
  const double T = declarationTextHeight(detailDic_, W);
  // The text gets at most three font heights and 10 more: at s = 1 that is 46, so T = 30 keeps 30
  // and T = 80 is cut to 46.
  const double D = T < 3 * f12 + 10 ? T : 3 * f12 + 10;
  // The one-line texts in frames of f12 and f10 that hold at least their line,
  // name and time spread over the avatar's height as designed.
  const double line12 = ui::Screen::atLeastLine(f12, penpallook::systemFont(f12));
  const double line10 = ui::Screen::atLeastLine(f10, penpallook::systemFont(f10));
  const double a = (40 * s - 2 * line12) / 3;
  const QRectF avatar(10, 10, 40 * s, 40 * s);
  iconButton_->setGeometry(avatar.toRect());
  // The width leaves 10 free at the right edge: at s = 1 the avatar ends at 50 and the name runs
  // from 60 to W − 10.
  const QRectF name(avatar.right() + 10, 10 + a, W - avatar.right() - 20, line12);
  nameLabel_->setGeometry(name.toRect());
  const QRectF time(avatar.right() + 10, name.bottom() + a, W / 2, line12);
  timeLabel_->setGeometry(time.toRect());
  // Set from the right, so the place ends 15 short of the edge whatever its length, and the icon
  // stands 5 to its left.
  const QRectF placeFrame(W - g - 15, time.top(), g, line12);
  addressLabel_->setGeometry(placeFrame.toRect());
  if (place.isEmpty()) localImg_->setGeometry(QRect());
  else localImg_->setGeometry(QRectF(placeFrame.left() - 8 * s - 5, placeFrame.top(), 8 * s, f12).toRect());
  localImg_->setVisible(!place.isEmpty());
  const QRectF title(10, avatar.bottom() + 10, W - 20, titleHeight(W));
  titleLabel_->setGeometry(title.toRect());
  const QRectF text(10, title.bottom() + 10, W - 20, D);
  detailLabel_->setGeometry(text.toRect());
  const QRectF counts(10, text.bottom() + 10, W - 20, line10);
  otherMessageLabel_->setGeometry(counts.toRect());
  // On the row's last line, at the height the list gave it.
  lineLabel_->setGeometry(QRectF(0, height() - 0.5, W, 0.5).toAlignedRect());
}

void LeaveMessageCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  setFrames();
}

double LeaveMessageCell::cellHeightWithDetailDic(const QVariantMap &detailDic, double width) {
  const double s = ui::Screen::scaledFor(width);
  const double f12 = 12 * s, f10 = 10 * s;
  const double T = declarationTextHeight(detailDic, width);
  // The limit applies from 3 · f12 on, so the row never counts less than the text's frame: at s =
  // 1 and T = 40 it counts 46 while the frame takes 40.
  const double h = T < 3 * f12 ? T : 3 * f12 + 10;
  // 45 is the four gaps of 10 above avatar, title, text and counts, and 5 at the bottom. At s = 1
  // and T = 30 the sum is 30 + 40 + 45 + 10 = 125 and the title's height.
  return h + 40 * s + 45 + titleHeight(width) + f10;
}
