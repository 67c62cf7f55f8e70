/*
 * Feeds a list of declarations to the table, which is its own data source and delegate, and passes
 * taps and searches on to an optional page delegate. Deleting takes two steps: the commit only
 * sends a request and leaves the row in place, and the reply then shows a hint or takes the row
 * out of both list and view. Row numbers are therefore looked up afresh when the reply comes.
 */
#include "LeaveMessageTable.h"

#include "LeaveMessageCell.h"
#include "PenPalRequests.h"
#include "Value.h"
#include "ViewController.h"
#include "Window.h"

LeaveMessageTable::LeaveMessageTable(const QRect &frame, Style style, QWidget *parent) : ui::TableView(style, parent) {
  setGeometry(frame);
  setSeparatorStyle(SeparatorStyle::None);
  setDataSource(this);
  setDelegate(this);
}

void LeaveMessageTable::setDataSources(const QVariantList &list) {
  dataSources_ = list;
  reloadData();
}

// Built on first use and then reused, so a caller may ask for the bar before the table has asked
// for its header. The QPointer goes null if the bar is destroyed, and the next call builds a new
// one.
ui::SearchBar *LeaveMessageTable::headerSearchBar() {
  if (!headerSearchBar_) {
    // Parented to the table, so a reload keeps it (and its text).
    // The list stretches it to its own width.
    auto *bar = new ui::SearchBar(QRect(0, 0, viewport()->width(), 40), this);
    bar->setPlaceholder(kSearchHint);
    bar->setShowsCancelButton(false);
    bar->setDelegate(this);
    headerSearchBar_ = bar;
  }
  return headerSearchBar_;
}

QWidget *LeaveMessageTable::viewForHeaderInSection(ui::TableView *, int) { return headerSearchBar(); }

ui::TableViewCell *LeaveMessageTable::cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  auto *cell = static_cast<LeaveMessageCell *>(tableView->dequeueReusableCellWithIdentifier(LeaveMessageCell::kReuseIdentifier));
  if (!cell) cell = LeaveMessageCell::initWithStyle(ui::TableViewCell::CellStyle::Default, LeaveMessageCell::kReuseIdentifier);
  // QVariantList::value gives an invalid QVariant for a row outside the list, so such a row gets
  // an empty map instead of an out-of-range access.
  cell->setDetailDic(dataSources_.value(indexPath.row).toMap());
  return cell;
}

double LeaveMessageTable::heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  return LeaveMessageCell::cellHeightWithDetailDic(dataSources_.value(indexPath.row).toMap(), viewport()->width());
}

// The range check has to come first because at() requires a valid index.
bool LeaveMessageTable::canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  if (indexPath.row < 0 || indexPath.row >= dataSources_.size()) return false;
  return PenPalRequests::isOwn(dataSources_.at(indexPath.row).toMap().value(QStringLiteral("CRUID")));
}

void LeaveMessageTable::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                           const ui::IndexPath &indexPath) {
  // Ownership is checked again here because the request takes no row: deleteParameters() gets
  // nothing from indexPath.
  if (style != ui::TableViewCell::EditingStyle::Delete || !canEditRowAtIndexPath(this, indexPath)) return;
  // The table may be destroyed before the reply arrives; the QPointer then reads null and the
  // reply is dropped.
  QPointer<LeaveMessageTable> self(this);
  PenPalRequests::sendAction(PenPalRequests::deleteParameters(), [self](bool ok) {
    if (self) self->deleted(ok);
  });
}

void LeaveMessageTable::deleted(bool ok) {
  if (!ok) {
    ui::Window *window = ui::Window::keyWindow();
    if (window && window->rootViewController()) window->rootViewController()->showHint(PenPalRequests::kDeleteFailed);
    return;
  }
  for (int row = 0; row < dataSources_.size(); ++row) {
    if (!PenPalRequests::isOwn(dataSources_.at(row).toMap().value(QStringLiteral("CRUID")))) continue;
    const ui::IndexPath path{0, row};
    // The list shrinks before the view is told, because numberOfRowsInSection counts dataSources_
    // and must already give the new number.
    dataSources_.removeAt(row);
    deleteRowsAtIndexPaths({path}, RowAnimation::Left);
    reloadData();
    // The path holds the row's place before the removal. With the own declaration at row 2 of 5,
    // the page hears row 2 while this list already has 4 entries.
    if (leaveMessageTableDelegate_) leaveMessageTableDelegate_->deleteLeaveMessageSuccessedWithIndex(path);
    return;
  }
}

void LeaveMessageTable::didSelectRowAtIndexPath(ui::TableView *, const ui::IndexPath &indexPath) {
  deselectRowAtIndexPath(indexPath, true);
  if (leaveMessageTableDelegate_) leaveMessageTableDelegate_->tableViewDidSelectedRowAtIndexPath(indexPath);
}

void LeaveMessageTable::scrollViewDidScroll(ui::TableView *) {
  // Scrolling the list takes the focus from the search bar; the member is tested directly so that
  // scrolling does not create a bar.
  if (headerSearchBar_ && headerSearchBar_->isFirstResponder()) headerSearchBar_->resignFirstResponder();
}

void LeaveMessageTable::searchBarSearchButtonClicked(ui::SearchBar *searchBar) {
  searchBar->resignFirstResponder();
  if (leaveMessageTableDelegate_) leaveMessageTableDelegate_->searchBarSearchButtonClicked(searchBar);
}
