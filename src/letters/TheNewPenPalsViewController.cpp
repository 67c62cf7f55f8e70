/*
 * Lists the waiting requests in a table and sends the member's answer to each. getData fills
 * dataSource_, the single source for the row count and the cells. A button press goes from the
 * cell's callback through dealNewPenPalRequestWithPara to the host, and only a successful reply
 * removes the request, first from dataSource_ and then from the table. Replies arrive later, so
 * they check through a QPointer that the page still exists.
 */
#include "TheNewPenPalsViewController.h"

#include <QEvent>

#include "NavigationController.h"
#include "PenPalRequests.h"
#include "PublishMessageViewController.h"
#include "TheNewPenPalTableViewCell.h"
#include "Value.h"

TheNewPenPalsViewController::TheNewPenPalsViewController(QObject *parent) : BaseRootViewController(parent) {}

void TheNewPenPalsViewController::viewDidLoad() {
  BaseRootViewController::viewDidLoad();
  // The table starts below the bar, as the phone moves a table's content below a translucent bar.
  setEdgesForExtendedLayout(EdgeBottom);
  setTitle(QStringLiteral("新的笔友"));
  // getData appends to the list, so it must be empty before the load starts.
  dataSource_.clear();
  tableView()->show();
  getData();
}

// Creates the table on first use and returns the same one afterwards. The QPointer turns null if
// the view destroys the table, so a dangling pointer is never returned.
ui::TableView *TheNewPenPalsViewController::tableView() {
  if (!tableView_) {
    auto *table = new ui::TableView(ui::TableView::Style::Plain, view());
    table->setRowHeight(60);
    table->setTableFooterView(new QWidget);
    table->setDataSource(this);
    table->setDelegate(this);
    tableView_ = table;
  }
  return tableView_;
}

// Tests the member instead of calling tableView(), so a layout pass doesn't create the table by
// itself.
void TheNewPenPalsViewController::viewDidLayoutSubviews() {
  // The list fills the page.
  if (tableView_) tableView_->setGeometry(view()->rect());
}

// A failed load shows a hint and leaves the rows as they are. The reply is added to the present
// rows, not put in their place.
void TheNewPenPalsViewController::getData() {
  QPointer<TheNewPenPalsViewController> self(this);
  PenPalRequests::loadRequests([self](bool ok, const QVariantList &requests) {
    if (!self) return;
    if (!ok) return self->showHint(PenPalRequests::kRequestsFailed);
    self->dataSource_.append(requests);
    self->tableView()->reloadData();
  });
}

ui::TableViewCell *TheNewPenPalsViewController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                      const ui::IndexPath &indexPath) {
  // The cast is unchecked and relies on this identifier being used for no other cell class in the
  // table.
  auto *cell = static_cast<TheNewPenPalTableViewCell *>(
      tableView->dequeueReusableCellWithIdentifier(TheNewPenPalTableViewCell::kReuseIdentifier));
  if (!cell)
    cell = new TheNewPenPalTableViewCell(ui::TableViewCell::CellStyle::Default, TheNewPenPalTableViewCell::kReuseIdentifier);
  cell->setData(dataSource_.value(indexPath.row).toMap());
  // A reused cell still carries the path of its former row, so it is set anew at each fill.
  cell->setIndexPath(indexPath);
  QPointer<TheNewPenPalsViewController> self(this);
  // The list may have shrunk since the cell was filled, so the row is tested against its present
  // size before the request is read. Every action other than kAccept is sent as a refusal.
  cell->setActionBlock([self](int action, const ui::IndexPath &path) {
    if (!self || path.row < 0 || path.row >= self->dataSource_.size()) return;
    const QVariantMap request = self->dataSource_.at(path.row).toMap();
    self->dealNewPenPalRequestWithPara(
        PenPalRequests::answerParameters(request, action == TheNewPenPalTableViewCell::kAccept), path);
  });
  return cell;
}

// The parameters must carry the asker under "add_CRUID", as this is the key that finds the row
// again. With rows A, B and C, C may be answered while A is still being sent; if A leaves first, C
// is at row 1 and no longer at 2. If no row matches, nothing is removed.
void TheNewPenPalsViewController::dealNewPenPalRequestWithPara(const QVariantMap &para, const ui::IndexPath &) {
  const QString asker = Value::str(para.value(QStringLiteral("add_CRUID")));
  QPointer<TheNewPenPalsViewController> self(this);
  PenPalRequests::sendAction(para, [self, asker](bool ok) {
    if (!self) return;
    if (!ok) return self->showHint(PenPalRequests::kAnswerFailed);
    // The request is found again by the asker: the list may have changed meanwhile.
    for (int row = 0; row < self->dataSource_.size(); ++row) {
      const QVariantMap request = self->dataSource_.at(row).toMap();
      if (Value::str(request.value(QStringLiteral("CRUID"))) != asker) continue;
      if (self->actionBlock_) self->actionBlock_(request);
      // The entry goes before the table is told, because the table takes its row count from
      // dataSource_.
      self->dataSource_.removeAt(row);
      self->tableView()->deleteRowsAtIndexPaths({ui::IndexPath{0, row}}, ui::TableView::RowAnimation::Left);
      // The rows below have moved up by one; filling the cells again gives them their new index
      // paths, which the buttons depend on.
      self->tableView()->reloadData();
      // Leaves at once, so the loop doesn't go on over the shortened list and one reply removes
      // one row.
      return;
    }
  });
}

// The selection is cleared first, so the row isn't still highlighted when the member comes back.
// The path serves only for that: each row opens the same empty publishing page.
void TheNewPenPalsViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (navigationController()) navigationController()->pushViewController(new PublishMessageViewController, true);
}
