#include "MenuController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace ui {

namespace {
// The dark bar with its arrow towards the target.
class MenuControllerBar : public QWidget {
 public:
  MenuControllerBar(QWidget *parent, bool arrowDown, int arrowX)
      : QWidget(parent), arrowDown_(arrowDown), arrowX_(arrowX) {}
  void setArrow(bool down, int x) {
    arrowDown_ = down;
    arrowX_ = x;
    update();
  }

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int a = MenuController::kArrowHeight;
    const QRectF body(0, arrowDown_ ? 0 : a, width(), height() - a);
    QPainterPath path;
    path.addRoundedRect(body, 6, 6);
    QPolygonF arrow;
    if (arrowDown_)
      arrow << QPointF(arrowX_ - a, body.bottom()) << QPointF(arrowX_, height()) << QPointF(arrowX_ + a, body.bottom());
    else
      arrow << QPointF(arrowX_ - a, body.top()) << QPointF(arrowX_, 0) << QPointF(arrowX_ + a, body.top());
    path.addPolygon(arrow);
    p.fillPath(path.simplified(), QColor(30, 30, 30, 235));
  }

 private:
  bool arrowDown_;
  int arrowX_;
};
}  // namespace

MenuController &MenuController::sharedMenuController() {
  static MenuController *controller = new MenuController;
  return *controller;
}

void MenuController::setMenuItems(const QList<MenuItem> &items) { items_ = items; }

void MenuController::setTargetRect(const QRect &rect, QWidget *inView) {
  targetRect_ = rect;
  targetView_ = inView;
}

bool MenuController::isMenuVisible() const { return menu_ && menu_->isVisible(); }

QStringList MenuController::visibleTitles() const {
  QStringList out;
  if (!isMenuVisible()) return out;
  for (const MenuItem &item : shownItems_) out << item.title();
  return out;
}

void MenuController::setMenuVisible(bool visible, bool) {
  if (!visible) {
    if (menu_) {
      menu_->hide();
      menu_->deleteLater();
    }
    menu_ = nullptr;
    shownItems_.clear();
    if (QCoreApplication *app = QCoreApplication::instance()) app->removeEventFilter(this);
    return;
  }
  if (items_.isEmpty() || !targetView_ || !targetView_->window()) return;
  setMenuVisible(false, false);
  build();
}

void MenuController::build() {
  QWidget *window = targetView_->window();
  shownItems_ = items_;
  const QRect target(targetView_->mapTo(window, targetRect_.topLeft()), targetRect_.size());
  auto *bar = new MenuControllerBar(window, true, 0);
  auto *row = new QHBoxLayout(bar);
  row->setSpacing(0);
  QFont font = bar->font();
  font.setPixelSize(14);
  int width = 0;
  for (int i = 0; i < shownItems_.size(); ++i) {
    auto *button = new QPushButton(shownItems_[i].title(), bar);
    button->setFont(font);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                         " padding: 0 14px; } QPushButton:pressed { background: rgba(255,255,255,40); }"));
    button->setFixedHeight(kItemHeight);
    const QString title = shownItems_[i].title();
    connect(button, &QPushButton::clicked, this, [this, title] { tapItem(title); });
    row->addWidget(button);
    width += button->sizeHint().width();
  }
  const int height = kItemHeight + kArrowHeight;
  // Above the target when it fits below the window's top, else below it.
  const bool above = target.top() - height >= 0;
  if (above)
    row->setContentsMargins(0, 0, 0, kArrowHeight);
  else
    row->setContentsMargins(0, kArrowHeight, 0, 0);
  int x = target.center().x() - width / 2;
  x = qBound(4, x, qMax(4, window->width() - width - 4));
  const int y = above ? target.top() - height : qMin(target.bottom() + 1, window->height() - height);
  bar->setGeometry(x, y, width, height);
  bar->setArrow(above, qBound(kArrowHeight + 4, target.center().x() - x, qMax(kArrowHeight + 4, width - kArrowHeight - 4)));
  bar->show();
  bar->raise();
  menu_ = bar;
  QCoreApplication::instance()->installEventFilter(this);
}

bool MenuController::tapItem(const QString &title) {
  if (!isMenuVisible()) return false;
  for (const MenuItem &item : shownItems_) {
    if (item.title() != title) continue;
    const std::function<void()> action = item.action();
    setMenuVisible(false, true);
    if (action) action();
    return true;
  }
  return false;
}

bool MenuController::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseButtonPress && menu_) {
    auto *w = qobject_cast<QWidget *>(watched);
    // A press outside the bar puts the menu away.
    if (w && w != menu_ && !menu_->isAncestorOf(w)) setMenuVisible(false, true);
  }
  return false;
}

}  // namespace ui
