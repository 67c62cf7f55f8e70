/*
 * Shows a results table over a controller's page while a search is active and the bar holds text.
 * The bar's signals drive it: editing or typing starts the search, while cancel, or the end of
 * editing with an empty field, stops it. The table is made on first need, and the data source and
 * delegate set earlier are kept and handed over then. An event filter on the page's view refits
 * the table when the page is resized.
 */
#include "SearchDisplayController.h"

#include <QEvent>

#include "SearchBar.h"
#include "TableView.h"
#include "ViewController.h"

namespace ui {

SearchDisplayController::SearchDisplayController(SearchBar *searchBar, ViewController *contentsController,
                                                 QObject *parent)
    : QObject(parent), searchBar_(searchBar), contents_(contentsController) {
  if (searchBar) {
    connect(searchBar, &SearchBar::textDidBeginEditing, this, [this] { setActive(true, true); });
    connect(searchBar, &SearchBar::textDidChange, this, &SearchDisplayController::textChanged);
    // Leaving the field with text in it keeps the search active, so the results stay up while the
    // user works with them.
    connect(searchBar, &SearchBar::textDidEndEditing, this, [this] {
      if (searchBar_ && searchBar_->text().isEmpty()) setActive(false, true);
    });
    connect(searchBar, &SearchBar::cancelButtonClicked, this, [this] { setActive(false, true); });
  }
}

SearchDisplayController::~SearchDisplayController() {
  // Checks for a loaded view first, so that tearing down does not ask for one that was never
  // loaded.
  if (contents_ && contents_->isViewLoaded()) contents_->view()->removeEventFilter(this);
  // The table may be a child of the page's view, which can live on; deleting it here ties it to
  // the controller instead.
  delete resultsTable_;
}

TableView *SearchDisplayController::searchResultsTableView() {
  if (!resultsTable_) {
    QWidget *host = contents_ ? contents_->view() : nullptr;
    resultsTable_ = new TableView(host);
    resultsTable_->setDataSource(resultsDataSource_);
    resultsTable_->setDelegate(resultsDelegate_);
    resultsTable_->hide();
    if (host) host->installEventFilter(this);
    layoutResultsTable();
  }
  return resultsTable_;
}

void SearchDisplayController::setSearchResultsDataSource(TableViewDataSource *dataSource) {
  resultsDataSource_ = dataSource;
  if (resultsTable_) resultsTable_->setDataSource(dataSource);
}

void SearchDisplayController::setSearchResultsDelegate(TableViewDelegate *delegate) {
  resultsDelegate_ = delegate;
  if (resultsTable_) resultsTable_->setDelegate(delegate);
}

// A call that changes nothing returns early, so the delegate hears each beginning and end once.
// The table is updated before the delegate is told. The second argument is ignored.
void SearchDisplayController::setActive(bool visible, bool) {
  if (visible == active_) return;
  active_ = visible;
  updateResultsTable();
  if (!delegate_) return;
  if (visible) delegate_->searchDisplayControllerDidBeginSearch(this);
  else delegate_->searchDisplayControllerDidEndSearch(this);
}

// Tests the table's own hidden flag, not isVisible(), so the answer stays true while the page
// around it is off screen.
bool SearchDisplayController::isShowingResults() const { return resultsTable_ && !resultsTable_->isHidden(); }

void SearchDisplayController::textChanged(const QString &text) {
  if (!active_) setActive(true);
  // Without a delegate the table reloads on every change; a delegate that returns false holds the
  // reload back, but the table is still shown or hidden below.
  if (!delegate_ || delegate_->shouldReloadTableForSearchString(this, text)) searchResultsTableView()->reloadData();
  updateResultsTable();
}

void SearchDisplayController::updateResultsTable() {
  const bool show = active_ && searchBar_ && !searchBar_->text().isEmpty();
  // Nothing to hide yet, so no table is made just to be hidden.
  if (!show && !resultsTable_) return;
  TableView *table = searchResultsTableView();
  if (show) {
    layoutResultsTable();
    table->show();
    table->raise();
  } else {
    table->hide();
  }
}

void SearchDisplayController::layoutResultsTable() {
  if (!resultsTable_ || !resultsTable_->parentWidget()) return;
  QWidget *host = resultsTable_->parentWidget();
  int top = 0;
  // Below the bar when the bar sits in the page.
  if (searchBar_ && (searchBar_->parentWidget() == host || host->isAncestorOf(searchBar_)))
    top = searchBar_->mapTo(host, QPoint(0, searchBar_->height())).y();
  // Keeps the height from going negative when the bar reaches below the page. With a bar ending at
  // 44 in a page 480 high, the table gets the remaining 436.
  top = qBound(0, top, host->height());
  resultsTable_->setGeometry(0, top, host->width(), host->height() - top);
}

bool SearchDisplayController::eventFilter(QObject *watched, QEvent *event) {
  // The type first: the table is not reached while it is destroyed.
  if (event->type() == QEvent::Resize && resultsTable_ && watched == resultsTable_->parentWidget())
    layoutResultsTable();
  return QObject::eventFilter(watched, event);
}

}  // namespace ui
