/*
 * Holds the content, state and action of one bar button. Each constructor fills one kind of
 * content: title, image, system item or custom widget. The title, image and enabled setters store
 * the value and emit changed() without comparing it with the old one, so a listener hears of
 * repeated values too.
 */
#include "BarButtonItem.h"

#include <QPainter>
#include <QPixmap>

namespace ui {

namespace {
// The system "+": two strokes, drawn at a few scales so that it stays sharp;
// the bar tints it like any item image.
QIcon barSystemAddIcon() {
  QIcon icon;
  for (int scale : {1, 2, 3}) {
    QPixmap pm(22 * scale, 22 * scale);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2.0 * scale, Qt::SolidLine, Qt::RoundCap));
    // The strokes run from 3 to 19 and cross at 11, the middle of the 22-unit square; at scale 2
    // that is 6 to 38 in a 44-pixel pixmap.
    p.drawLine(QPointF(11.0 * scale, 3.0 * scale), QPointF(11.0 * scale, 19.0 * scale));
    p.drawLine(QPointF(3.0 * scale, 11.0 * scale), QPointF(19.0 * scale, 11.0 * scale));
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}
}  // namespace

BarButtonItem::BarButtonItem(const QString &title, Style style, std::function<void()> action, QObject *parent)
    : QObject(parent), title_(title), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(const QIcon &image, Style style, std::function<void()> action, QObject *parent)
    : QObject(parent), image_(image), style_(style), action_(std::move(action)) {}

BarButtonItem::BarButtonItem(SystemItem item, std::function<void()> action, QObject *parent)
    : QObject(parent),
      image_(item == SystemItem::Add ? barSystemAddIcon() : QIcon()),
      systemItem_(item),
      action_(std::move(action)) {}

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
  // Calling an empty std::function would throw, so an item without an action ignores the tap as a
  // disabled one does.
  if (enabled_ && action_) {
    auto action = action_;  // the action may replace itself
    action();
  }
}

}  // namespace ui
