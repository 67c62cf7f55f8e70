#include "CircleIntoUpTableViewCell.h"

#include <QLabel>

#include "CircleCellKit.h"

CircleIntoUpTableViewCell::CircleIntoUpTableViewCell(CellStyle style, const QString &reuseIdentifier,
                                                     QWidget *parent)
    : ui::TableViewCell(style, reuseIdentifier, parent),
      upLabel_(CircleCellKit::label(contentView(), 13, CircleCellKit::green())),
      titleLabel_(CircleCellKit::label(contentView(), 14, QColor(64, 64, 64))) {
  upLabel_->setText(QStringLiteral("[置顶]"));
  upLabel_->setAlignment(Qt::AlignCenter);
  layoutSubviews();
}

CircleIntoUpTableViewCell *CircleIntoUpTableViewCell::initWithStyle(CellStyle style, const QString &reuseIdentifier) {
  return new CircleIntoUpTableViewCell(style, reuseIdentifier);
}

void CircleIntoUpTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  upLabel_->setGeometry(10, 5, 60, 20);
  titleLabel_->setGeometry(80, 5, width() - 90, 20);
}
