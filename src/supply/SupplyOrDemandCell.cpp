/*
 * Lays out and fills the list row of one post. setSupplyOrDemandDic stores the post and sets its
 * texts and avatar, while layoutSubviews derives fonts and frames from the row's current width, so
 * the two can run in either order. The frames are chained: the icon fixes the left column and the
 * text column, and each line of text is placed from the bottom of the one above.
 */
#include "SupplyOrDemandCell.h"

#include <QLabel>

#include "ElidedLabel.h"
#include "ImageNamed.h"
#include "ImageView.h"
#include "Screen.h"
#include "SupplyViewKit.h"
#include "UIImageViewHeadImage.h"

namespace SupplyOrDemandCellLook {
QLabel *textLabel(QWidget *parent, bool grey) {
  auto *label = new ui::ElidedLabel(parent);
  // Titles and contents come from posts, so markup in them is shown literally rather than
  // interpreted.
  label->setTextFormat(Qt::PlainText);
  if (grey) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, SupplyViewKit::grey());
    label->setPalette(pal);
  }
  return label;
}
}  // namespace SupplyOrDemandCellLook

SupplyOrDemandCell::SupplyOrDemandCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      iconImg_(new ui::ImageView(contentView())),
      publisherLabel_(SupplyOrDemandCellLook::textLabel(contentView(), true)),
      titleLabel_(SupplyOrDemandCellLook::textLabel(contentView(), false)),
      publishTimeLabel_(SupplyOrDemandCellLook::textLabel(contentView(), true)),
      contentLabel_(SupplyOrDemandCellLook::textLabel(contentView(), false)),
      lineLabel_(SupplyViewKit::colourLabel(contentView(), SupplyViewKit::lineColor())) {
  publisherLabel_->setAlignment(Qt::AlignCenter);
  iconImg_->setImage(ui::Image::named(QStringLiteral("moren")));
}

void SupplyOrDemandCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // From the row's own width, fonts included: a reused row follows its list.
  const double w = width();
  // u scales the fonts and the variable part of the frames; the margins and gaps stay fixed.
  const double u = ui::Screen::scaledFor(w);
  publisherLabel_->setFont(SupplyViewKit::font(10 * u));
  titleLabel_->setFont(SupplyViewKit::font(14 * u));
  publishTimeLabel_->setFont(SupplyViewKit::font(10 * u));
  contentLabel_->setFont(SupplyViewKit::font(12 * u));
  // With u = 1 the icon is 39 wide and ends at x = 49, so the texts start at 59; half the side as
  // radius makes it a circle.
  const double s = 24 * u + 15;
  iconImg_->setGeometry(10, 5, qRound(s), qRound(s));
  iconImg_->setCornerRadius(s / 2);
  const QRect icon = iconImg_->geometry();
  // QRect::right() and bottom() are one less than the real edge, hence the + 1 here and below.
  publisherLabel_->setGeometry(0, icon.bottom() + 1 + 5, qRound(24 * u + 35), qRound(10 * u));
  const int left = icon.right() + 1 + 10;
  titleLabel_->setGeometry(left, 10, qRound(w - (icon.right() + 1) - 20), qRound(14 * u));
  // The publisher label is as wide as the text column's left edge (24u + 35), so this line also
  // ends 10 before the row's right edge.
  publishTimeLabel_->setGeometry(left, titleLabel_->geometry().bottom() + 1 + 5,
                                 qRound(w - (publisherLabel_->geometry().right() + 1) - 10), qRound(10 * u));
  contentLabel_->setGeometry(left, publishTimeLabel_->geometry().bottom() + 1 + 5, qRound(w - (icon.right() + 1) - 20),
                             qRound(12 * u));
  // On the row's last line: rounding at some widths would put it just below.
  lineLabel_->setGeometry(0, qMin(contentLabel_->geometry().bottom() + 1 + 9, height() - 1), qRound(w), 1);
}

void SupplyOrDemandCell::setSupplyOrDemandDic(const QVariantMap &post) {
  supplyOrDemandDic_ = post;
  // The default picture is passed along as the placeholder for the poster's avatar.
  UIImageViewHeadImage::imageWithUsername(iconImg_, post.value(QStringLiteral("CRUID")),
                                          ui::Image::named(QStringLiteral("moren")));
  // A missing or null field becomes an empty text, which also clears what a reused row showed
  // before.
  titleLabel_->setText(SupplyViewKit::text(post.value(QStringLiteral("Title"))));
  publisherLabel_->setText(SupplyViewKit::text(post.value(QStringLiteral("yl3"))));
  publishTimeLabel_->setText(SupplyViewKit::text(post.value(QStringLiteral("create_Time"))));
  contentLabel_->setText(SupplyViewKit::text(post.value(QStringLiteral("Content"))));
}
