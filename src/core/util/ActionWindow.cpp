#include "ActionWindow.h"

#include "Dispatch.h"
#include "ImageNamed.h"
#include "Screen.h"
#include "ViewAnimator.h"

ActionWindow::ActionWindow(const QRect &frame, QWidget *parent) : ui::PopupWindow(frame, parent) {
  setBackgroundPattern(ui::Image::named(QStringLiteral("window_background")));
  table();
}

ActionWindow *ActionWindow::initWithFrame(const QRect &frame, QWidget *parent) { return new ActionWindow(frame, parent); }

ReportTableView *ActionWindow::table() {
  if (!table_) {
    table_ = new ReportTableView(QRect(), ui::TableView::Style::Plain, this);
    table_->setGeometry(restingFrame());
    table_->setReportDelegate(this);
  }
  table_->setSelectedRow(selectedRow_);
  return table_;
}

QRect ActionWindow::restingFrame() const {
  const double w = ui::Screen::width();
  return QRect(10, qRound(ui::Screen::height()), qRound(w - 20), 0);
}

void ActionWindow::setTitleString(const QString &title) {
  titleString_ = title;
  table()->setTitleString(title);
  table()->reloadData();
}

void ActionWindow::showWithData(const QStringList &rows) {
  // A hide still pending from the last choice must not close the new showing.
  Dispatch::cancel(hideTimer_);
  hideTimer_ = 0;
  ReportTableView *t = table();
  t->setBodyArray(rows);
  const double w = ui::Screen::width();
  const double h = ReportTableView::naturalHeight(int(rows.size()), ui::Screen::width());
  const QRect shown(10, qRound(ui::Screen::height() - h), qRound(w - 20), qRound(h));
  ui::ViewAnimator::animateFrame(t, shown, kSlideSeconds);
  t->reloadData();
  showPopup();
}

void ActionWindow::slideDownThenHide(double hideAfter) {
  ui::ViewAnimator::animateFrame(table(), restingFrame(), kSlideSeconds);
  Dispatch::cancel(hideTimer_);
  hideTimer_ = Dispatch::after(hideAfter, this, [this] {
    hideTimer_ = 0;
    closePopup();
  });
}

void ActionWindow::cancelBtnPressed() { slideDownThenHide(kHideAfterCancel); }

void ActionWindow::okButtonPressedWithSelectedRow(int row) {
  if (!delegate_) return;
  slideDownThenHide(kHideAfterChoice);
  delegate_->selectedRow(row);
}
