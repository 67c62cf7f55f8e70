/*
 * Slides a table of choices up from the bottom edge and down again, then closes the popup by
 * timer. showWithData() fills and raises the table; a cancel or a delegated choice ends in
 * slideDownThenHide(). The shown_ flag tells a resize which end position applies, and the slide
 * and timer ids let later events cancel what is pending.
 */
#include "ActionWindow.h"

#include "Dispatch.h"
#include "ImageNamed.h"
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
  // Each call puts the preset back over the table's current selection, so a row just chosen has to
  // travel as an argument.
  table_->setSelectedRow(selectedRow_);
  return table_;
}

QRect ActionWindow::restingFrame() const { return QRect(10, height(), width() - 20, 0); }

// The table stands on the bottom edge of the window, as high as its rows.
QRect ActionWindow::shownFrame() const {
  const int rows = table_ ? int(table_->bodyArray().size()) : 0;
  const double h = ReportTableView::naturalHeight(rows, width());
  return QRect(10, qRound(height() - h), width() - 20, qRound(h));
}

void ActionWindow::resizeEvent(QResizeEvent *event) {
  ui::PopupWindow::resizeEvent(event);
  // A slide under way ends where it was going, for the new size.
  ui::ViewAnimator::cancel(slide_);
  slide_ = 0;
  if (table_) table_->setGeometry(shown_ ? shownFrame() : restingFrame());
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
  // The rows go in before shownFrame() is asked, as their number sets the height.
  t->setBodyArray(rows);
  showPopup();
  shown_ = true;
  slide_ = ui::ViewAnimator::animateFrame(t, shownFrame(), kSlideSeconds);
  t->reloadData();
}

void ActionWindow::slideDownThenHide(double hideAfter) {
  shown_ = false;
  slide_ = ui::ViewAnimator::animateFrame(table(), restingFrame(), kSlideSeconds);
  Dispatch::cancel(hideTimer_);
  hideTimer_ = Dispatch::after(hideAfter, this, [this] {
    hideTimer_ = 0;
    closePopup();
  });
}

void ActionWindow::cancelBtnPressed() { slideDownThenHide(kHideAfterCancel); }

void ActionWindow::okButtonPressedWithSelectedRow(int row) {
  if (!delegate_) return;
  // Started before the delegate is told, so a delegate that calls showWithData() from
  // selectedRow() cancels this hide and its new showing stays. The popup closes after 0.25 s,
  // halfway through the 0.5 s slide.
  slideDownThenHide(kHideAfterChoice);
  delegate_->selectedRow(row);
}
