/*
 * Holds what a navigation bar shows for one controller and emits changed() when a setter stores a
 * value, so a listener can redraw. Bar button items pass through adopt(), which relays their own
 * changed signal as this item's.
 */
#include "NavigationItem.h"

namespace ui {

BarButtonItem *NavigationItem::adopt(BarButtonItem *item) {
  if (item) {
    // An item that already has a parent keeps that owner.
    if (!item->parent()) item->setParent(this);
    connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
  }
  return item;
}

void NavigationItem::setTitle(const QString &title) {
  if (title == title_) return;
  title_ = title;
  emit changed();
}
void NavigationItem::setTitleView(QWidget *view) {
  titleView_ = view;
  emit changed();
}
void NavigationItem::setLeftBarButtonItem(BarButtonItem *item) {
  left_ = adopt(item);
  emit changed();
}
void NavigationItem::setRightBarButtonItem(BarButtonItem *item) {
  right_ = adopt(item);
  emit changed();
}
void NavigationItem::setBackBarButtonItem(BarButtonItem *item) {
  back_ = adopt(item);
  emit changed();
}
void NavigationItem::setHidesBackButton(bool hides) {
  hidesBack_ = hides;
  emit changed();
}

}  // namespace ui
