#pragma once
// What is placed over a page (a keyboard's input view, an edit menu) is
// placed from other widgets: the window, or a target inside a page. The
// watch places it again whenever one of those is resized, moved, hidden or
// given a new parent, so it follows a window resize and a page's layout.
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace ui {

class PlacementWatch : public QObject {
 public:
  PlacementWatch(std::function<void()> place, QObject *parent = nullptr);
  // Watches `from` and, with `withAncestors`, every widget above it up to
  // and including its window; what was watched before is let go.
  void watch(QWidget *from, bool withAncestors);
  // Watches one more widget beside that (the placed view itself).
  void watchAlso(QWidget *widget);
  void stop();
  bool isWatching() const { return !watched_.isEmpty(); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  std::function<void()> place_;
  QPointer<QWidget> from_;
  bool withAncestors_ = false;
  QList<QPointer<QWidget>> watched_;
  bool placing_ = false;
};

}  // namespace ui
