#include "BarButtonItem.h"

namespace ui {

BarButtonItem::BarButtonItem(const QString &title, Style style, std::function<void()> action, QObject *parent)
    : QObject(parent), title_(title), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(const QIcon &image, Style style, std::function<void()> action, QObject *parent)
    : QObject(parent), image_(image), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(QWidget *customView, QObject *parent) : QObject(parent), customView_(customView) {}

void BarButtonItem::setTitle(const QString &title) {
  title_ = title;
  emit changed();
}
void BarButtonItem::setImage(const QIcon &image) {
  image_ = image;
  emit changed();
}
void BarButtonItem::setEnabled(bool enabled) {
  enabled_ = enabled;
  emit changed();
}
void BarButtonItem::trigger() {
  if (enabled_ && action_) {
    auto action = action_;  // the action may replace itself
    action();
  }
}

}  // namespace ui
