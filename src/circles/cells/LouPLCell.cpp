/*
 * Lays out the opening comment of a floor and computes the height its table row needs. setPerPLDic
 * stores the floor's map, fills the labels and calls setFrames, which measures the texts and
 * places the views from top to bottom. layoutSubviews runs setFrames again, so a changed width
 * also changes fonts and wrapping. heightForFloor repeats the same arithmetic without a cell, so
 * the two must be changed together. A press on the avatar goes to the delegate with the writer's
 * id.
 */
#include "LouPLCell.h"

#include <QFontMetricsF>

#include "CircleCellKit.h"
#include "Screen.h"
#include "UIButtonBackGroundImage.h"
#include "Util.h"
#include "Value.h"

namespace {


QLabel *louRule(QWidget *parent) {
  auto *l = new QLabel(parent);
  l->setStyleSheet(QStringLiteral("background: rgb(222,222,222);"));
  return l;
}

QLabel *louMark(QWidget *parent, const QString &text) {
  auto *l = new QLabel(text, parent);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet(QStringLiteral("color: white; background: rgb(12,176,50); border-radius: 4px;"));
  return l;
}

// One line's width: the label is as wide as its text, so the mark follows
// the name directly.
double louLineWidth(const QString &text, double size) {
  // The width of 1e7 is far beyond a real line, so the text is measured without wrapping.
  return Util::sizeWithString(text, QSizeF(1e7, size), CircleCellKit::font(size)).width();
}

}  // namespace

LouPLCell::LouPLCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  QWidget *c = contentView();
  lineLabel_ = louRule(c);
  // Paints the avatar it is given as its icon, as a circle.
  PLIconBtn_ = new CircleCellKit::RoundIconButton(c);
  nameLabel_ = CircleCellKit::label(c, 12);
  buildOwnerLabel_ = louMark(c, QStringLiteral("楼主"));
  floorOwnerLabel_ = louMark(c, QStringLiteral("层主"));
  floorLabel_ = CircleCellKit::label(c, 12, Qt::gray);
  sendTimeLabel_ = CircleCellKit::label(c, 12, Qt::gray);
  contentLabel_ = CircleCellKit::label(c, 12);
  contentLabel_->setWordWrap(true);
  contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lineLabel1_ = louRule(c);
  connect(PLIconBtn_, &QAbstractButton::clicked, this, &LouPLCell::PLIconBtnPressed);
  // Must stay last: setFrames uses the labels, both rules and the button, so they have to exist by
  // now.
  setFrames();
}

LouPLCell *LouPLCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new LouPLCell(style, reuseIdentifier);
}

double LouPLCell::heightForFloor(const QVariantMap &floor, double width) {
  const double s = ui::Screen::scaledFor(width);
  // The same width setFrames gives the text: 10 + 30s for the avatar, then 15 for the gaps. At
  // width 320 with s = 1 that is 265.
  const double w = width - 30 * s - 25;
  // The text starts 24s + 26 below the row's top, so 24s + 35 leaves 9 points under it. With s = 1
  // and a text 30 high, the text runs from 50 to 80 in a row of 89.
  return Util::sizeWithString(floor.value(QStringLiteral("discussContent")), QSizeF(w, 1e7),
                              CircleCellKit::font(12 * s))
             .height() +
         24 * s + 35;
}

// Call setFloor and setFBZId first. Neither setter refreshes the row: the floor number is written
// into its label here, and the publisher's id is compared in the setFrames call below.
void LouPLCell::setPerPLDic(const QVariantMap &floor) {
  perPLDic_ = floor;
  floorOwnerCRUID_ = Value::longLongValue(floor.value(QStringLiteral("DiscussCRUID")));
  // Asked as a plain decimal number: "007" asks for member 7.
  UIButtonBackGroundImage::setBackgroundImageWithCRUID(PLIconBtn_, QString::number(floorOwnerCRUID_),
                                                       UIButtonBackGroundImage::Normal);
  nameLabel_->setText(Value::text(floor.value(QStringLiteral("DiscussCRUName"))));
  floorLabel_->setText(QStringLiteral("%1楼").arg(floor_));
  sendTimeLabel_->setText(Value::text(floor.value(QStringLiteral("createTime"))));
  contentLabel_->setText(Value::text(floor.value(QStringLiteral("discussContent"))));
  setFrames();
}

