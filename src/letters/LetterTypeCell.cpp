#include "LetterTypeCell.h"

#include "Screen.h"
#include "Util.h"

namespace {
// The row's text size for a row `width` points wide.
double letterTypePoint(double width) { return 14 * ui::Screen::scaledFor(width); }
}  // namespace

LetterTypeCell::LetterTypeCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      titleLabel_(new QLabel(contentView())),
      typeLabel_(new QLabel(contentView())),
      // On the row itself: the line runs under the disclosure indicator too.
      lineLabel_(new QLabel(this)) {
  setSelectionStyle(SelectionStyle::None);
  setAccessoryType(AccessoryType::DisclosureIndicator);
  for (QLabel *label : {titleLabel_, typeLabel_}) {
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color:black;"));
  }
  lineLabel_->setStyleSheet(QStringLiteral("background:rgb(222,222,222);"));
}

double LetterTypeCell::cellHeight(double width) { return letterTypePoint(width) + 1 + 20; }

void LetterTypeCell::setTitleString(const QString &title) {
  titleLabel_->setText(title);
  setNeedsLayout();
  layoutIfNeeded();
}

void LetterTypeCell::setTypeString(const QString &value) { typeLabel_->setText(value); }

void LetterTypeCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  // The title as wide as its text, the value in the rest of the row's width.
  const double w = width();
  QFont f = font();
  f.setPixelSize(qMax(1, qRound(letterTypePoint(w))));
  for (QLabel *label : {titleLabel_, typeLabel_}) label->setFont(f);
  const QSizeF size = Util::sizeWithString(titleLabel_->text(), QSizeF(1e6, 1e6), titleLabel_->font());
  const int rowHeight = qRound(letterTypePoint(w) + 1);
  titleLabel_->setGeometry(10, 10, qCeil(size.width()), rowHeight);
  const int left = titleLabel_->geometry().right() + 1 + 10;
  typeLabel_->setGeometry(left, 10, qMax(0, qRound(w - left + 10 - 40)), rowHeight);
  lineLabel_->setGeometry(0, height() - 1, qRound(w), 1);
  lineLabel_->raise();
}
