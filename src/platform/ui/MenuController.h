#pragma once
// The shared edit menu: a small dark bar of items ("复制", "删除" ...)
// pointing at a rectangle of a view, above it when there is room, else
// below. A tap on an item hides the menu and runs the item's action; a press
// anywhere else hides it. It follows the rectangle as the view moves (a
// window resize, a scroll) and goes away once none of it shows.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <functional>

namespace ui {

class PlacementWatch;

class MenuItem {
 public:
  MenuItem(const QString &title, std::function<void()> action) : title_(title), action_(std::move(action)) {}
  QString title() const { return title_; }
  const std::function<void()> &action() const { return action_; }

 private:
  QString title_;
  std::function<void()> action_;
};

class MenuController : public QObject {
  Q_OBJECT
 public:
  static constexpr int kArrowHeight = 8;
  static constexpr int kItemHeight = 36;

  static MenuController &sharedMenuController();

  QList<MenuItem> menuItems() const { return items_; }
  // Takes effect at the next show; an empty list shows nothing.
  void setMenuItems(const QList<MenuItem> &items);
  // rect is in inView's coordinates, and moves with inView. Given while the
  // menu shows, the menu goes to it (and away if it does not show).
  void setTargetRect(const QRect &rect, QWidget *inView);
  QWidget *targetView() const { return targetView_; }
  bool isMenuVisible() const;
  void setMenuVisible(bool visible, bool animated);
  // The bar on show, or null.
  QWidget *menuView() const { return menu_; }
  // The titles on show, left to right; empty while hidden.
  QStringList visibleTitles() const;
  // What a tap on the item with this title does; false when none shows.
  bool tapItem(const QString &title);

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  MenuController() = default;
  void build();
  bool place();
  void follow();
  QRect shownTarget() const;

  QList<MenuItem> items_;
  QList<MenuItem> shownItems_;
  QRect targetRect_;
  QPointer<QWidget> targetView_;
  QPointer<QWidget> menu_;
  PlacementWatch *watch_ = nullptr;
  bool checkPending_ = false;
};

}  // namespace ui
