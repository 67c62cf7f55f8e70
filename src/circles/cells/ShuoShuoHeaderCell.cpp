/*
 * Shows one post from a variant map and passes taps on the avatar and the pin button to a
 * delegate. setSourceDataDic() fills the labels and then calls setFrames(), which stacks them from
 * top to bottom and is run again on each layout pass. heightForPost() works out the same stack
 * without a cell, so its constants and those in setFrames() must change together.
 */
#include "ShuoShuoHeaderCell.h"

#include "CircleCellKit.h"
#include "Screen.h"
#include "UIButtonBackGroundImage.h"
#include "Util.h"
#include "Value.h"

namespace {


QLabel *headerRule(QWidget *parent) {
  auto *l = new QLabel(parent);
  l->setStyleSheet(QStringLiteral("background: rgb(222,222,222);"));
  return l;
}

}  // namespace

ShuoShuoHeaderCell::ShuoShuoHeaderCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent) {
  setSelectionStyle(SelectionStyle::None);
  QWidget *c = contentView();
  // Paints the avatar it is given as its icon, as a circle.
  FBZIconButton_ = new CircleCellKit::RoundIconButton(c);
  FBZNameLabel_ = CircleCellKit::label(c, 14);
  // Created after the name label and therefore stacked above it: both end 10 points before the
  // right edge, so the button covers the end of a long name.
  topPostBtn_ = new ui::Button(c);
  topPostBtn_->setHidden(true);
  lineLabel_ = headerRule(c);
  titleLabel_ = CircleCellKit::label(c, 16);
  createTimeLabel_ = CircleCellKit::label(c, 10, Qt::gray);
  lineLabel1_ = headerRule(c);
  contentLabel_ = CircleCellKit::label(c, 12);
  contentLabel_->setWordWrap(true);
  contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  connect(FBZIconButton_, &QAbstractButton::clicked, this, &ShuoShuoHeaderCell::FBZIconButtonPressed);
  connect(topPostBtn_, &ui::Button::touchUpInside, this, &ShuoShuoHeaderCell::topPostButtonPressed);
  // Gives the button its first title and colour; the setter does this even when the state stays
  // the same.
  setIsAlreadyTopPost(false);
  setFrames();
}

ShuoShuoHeaderCell *ShuoShuoHeaderCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new ShuoShuoHeaderCell(style, reuseIdentifier);
}

// The constants are the sum of the steps in setFrames(). The text starts at 56s + 48 and 12 points
// stay free below it. At scale 1 a text 30 high starts at 104 and the row is 146 high. The height
// limit of 1e7 in effect lets the text wrap without bound.
double ShuoShuoHeaderCell::heightForPost(const QVariantMap &post, double width) {
  const double s = ui::Screen::scaledFor(width);
  const double w = width;
  return Util::sizeWithString(post.value(QStringLiteral("Content")), QSizeF(w - 20, 1e7), CircleCellKit::font(12 * s))
             .height() +
         56 * s + 60;
}

void ShuoShuoHeaderCell::setSourceDataDic(const QVariantMap &post) {
  sourceDataDic_ = post;
  // A null id asks for the empty id's avatar, never "<null>".
  UIButtonBackGroundImage::setBackgroundImageWithCRUID(FBZIconButton_, Value::text(post.value(QStringLiteral("fbz_ID"))),
                                                       UIButtonBackGroundImage::Normal);
  FBZNameLabel_->setText(Value::text(post.value(QStringLiteral("fbz_Name"))));
  titleLabel_->setText(Value::text(post.value(QStringLiteral("Title"))));
  createTimeLabel_->setText(Value::text(post.value(QStringLiteral("createTime"))));
  contentLabel_->setText(Value::text(post.value(QStringLiteral("Content"))));
  // Has to follow the setText() calls, because setFrames() measures the text that contentLabel_
  // holds.
  setFrames();
}

// Changes visibility alone; the pin state and the button's title are kept while it is hidden.
void ShuoShuoHeaderCell::setIsManager(bool manager) {
  isManager_ = manager;
  topPostBtn_->setHidden(!manager);
}

void ShuoShuoHeaderCell::setIsAlreadyTopPost(bool pinned) {
  isAlreadyTopPost_ = pinned;
  topPostBtn_->setTitle(pinned ? QStringLiteral("取消置顶") : QStringLiteral("置顶"));
  topPostBtn_->setTitleColor(pinned ? QColor(Qt::gray) : CircleCellKit::green());
}

void ShuoShuoHeaderCell::FBZIconButtonPressed() {
  if (delegate_) delegate_->FBZIconBtnPressed();
}

void ShuoShuoHeaderCell::topPostButtonPressed() {
  // The pin state is not flipped here. The button keeps its title until setIsAlreadyTopPost() is
  // called. The delegate is a plain pointer that the cell does not own, so it must be reset before
  // the delegate goes away.
  if (delegate_) delegate_->topPostBtnPressed();
}

void ShuoShuoHeaderCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  setFrames();
}

// Sizes and fonts scale with the row's own width.
void ShuoShuoHeaderCell::setFrames() {
  const double W = width();
  const double s = ui::Screen::scaledFor(W);
  FBZNameLabel_->setFont(CircleCellKit::font(14 * s));
  topPostBtn_->setFont(CircleCellKit::font(10 * s));
  titleLabel_->setFont(CircleCellKit::font(16 * s));
  createTimeLabel_->setFont(CircleCellKit::font(10 * s));
  contentLabel_->setFont(CircleCellKit::font(12 * s));
  // The chain of frames stays in floating point and is rounded just for setGeometry(), so rounding
  // errors do not add up down the row.
  const QRectF avatar(10, 5, 30 * s, 30 * s);
  FBZIconButton_->setGeometry(avatar.toRect());
  // The name ends 10 points before the row's right edge.
  const QRectF name(avatar.right() + 10, 8 * s + 5, W - avatar.right() - 20, 14 * s);
  FBZNameLabel_->setGeometry(name.toRect());
  // The button is 25s high and the name 14s, so starting 5.5s higher puts both on the same centre
  // line.
  topPostBtn_->setGeometry(QRectF(W - 50 * s - 10, name.top() - 5.5 * s, 50 * s, 25 * s).toRect());
  const QRectF upper(0, avatar.bottom() + 5, W, 1);
  lineLabel_->setGeometry(upper.toRect());
  const QRectF title(10, upper.bottom() + 10, W - 20, 16 * s + 1);
  titleLabel_->setGeometry(title.toRect());
  const QRectF time(10, title.bottom() + 5, W - 20, 10 * s);
  createTimeLabel_->setGeometry(time.toRect());
  const QRectF lower(10, time.bottom() + 10, W - 10, 1);
  lineLabel1_->setGeometry(lower.toRect());
  const double h =
      Util::sizeWithString(contentLabel_->text(), QSizeF(W - 20, 1e7), CircleCellKit::font(12 * s)).height();
  contentLabel_->setGeometry(QRectF(10, lower.bottom() + 10, W - 20, h).toRect());
}
