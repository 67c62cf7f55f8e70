#include "MenuController.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "Dispatch.h"
#include "PlacementWatch.h"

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
  // A menu on show goes to its new target.
  if (!menu_ || !watch_) return;
  if (inView) watch_->watch(inView, true);
  else watch_->stop();
  follow();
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
    if (watch_) watch_->stop();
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
  auto *bar = new MenuControllerBar(window, true, 0);
  auto *row = new QHBoxLayout(bar);
  row->setSpacing(0);
  QFont font = bar->font();
  font.setPixelSize(14);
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
  }
  menu_ = bar;
  if (!place()) {
    setMenuVisible(false, false);
    return;
  }
  bar->show();
  bar->raise();
  QCoreApplication::instance()->installEventFilter(this);
  // The target's page is laid out again when the window is resized, and a
  // list moves its rows as it scrolls: the menu goes with the target.
  if (!watch_) watch_ = new PlacementWatch([this] { follow(); }, this);
  watch_->watch(targetView_, true);
}

// Where the target shows inside its window: its rectangle cut by every view
// above it; empty when any of them is hidden.
QRect MenuController::shownTarget() const {
  if (!targetView_ || !targetView_->isVisibleTo(targetView_->window())) return {};
  QWidget *window = targetView_->window();
  QRect shown(targetView_->mapTo(window, targetRect_.topLeft()), targetRect_.size());
  for (QWidget *w = targetView_; w && w != window; w = w->parentWidget())
    shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
  return shown & window->rect();
}

bool MenuController::place() {
  QWidget *bar = menu_;
  const QRect target = shownTarget();
  if (!bar || target.isEmpty()) return false;
  QWidget *window = targetView_->window();
  auto *row = static_cast<QHBoxLayout *>(bar->layout());
  int width = 0;
  for (QPushButton *button : bar->findChildren<QPushButton *>()) width += button->sizeHint().width();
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
  static_cast<MenuControllerBar *>(bar)->setArrow(
      above, qBound(kArrowHeight + 4, target.center().x() - x, qMax(kArrowHeight + 4, width - kArrowHeight - 4)));
  return true;
}

// Placed again where the target now shows, or put away when it shows no
// more once the current event is over: a list filling its rows again hides a
// row for a moment, or gives the menu the row's new target.
void MenuController::follow() {
  if (!menu_ || place() || checkPending_) return;
  checkPending_ = true;
  Dispatch::mainAsync(this, [this] {
    checkPending_ = false;
    if (menu_ && !place()) setMenuVisible(false, false);
  });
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
