#include "LetterTypeCell.h"

#include "Screen.h"
#include "Util.h"

namespace {
double letterTypePoint() { return ui::Screen::width() * 14 / 320; }
}  // namespace

LetterTypeCell::LetterTypeCell(CellStyle style, const QString &reuseIdentifier, QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      titleLabel_(new QLabel(contentView())),
      typeLabel_(new QLabel(contentView())),
      // On the row itself: the line runs under the disclosure indicator too.
      lineLabel_(new QLabel(this)) {
  setSelectionStyle(SelectionStyle::None);
  setAccessoryType(AccessoryType::DisclosureIndicator);
  QFont f = font();
  f.setPixelSize(qMax(1, qRound(letterTypePoint())));
  for (QLabel *label : {titleLabel_, typeLabel_}) {
    label->setTextFormat(Qt::PlainText);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color:black;"));
  }
  lineLabel_->setStyleSheet(QStringLiteral("background:rgb(222,222,222);"));
}

double LetterTypeCell::cellHeight() { return letterTypePoint() + 1 + 20; }

void LetterTypeCell::setTitleString(const QString &title) {
  titleLabel_->setText(title);
  const QSizeF size = Util::sizeWithString(title, QSizeF(1e6, 1e6), titleLabel_->font());
  const int height = qRound(letterTypePoint() + 1);
  titleLabel_->setGeometry(10, 10, qCeil(size.width()), height);
  const int left = titleLabel_->geometry().right() + 1 + 10;
  typeLabel_->setGeometry(left, 10, qMax(0, qRound(ui::Screen::width() - left + 10 - 40)), height);
}

void LetterTypeCell::setTypeString(const QString &value) { typeLabel_->setText(value); }

void LetterTypeCell::resizeEvent(QResizeEvent *event) {
  ui::TableViewCell::resizeEvent(event);
  lineLabel_->setGeometry(0, height() - 1, qRound(ui::Screen::width()), 1);
  lineLabel_->raise();
}
