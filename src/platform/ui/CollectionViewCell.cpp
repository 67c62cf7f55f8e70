/*
 * Keeps a content view stretched over the whole cell at each resize, and schedules a repaint when
 * the selected or highlighted state changes, not when a setter repeats the current value.
 */
#include "CollectionViewCell.h"

namespace ui {

CollectionViewCell::CollectionViewCell(const QString &reuseIdentifier, QWidget *parent)
    : QWidget(parent), reuseIdentifier_(reuseIdentifier) {
  contentView_ = new QWidget(this);
}

void CollectionViewCell::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

void CollectionViewCell::resizeEvent(QResizeEvent *) { contentView_->setGeometry(rect()); }

}  // namespace ui
