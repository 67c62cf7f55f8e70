/*
 * Runs the report picker as a table that is its own data source and delegate: section 0 holds the
 * title, section 1 the reasons and section 2 the footer with the buttons. A tap on a reason only
 * stores its row and reloads, and the reload draws the mark. The footer cell calls back into the
 * table, which checks the stored row before the report delegate hears of it. Title and reasons
 * reach the cells only while these are filled, so a change to either shows after the next reload.
 */
#include "ReportTableView.h"

#include <QPainterPath>
#include <QRegion>

#include "Screen.h"
#include "OverlayHud.h"
#include "ReportBodyCell.h"
#include "ReportHeaderCell.h"
#include "Window.h"

const QString ReportTableView::kChooseHint = QStringLiteral("请选择举报类型");

ReportTableView::ReportTableView(const QRect &frame, Style style, QWidget *parent) : ui::TableView(style, parent) {
  setGeometry(frame);
  setScrollEnabled(false);
  setSeparatorStyle(SeparatorStyle::None);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFrameShape(QFrame::NoFrame);
  setBackgroundColor(Qt::white);
  setDataSource(this);
  setDelegate(this);
}

ReportTableView *ReportTableView::initWithFrame(const QRect &frame, Style style, QWidget *parent) {
  return new ReportTableView(frame, style, parent);
}

void ReportTableView::setSelectedArray(const QStringList &) { reloadData(); }

double ReportTableView::headerRowHeight(double pageWidth) { return 14 * ui::Screen::scaledFor(pageWidth) + 40; }
double ReportTableView::bodyRowHeight(double pageWidth) { return 13 * ui::Screen::scaledFor(pageWidth) + 20; }
double ReportTableView::footerRowHeight(double pageWidth) { return 40 * ui::Screen::scaledFor(pageWidth); }
// With 4 reasons at a scale of 1 this is 54 + 4 * 33 + 40 = 226. A negative count is taken as no
// reasons, leaving the title and footer.
double ReportTableView::naturalHeight(int rows, double pageWidth) {
  return headerRowHeight(pageWidth) + qMax(0, rows) * bodyRowHeight(pageWidth) + footerRowHeight(pageWidth);
}

int ReportTableView::numberOfRowsInSection(ui::TableView *, int section) {
  return section == 1 ? int(bodyArray_.size()) : 1;
}

ui::TableViewCell *ReportTableView::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &path) {
  if (path.section == 0) {
    auto *cell = static_cast<ReportHeaderCell *>(table->dequeueReusableCellWithIdentifier(ReportHeaderCell::kReuseIdentifier));
    if (!cell) cell = new ReportHeaderCell;
    cell->setTitleString(titleString_);
    return cell;
  }
  if (path.section == 1) {
    auto *cell = static_cast<ReportBodyCell *>(table->dequeueReusableCellWithIdentifier(ReportBodyCell::kReuseIdentifier));
    if (!cell) cell = new ReportBodyCell;
    cell->setBodyString(bodyArray_.value(path.row));
    // The mark is set on both outcomes because a reused cell may still carry that of another row.
    // The resting value 100 matches no row as long as the list holds at most 100 reasons.
    cell->setIsSelected(path.row == selectedRow_);
    return cell;
  }
  auto *cell = static_cast<ReportFooterCell *>(table->dequeueReusableCellWithIdentifier(ReportFooterCell::kReuseIdentifier));
  if (!cell) cell = new ReportFooterCell;
  cell->setDelegate(this);
  return cell;
}

double ReportTableView::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
  // Row heights scale with the page, not with the narrower table: a table 355 wide gives a page of
  // 355 + 20 = 375. This keeps the rows in step with naturalHeight() for the same page.
  const double page = pageWidthFor(width());
  if (path.section == 0) return headerRowHeight(page);
  if (path.section == 1) return bodyRowHeight(page);
  return footerRowHeight(page);
}

void ReportTableView::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &path) {
  // The table's own selection is dropped at once, since the chosen reason is shown by the cell's
  // mark. Taps on the title or footer leave the choice as it was.
  deselectRowAtIndexPath(path, false);
  if (path.section != 1) return;
  selectedRow_ = path.row;
  reloadData();
}

bool ReportTableView::hasChoice() const {
  // A preset outside the list counts as no choice: never report a row not shown.
  return selectedRow_ >= 0 && selectedRow_ < bodyArray_.size();
}

void ReportTableView::cancelBtnPressed() {
  // Cleared before the delegate is told, so selectedRow() already reads 100 inside its callback.
  selectedRow_ = kNothingChosen;
  reloadData();
  if (reportDelegate_) reportDelegate_->cancelBtnPressed();
}

void ReportTableView::okButtonPressed() {
  if (!hasChoice()) {
    QWidget *host = ui::Window::keyWindow();
    if (!host) host = window();
    if (ui::OverlayHud *hud = ui::OverlayHud::create(host)) {
      hud->setMode(ui::OverlayHud::Mode::Text);
      hud->setCaption(kChooseHint);
      hud->setRemoveOnHide(true);
      hud->present(true);
      hud->hideAfter(0.5, true);
    }
    return;
  }
  if (!reportDelegate_) return;
  // Here the choice is cleared only after the call, so the delegate can still read it from the
  // table meanwhile. With no delegate the choice stays.
  reportDelegate_->okButtonPressedWithSelectedRow(selectedRow_);
  selectedRow_ = kNothingChosen;
  reloadData();
}

void ReportTableView::resizeEvent(QResizeEvent *event) {
  ui::TableView::resizeEvent(event);
  // Curved corners of radius 5.
  QPainterPath path;
  // The mask is cut from the present size, so it has to be rebuilt at every resize; an old one
  // would clip a table that grew.
  path.addRoundedRect(QRectF(rect()), 5, 5);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}
