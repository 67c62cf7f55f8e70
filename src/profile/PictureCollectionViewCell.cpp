/*
 * Builds a collection cell of a given frame with one black child widget in it, which the cell owns
 * as its parent.
 */
#include "PictureCollectionViewCell.h"

PictureCollectionViewCell::PictureCollectionViewCell(const QString &reuseIdentifier, QWidget *parent)
    : ui::CollectionViewCell(reuseIdentifier, parent) {}

PictureCollectionViewCell *PictureCollectionViewCell::initWithFrame(const QRect &frame) {
  auto *cell = new PictureCollectionViewCell;
  cell->setGeometry(frame);
  // The view takes the cell's frame as it is, origin included.
  auto *black = new QWidget(cell);
  // A plain child widget paints its palette's Window colour only with this on.
  black->setAutoFillBackground(true);
  QPalette palette = black->palette();
  palette.setColor(QPalette::Window, Qt::black);
  black->setPalette(palette);
  black->setGeometry(frame);
  cell->blackView_ = black;
  return cell;
}
