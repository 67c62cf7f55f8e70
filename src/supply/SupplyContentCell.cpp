/*
 * Shows a title beside a wrapped text and tells the list how high such a row must be. The static
 * height and the layout each measure the text with the same font size and nearly the same width,
 * differing only by the rounding of the title's width, so their margins have to be changed
 * together.
 */
#include "SupplyContentCell.h"

#include <QLabel>
#include <QtMath>
#include <limits>

#include "Screen.h"
#include "SupplyViewKit.h"
#include "Util.h"

SupplyContentCell::SupplyContentCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      titleLabel_(new QLabel(contentView())),
      contentLabel_(new QLabel(contentView())),
      lineLabel_(SupplyViewKit::colourLabel(contentView(), SupplyViewKit::lineColor())) {
  setSelectionStyle(SelectionStyle::None);
  contentLabel_->setWordWrap(true);
  contentLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette pal = contentLabel_->palette();
  pal.setColor(QPalette::WindowText, SupplyViewKit::grey());
  contentLabel_->setPalette(pal);
  contentLabel_->setTextFormat(Qt::PlainText);
}

// The width loses 10 at the left, 60u for the title and 10 at the right: with u = 1, a row of 320
// leaves 240. The 20 added is 10 above and 10 below the text.
double SupplyContentCell::cellHeightWithDetailString(const QString &text, double width) {
  const double u = ui::Screen::scaledFor(width);
  const QSizeF size = Util::sizeWithString(
      text, QSizeF(width - 60 * u - 20, std::numeric_limits<double>::max()), SupplyViewKit::font(12 * u));
  return size.height() + 20;
}

void SupplyContentCell::setTitleString(const QString &text) {
  titleString_ = text;
  titleLabel_->setText(text);
}

// Unlike the title, whose frame is the same for every text, a new text changes the label's height
// and the line's place, so the layout is run at once.
void SupplyContentCell::setDetailString(const QString &text) {
  detailString_ = text;
  contentLabel_->setText(text);
  setNeedsLayout();
  layoutIfNeeded();
}

void SupplyContentCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The title at the left, the text in what the row's width leaves beside it.
  const double w = width(), u = ui::Screen::scaledFor(w);
  titleLabel_->setFont(SupplyViewKit::font(12 * u));
  titleLabel_->setGeometry(10, 10, qRound(60 * u), qRound(12 * u));
  contentLabel_->setFont(SupplyViewKit::font(12 * u));
  const int left = titleLabel_->geometry().right() + 1;
  const double textWidth = w - left - 10;
  const QSizeF size =
      Util::sizeWithString(detailString_, QSizeF(textWidth, std::numeric_limits<double>::max()), contentLabel_->font());
  // Rounded up so that a fraction of a pixel does not cut the last line.
  contentLabel_->setGeometry(left, 10, qRound(textWidth), qCeil(size.height()));
  // Falls on the row's last pixel: a text 30 high covers 10 to 39, the line lies at 49, and the
  // row is 50 high.
  lineLabel_->setGeometry(0, contentLabel_->geometry().bottom() + 1 + 10 - 1, qRound(w), 1);
}
