#pragma once
// Shows a results table over a page's content while its search bar is in
// use: active from the moment the bar begins editing, the table on top
// while the bar holds text, and all of it gone on the bar's cancel button
// (or when editing ends on an empty bar). The bar keeps its own delegate;
// this controller watches the bar's signals.
#include <QObject>
#include <QPointer>
#include <QString>

#include "SearchBar.h"
#include "TableView.h"
#include "ViewController.h"

namespace ui {

class SearchDisplayController;

class SearchDisplayDelegate {
 public:
  virtual ~SearchDisplayDelegate() = default;
  virtual void searchDisplayControllerDidBeginSearch(SearchDisplayController *controller) {}
  virtual void searchDisplayControllerDidEndSearch(SearchDisplayController *controller) {}
  // False keeps the results table as it is for this change of text.
  virtual bool shouldReloadTableForSearchString(SearchDisplayController *controller, const QString &searchString) {
    return true;
  }
};

class SearchDisplayController : public QObject {
  Q_OBJECT
 public:
  SearchDisplayController(SearchBar *searchBar, ViewController *contentsController, QObject *parent = nullptr);
  ~SearchDisplayController() override;

  SearchBar *searchBar() const { return searchBar_; }
  ViewController *searchContentsController() const { return contents_; }
  SearchDisplayDelegate *delegate() const { return delegate_; }
  void setDelegate(SearchDisplayDelegate *delegate) { delegate_ = delegate; }

  // Made on first use over the contents page's view, hidden until needed.
  TableView *searchResultsTableView();
  TableViewDataSource *searchResultsDataSource() const { return resultsDataSource_; }
  void setSearchResultsDataSource(TableViewDataSource *dataSource);
  TableViewDelegate *searchResultsDelegate() const { return resultsDelegate_; }
  void setSearchResultsDelegate(TableViewDelegate *delegate);
  QString searchResultsTitle() const { return resultsTitle_; }
  void setSearchResultsTitle(const QString &title) { resultsTitle_ = title; }

  bool isActive() const { return active_; }
  void setActive(bool visible, bool animated = false);
  // The table is on top of the page now.
  bool isShowingResults() const;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void textChanged(const QString &text);
  void updateResultsTable();
  void layoutResultsTable();

  QPointer<SearchBar> searchBar_;
  QPointer<ViewController> contents_;
  SearchDisplayDelegate *delegate_ = nullptr;
  QPointer<TableView> resultsTable_;
  TableViewDataSource *resultsDataSource_ = nullptr;
  TableViewDelegate *resultsDelegate_ = nullptr;
  QString resultsTitle_;
  bool active_ = false;
};

}  // namespace ui
