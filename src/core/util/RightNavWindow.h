#pragma once
// The drop-down menu of a navigation bar's right item: rows (icon and
// title) under the top-right corner on a window over the whole screen.
// A tap on a row closes the menu and reports the row; a tap anywhere else
// closes it without a report.
#include <QList>
#include <QPointer>
#include <QStringList>

#include "PopupWindow.h"
#include "RightNavigationTable.h"

namespace ui {
class ViewController;
}

class RightNavWindowDelegate {
 public:
  virtual ~RightNavWindowDelegate() = default;
  // The row's entry of the controllers list (null when the list has none).
  virtual void rightNavigationTableSelectedController(ui::ViewController *controller) {}
  virtual void rightNavigationTableSelectedRow(int row) {}
};

class RightNavWindow : public ui::PopupWindow, public RightNavigationTableDelegate {
  Q_OBJECT
 public:
  RightNavWindow(const QRect &frame, const QStringList &imgArr, const QStringList &titleArr,
                 const QList<ui::ViewController *> &controllers, QWidget *parent = nullptr);
  static RightNavWindow *initWithFrame(const QRect &frame, const QStringList &imgArr, const QStringList &titleArr,
                                       const QList<ui::ViewController *> &controllers, QWidget *parent = nullptr);

  QStringList imgArr() const { return imgArr_; }
  QStringList rightNavArr() const { return rightNavArr_; }
  QList<ui::ViewController *> controllersArr() const;
  RightNavWindowDelegate *delegate() const { return delegate_; }
  void setDelegate(RightNavWindowDelegate *delegate) { delegate_ = delegate; }
  RightNavigationTable *rightNavigationTable();

  void show();

  void rightNavigationTableSelectedRow(int row) override;

 protected:
  void mouseReleaseEvent(QMouseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

 private:
  void placeTable();
  QStringList imgArr_;
  QStringList rightNavArr_;
  QList<QPointer<ui::ViewController>> controllersArr_;
  RightNavWindowDelegate *delegate_ = nullptr;
  RightNavigationTable *table_ = nullptr;
};