void LouPLCell::PLIconBtnPressed() {
  // Passes on the id as text from the stored map, not the number parsed for the avatar. Without a
  // delegate the press does nothing.
  if (delegate_) delegate_->PLIconBtnPressedWithCruid(Value::str(perPLDic_.value(QStringLiteral("DiscussCRUID"))));
}

void LouPLCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  setFrames();
}

// Sizes and fonts scale with the row's own width.
void LouPLCell::setFrames() {
  const double W = width();
  const double s = ui::Screen::scaledFor(W);
  const QFont font = CircleCellKit::font(12 * s);
  // Fonts are set before the geometry because the widths and heights below are measured at this
  // same size.
  for (QLabel *l : {nameLabel_, buildOwnerLabel_, floorOwnerLabel_, floorLabel_, sendTimeLabel_, contentLabel_})
    l->setFont(font);
  const QRectF upper(10, 0, W - 10, 1);
  lineLabel_->setGeometry(upper.toRect());
  const QRectF avatar(10, upper.bottom() + 10, 30 * s, 30 * s);
  PLIconBtn_->setGeometry(avatar.toRect());
  const QRectF name(avatar.right() + 5, avatar.top(), louLineWidth(nameLabel_->text(), 12 * s), 12 * s);
  nameLabel_->setGeometry(name.toRect());
  // Both ids are compared as numbers, so a difference in spelling such as "007" and "7" does not
  // matter. Exactly one of the two marks is shown.
  const bool byPublisher = Value::longLongValue(FBZId_) == floorOwnerCRUID_;
  const QRectF shown(name.right() + 5, name.top(), 24 * s + 5, 12 * s);
  const QRectF hidden(name.right(), name.top(), 0, 12 * s);
  buildOwnerLabel_->setGeometry((byPublisher ? shown : hidden).toRect());
  floorOwnerLabel_->setGeometry((byPublisher ? hidden : shown).toRect());
  buildOwnerLabel_->setVisible(byPublisher);
  floorOwnerLabel_->setVisible(!byPublisher);
  const QRectF number(name.left(), name.bottom() + 5, louLineWidth(floorLabel_->text(), 12 * s), 12 * s);
  floorLabel_->setGeometry(number.toRect());
  sendTimeLabel_->setGeometry(QRectF(number.right() + 10, number.top(), W - number.right() - 10, 12 * s).toRect());
  // QRectF's right() is x plus width, with no off-by-one as in QRect, so this equals the width
  // used in heightForFloor.
  const double textWidth = W - avatar.right() - 15;
  const double h =
      Util::sizeWithString(contentLabel_->text(), QSizeF(textWidth, 1e7), CircleCellKit::font(12 * s)).height();
  const QRectF text(name.left(), number.bottom() + 10, textWidth, h);
  contentLabel_->setGeometry(text.toRect());
  const bool hasReplies = !perPLDic_.value(QStringLiteral("zipl")).toList().isEmpty();
  // Over the replies' rows: the row's last pixel line (the text's bottom + 8
  // unrounded), in the height the list gave the row.
  QRect separator = QRectF(name.left(), 0, W - name.left(), hasReplies ? 1 : 0).toRect();
  // Moved after rounding, so the rule stays one pixel high and ends exactly on the row's bottom
  // edge.
  separator.moveTop(height() - (hasReplies ? 1 : 0));
  lineLabel1_->setGeometry(separator);
  lineLabel1_->setVisible(hasReplies);
}
