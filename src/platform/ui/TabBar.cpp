/*
 * Builds a tool button for each tab item, keeps the buttons in step with the items and paints
 * their badges. Items and buttons share one index, which is also what a tap reports. A tap only
 * emits the signal; the highlight moves when the owner calls setSelectedIndex. Separately, a
 * static helper measures how far a shown bar lies over another view.
 */
#include "TabBar.h"

#include <QPainter>
#include <algorithm>

#include "TabBarItem.h"

namespace ui {

TabBar::TabBar(QWidget *parent) : QWidget(parent) {}

int TabBar::heightCovering(const QWidget *view) {
  if (!view || view->height() <= 0) return 0;
  int covered = 0;
  // The bar is a sibling of one of view's ancestors, stacked above it (the
  // tab frame raises it over the page it shows).
  for (const QWidget *child = view; child && !child->isWindow(); child = child->parentWidget()) {
    const QWidget *parent = child->parentWidget();
    if (!parent) break;
    const QObjectList &siblings = parent->children();
    const qsizetype below = siblings.indexOf(const_cast<QWidget *>(child));
    // Qt stacks later children above earlier ones, so only siblings after this one can cover it.
    for (qsizetype i = below + 1; i < siblings.size(); ++i) {
      const auto *bar = qobject_cast<const TabBar *>(siblings[i]);
      if (!bar || bar->isHidden()) continue;
      const QRect r(view->mapTo(parent, QPoint(0, 0)), view->size());
      const QRect b = bar->geometry();
      // A bar that starts at or above the view's top edge is not counted as covering its bottom.
      if (!r.intersects(b) || b.top() <= r.top()) continue;
      // QRect's bottom is the last row inside, hence the 1: a view from 0 with height 600 under a
      // bar at 551 gives 599 + 1 - 551 = 49.
      covered = std::max(covered, std::min(r.height(), r.bottom() + 1 - b.top()));
    }
  }
  return covered;
}

void TabBar::setItems(const QList<TabBarItem *> &items) {
  // Items may outlive their place in the bar. Without the disconnect, an item set a second time
  // would call refresh twice for one change.
  for (const auto &item : items_)
    if (item) disconnect(item, nullptr, this, nullptr);
  qDeleteAll(buttons_);
  buttons_.clear();
  items_.clear();
  for (int i = 0; i < items.size(); ++i) {
    items_.append(items[i]);
    auto *b = new QToolButton(this);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(25, 25));
    // The captured index stays right because a new list of items rebuilds the buttons.
    connect(b, &QToolButton::clicked, this, [this, i] { emit tapped(i); });
    if (items[i]) connect(items[i], &TabBarItem::changed, this, &TabBar::refresh);
    b->show();
    buttons_.append(b);
  }
  refresh();
  // The new buttons need their places at once; the handler ignores its event, so null will do.
  resizeEvent(nullptr);
}

void TabBar::setSelectedIndex(int index) {
  selected_ = index;
  refresh();
}

QToolButton *TabBar::buttonAt(int index) const {
  return (index >= 0 && index < buttons_.size()) ? buttons_[index] : nullptr;
}

QString TabBar::badgeAt(int index) const {
  return (index >= 0 && index < items_.size() && items_[index]) ? items_[index]->badgeValue() : QString();
}

void TabBar::setTintColor(const QColor &c) {
  tint_ = c;
  refresh();
}

void TabBar::setBarTintColor(const QColor &c) {
  barTint_ = c;
  update();
}

void TabBar::refresh() {
  for (int i = 0; i < buttons_.size(); ++i) {
    TabBarItem *item = items_[i];
    QToolButton *b = buttons_[i];
    // With the index at -1, or past the end, no tab is highlighted.
    const bool sel = i == selected_;
    b->setText(item ? item->title() : QString());
    QIcon icon = item ? item->image() : QIcon();
    if (sel && item && !item->selectedImage().isNull()) icon = item->selectedImage();
    b->setIcon(icon);
    const QColor c = sel ? tint_ : QColor(146, 146, 146);
    b->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; font-size: 10px; }").arg(c.name()));
  }
  update();
}

void TabBar::resizeEvent(QResizeEvent *) {
  if (buttons_.isEmpty()) return;
  const int n = buttons_.size();
  for (int i = 0; i < n; ++i) {
    // Both edges are computed from the full width, so rounding leaves no gap: 100 wide with 3 tabs
    // gives edges 0, 33, 66 and 100.
    const int x0 = width() * i / n, x1 = width() * (i + 1) / n;
    buttons_[i]->setGeometry(x0, 0, x1 - x0, height());
  }
}

void TabBar::paintEvent(QPaintEvent *) {
  QPainter p(this);
  p.fillRect(rect(), barTint_);
  p.setPen(QColor(0, 0, 0, 60));
  p.drawLine(0, 0, width(), 0);
  p.setRenderHint(QPainter::Antialiasing);
  QFont f = font();
  f.setPixelSize(11);
  p.setFont(f);
  for (int i = 0; i < buttons_.size(); ++i) {
    const QString badge = badgeAt(i);
    if (badge.isEmpty()) continue;
    // A red pill at the upper right of the tab's icon.
    const QRect br = buttons_[i]->geometry();
    // The least width equals the pill's height, so a short badge is a circle; text 20 wide gives a
    // pill of 30.
    const int w = qMax(18, p.fontMetrics().horizontalAdvance(badge) + 10);
    const QRectF pill(br.center().x() + 6, 2, w, 18);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 59, 48));
    p.drawRoundedRect(pill, 9, 9);
    p.setPen(Qt::white);
    p.drawText(pill, Qt::AlignCenter, badge);
  }
}

}  // namespace ui
