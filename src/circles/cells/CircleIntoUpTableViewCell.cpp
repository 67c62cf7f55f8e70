/*
 * Builds a one-line row whose green tag is set once in the constructor, while the title's text is
 * left to whoever holds titleLabel(). Fonts and frames come from the row's width, at construction
 * and again at each layout.
 */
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

// The 30 is the 20-high text line with 5 above and 5 below.
double CircleIntoUpTableViewCell::cellHeight(double width) { return 30 * ui::Screen::pointsFor(width); }

// In points at the phone sizes, grown as the feed's posts are above them.
void CircleIntoUpTableViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const double W = width(), g = ui::Screen::pointsFor(W);
  // Both fonts are set before the frames, whose heights are measured from them.
  upLabel_->setFont(CircleCellKit::font(13 * g));
  titleLabel_->setFont(CircleCellKit::font(14 * g));
  upLabel_->setGeometry(QRectF(10 * g, 5 * g, 60 * g, ui::Screen::atLeastLine(20 * g, upLabel_->font())).toRect());
  // At W = 320 and g = 1 the title runs from 80 for 230 and ends at 310, a margin of 10.
  titleLabel_->setGeometry(
      QRectF(80 * g, 5 * g, W - 90 * g, ui::Screen::atLeastLine(20 * g, titleLabel_->font())).toRect());
}
