/*
 * Serves the search results table from a list and a set of optional callbacks. The constructor
 * makes the controller its own data source and delegate; each table request then goes to the
 * page's callback if one is set, and otherwise gets a fixed default. The row count alone comes
 * straight from the results list.
 */
#include "EMSearchDisplayController.h"

#include "BaseTableViewCell.h"
#include "Bundle.h"

EMSearchDisplayController::EMSearchDisplayController(ui::SearchBar *searchBar, ui::ViewController *contentsController,
                                                     QObject *parent)
    : ui::SearchDisplayController(searchBar, contentsController, parent) {
  setSearchResultsDataSource(this);
  setSearchResultsDelegate(this);
  setSearchResultsTitle(Bundle::localizedString(QStringLiteral("searchResults")));
}

EMSearchDisplayController *EMSearchDisplayController::initWithSearchBar(ui::SearchBar *searchBar,
                                                                        ui::ViewController *contentsController) {
  // The contents controller becomes the QObject parent too, so the result is deleted along with
  // it.
  return new EMSearchDisplayController(searchBar, contentsController, contentsController);
}

// The section is ignored: the whole list is reported for whichever section is asked.
int EMSearchDisplayController::numberOfRowsInSection(ui::TableView *, int) { return int(resultsSource_.size()); }

ui::TableViewCell *EMSearchDisplayController::cellForRowAtIndexPath(ui::TableView *tableView,
                                                                    const ui::IndexPath &indexPath) {
  // A page callback takes over completely, including the reuse of cells. The fallback below reuses
  // or creates a cell but puts no result into it.
  if (cellForRow_) return cellForRow_(tableView, indexPath);
  static const QString kIdentifier = QStringLiteral("ContactListCell");
  ui::TableViewCell *cell = tableView->dequeueReusableCellWithIdentifier(kIdentifier);
  if (!cell) cell = BaseTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, kIdentifier);
  return cell;
}

bool EMSearchDisplayController::canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // Without a callback no row can be edited, whatever editingStyle_ says.
  return canEditRow_ ? canEditRow_(tableView, indexPath) : false;
}

double EMSearchDisplayController::heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  return heightForRow_ ? heightForRow_(tableView, indexPath) : kDefaultRowHeight;
}

ui::TableViewCell::EditingStyle EMSearchDisplayController::editingStyleForRowAtIndexPath(ui::TableView *,
                                                                                         const ui::IndexPath &) {
  return editingStyle_;
}

void EMSearchDisplayController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  // Calling an empty std::function throws, so a tap without a handler is dropped here.
  if (didSelectRow_) didSelectRow_(tableView, indexPath);
}

void EMSearchDisplayController::didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  if (didDeselectRow_) didDeselectRow_(tableView, indexPath);
}
