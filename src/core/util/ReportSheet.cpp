/*
 * Slides a report table up from below the page over a background view, and back down again. Both
 * views are built on first use as children of the page's view, and shown_ records which of the two
 * resting places the table belongs in. That flag is what layout consults after a resize and what
 * the end of a hide animation checks before hiding the table.
 */
#include "ReportSheet.h"

#include "BackGroundView.h"
#include "ReportTableView.h"
#include "ViewAnimator.h"
#include "ViewController.h"

ReportSheet::ReportSheet(ui::ViewController *page, ReportTableViewDelegate *delegate)
    : page_(page), delegate_(delegate) {}

ReportTableView *ReportSheet::table() {
  if (!table_) {
    table_ = ReportTableView::initWithFrame(restFrame(), ui::TableView::Style::Plain, page_->view());
    table_->setScrollEnabled(false);
    table_->setTitleString(QStringLiteral("选择举报类型"));
    table_->setBodyArray(reasons_);
    table_->setReportDelegate(delegate_);
    // At rest it is out of sight: hidden, so that no resize brings it in.
    table_->hide();
  }
  return table_;
}

BackGroundView *ReportSheet::background() {
  if (!background_) {
    background_ = BackGroundView::initWithFrame(page_->view()->rect(), page_->view());
    background_->hide();
  }
  return background_;
}

// The top sits on the page's bottom edge: a 375 by 667 page gives x 10, y 667 and width 355.
QRect ReportSheet::restFrame() const {
  const QSize page = page_->view()->size();
  const double h = ReportTableView::naturalHeight(int(reasons_.size()), page.width());
  return QRectF(10, page.height(), page.width() - 20, h).toRect();
}

// Same frame moved up by its own height; on that page a table 200 high would have its top at 467.
QRect ReportSheet::shownFrame() const {
  QRect frame = restFrame();
  frame.moveTop(page_->view()->height() - frame.height());
  return frame;
}

void ReportSheet::show() {
  background()->show();
  // The background is raised before the table, so the table ends up on top.
  background()->raise();
  table()->raise();
  table()->show();
  shown_ = true;
  ui::ViewAnimator::animateFrame(table(), shownFrame(), kSlideSeconds);
}

void ReportSheet::hide() {
  shown_ = false;
  // QPointer, because the table may be destroyed with the page's view before the slide ends.
  QPointer<ReportTableView> sliding = table();
  ui::ViewAnimator::animateFrame(sliding, restFrame(), kSlideSeconds, [this, sliding] {
    // Shown again while it slid down: it stays.
    if (sliding && !shown_) sliding->hide();
  });
  background()->hide();
}

void ReportSheet::layout() {
  // The members are tested directly, since calling background() or table() would build the views
  // just to place them.
  if (background_) background_->setGeometry(page_->view()->rect());
  if (table_) table_->setGeometry(shown_ ? shownFrame() : restFrame());
}

void ReportSheet::raise() {
  if (background_) background_->raise();
  if (table_) table_->raise();
}
