#include "CircleIntoUpTableViewCell.h"

#include <QLabel>

#include "CircleCellKit.h"
#include "Screen.h"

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

double CircleIntoUpTableViewCell::cellHeight(double width) { return 30 * ui::Screen::ratioFor(width); }

// Scaled with the row's own width, as the feed's posts and header are.
void CircleIntoUpTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double W = width(), s = ui::Screen::ratioFor(W);
  upLabel_->setFont(CircleCellKit::font(13 * s));
  titleLabel_->setFont(CircleCellKit::font(14 * s));
  upLabel_->setGeometry(QRectF(10 * s, 5 * s, 60 * s, 20 * s).toRect());
  titleLabel_->setGeometry(QRectF(80 * s, 5 * s, W - 90 * s, 20 * s).toRect());
}
