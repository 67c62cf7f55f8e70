/*
 * Slides a list of report reasons up over a dimmed page and back down. Both views are made on
 * first use inside the page's view, and shown_ records which of the two frames the list belongs
 * in, so a later layout can put it back there.
 */
#include "CircleReportSheet.h"

#include "BackGroundView.h"
#include "ReportTableView.h"
#include "Screen.h"
#include "ViewAnimator.h"
#include "ViewController.h"

CircleReportSheet::CircleReportSheet(ui::ViewController *page, ReportTableViewDelegate *delegate)
    : page_(page), delegate_(delegate) {}

ReportTableView *CircleReportSheet::table() {
  if (!table_) {
    // Made at its rest frame, just below the view's bottom edge, so the first show() has it slide
    // up from there.
    table_ = ReportTableView::initWithFrame(restFrame(), ui::TableView::Style::Plain, page_->view());
    table_->setScrollEnabled(false);
    table_->setTitleString(QStringLiteral("选择举报类型"));
    table_->setBodyArray(reasons_);
    table_->setReportDelegate(delegate_);
  }
  return table_;
}

BackGroundView *CircleReportSheet::background() {
  if (!background_) {
    background_ = BackGroundView::initWithFrame(page_->view()->rect(), page_->view());
    background_->hide();
  }
  return background_;
}

QRect CircleReportSheet::restFrame() const {
  const double h = ReportTableView::naturalHeight(int(reasons_.size()));
  return QRectF(10, page_->view()->height(), ui::Screen::width() - 20, h).toRect();
}

// The page's view starts below the 64-point bar: its bottom is the screen's.
QRect CircleReportSheet::shownFrame() const {
  // In a view 603 high, a table 300 high moves from top 603 to top 303.
  QRect frame = restFrame();
  frame.moveTop(page_->view()->height() - frame.height());
  return frame;
}

void CircleReportSheet::show() {
  // The table is raised after the background, or the dimming would cover it.
  background()->show();
  background()->raise();
  table()->raise();
  table()->show();
  shown_ = true;
  ui::ViewAnimator::animateFrame(table(), shownFrame(), kSlideSeconds);
}

void CircleReportSheet::hide() {
  shown_ = false;
  ui::ViewAnimator::animateFrame(table(), restFrame(), kSlideSeconds);
  background()->hide();
}

void CircleReportSheet::layout() {
  // Tests the pointers instead of calling the getters, so a layout never creates the views.
  if (background_) background_->setGeometry(page_->view()->rect());
  if (table_) table_->setGeometry(shown_ ? shownFrame() : restFrame());
}

void CircleReportSheet::raise() {
  if (background_) background_->raise();
  if (table_) table_->raise();
}
