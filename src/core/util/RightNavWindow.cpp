/*
 * Puts a menu table on a popup window and turns its taps into delegate calls. The constructor
 * builds the table, the window serves as the table's delegate, and each resize places the table
 * again. A tapped row comes back from the table, closes the popup and is then reported, first as a
 * controller and then as a row number.
 */
#include "RightNavWindow.h"

#include <QMouseEvent>

#include "FitScreen.h"
#include "ImageNamed.h"
#include "Screen.h"
#include "ViewController.h"

RightNavWindow::RightNavWindow(const QRect &frame, const QStringList &imgArr, const QStringList &titleArr,
                               const QList<ui::ViewController *> &controllers, QWidget *parent)
    : ui::PopupWindow(frame, parent), imgArr_(imgArr), rightNavArr_(titleArr) {
  // Held as QPointers, so a controller deleted meanwhile reads as null while its entry stays, and
  // the later ones keep their row numbers.
  for (ui::ViewController *vc : controllers) controllersArr_.append(vc);
  setBackgroundPattern(ui::Image::named(QStringLiteral("window_background")));
  rightNavigationTable();
}

RightNavWindow *RightNavWindow::initWithFrame(const QRect &frame, const QStringList &imgArr,
                                              const QStringList &titleArr,
                                              const QList<ui::ViewController *> &controllers, QWidget *parent) {
  return new RightNavWindow(frame, imgArr, titleArr, controllers, parent);
}

QList<ui::ViewController *> RightNavWindow::controllersArr() const {
  QList<ui::ViewController *> out;
  for (const auto &vc : controllersArr_) out.append(vc.data());
  return out;
}

RightNavigationTable *RightNavWindow::rightNavigationTable() {
  if (!table_) {
    table_ = new RightNavigationTable(QRect(), this);
    placeTable();
    table_->setImgArr(imgArr_);
    table_->setDataSources(rightNavArr_);
    table_->setRightNavigationDelegate(this);
  }
  return table_;
}

// Under the window's top-right corner: the right two fifths of its width.
void RightNavWindow::placeTable() {
  // A resize may come before the table is made.
  if (!table_) return;
  const double w = width();
  table_->setPageWidth(w);
  const double h = rightNavArr_.size() * RightNavigationTable::rowHeightFor(w);
  // A window 375 wide gives x = 245 and a width of 130, so the table ends at the right edge, 375.
  // The height comes from the window's own title list, so it can be set before the table has its
  // rows.
  table_->setGeometry(qRound(3 * w / 5 + 20), 64, qRound(2 * w / 5 - 20), qRound(h));
}

void RightNavWindow::resizeEvent(QResizeEvent *event) {
  ui::PopupWindow::resizeEvent(event);
  placeTable();
}

void RightNavWindow::show() { showPopup(); }

void RightNavWindow::rightNavigationTableSelectedRow(int row) {
  if (!delegate_) return;
  closePopup();
  // Both operations are offered; a page overrides the one it wants.
  RightNavWindowDelegate *d = delegate_;
  // The first call may destroy this window; the guard then skips the second one.
  QPointer<RightNavWindow> self(this);
  d->rightNavigationTableSelectedController(row >= 0 && row < controllersArr_.size() ? controllersArr_[row].data()
                                                                                      : nullptr);
  if (self) d->rightNavigationTableSelectedRow(row);
}

void RightNavWindow::mouseReleaseEvent(QMouseEvent *event) {
  event->accept();
  // The table is a child of this window, so its geometry and the event's position share the same
  // coordinates.
  if (!static_cast<QWidget *>(rightNavigationTable())->geometry().contains(event->position().toPoint())) closePopup();
}
