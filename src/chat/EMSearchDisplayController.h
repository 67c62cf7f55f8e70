/*
 * Lets a page show search results without writing its own data source and delegate classes. The
 * page fills resultsSource, installs the callbacks it needs and leaves the rest to defaults. The
 * list and the callbacks are linked only by the index path, so a callback looks up its item in
 * resultsSource itself.
 */
#pragma once
// A search display controller that is its own results table's data source
// and delegate: the results live in resultsSource, and the page decides the
// cells, heights, editing and taps through callbacks.
#include <QVariantList>
#include <functional>

#include "SearchDisplayController.h"
#include "TableView.h"

// The QObject base comes first, as moc requires; the two table interfaces follow it.
class EMSearchDisplayController : public ui::SearchDisplayController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
  Q_OBJECT
 public:
  // The row height used while no height callback is set.
  static constexpr double kDefaultRowHeight = 50;
  using CellCallback = std::function<ui::TableViewCell *(ui::TableView *, const ui::IndexPath &)>;
  using BoolCallback = std::function<bool(ui::TableView *, const ui::IndexPath &)>;
  using HeightCallback = std::function<double(ui::TableView *, const ui::IndexPath &)>;
  using RowCallback = std::function<void(ui::TableView *, const ui::IndexPath &)>;

  EMSearchDisplayController(ui::SearchBar *searchBar, ui::ViewController *contentsController,
                            QObject *parent = nullptr);
  static EMSearchDisplayController *initWithSearchBar(ui::SearchBar *searchBar,
                                                      ui::ViewController *contentsController);

  // The result items, one row each, in order.
  QVariantList &resultsSource() { return resultsSource_; }
  // Neither accessor tells the table about changes, so after altering the list the page has to
  // reload the results table itself.
  const QVariantList &resultsSource() const { return resultsSource_; }
  ui::TableViewCell::EditingStyle editingStyle() const { return editingStyle_; }
  void setEditingStyle(ui::TableViewCell::EditingStyle style) { editingStyle_ = style; }

  // Each setter replaces the earlier callback, and passing an empty function brings back the
  // default. The callbacks live as long as the controller, so whatever they capture by pointer or
  // reference must last as long or be cleared first.
  void setCellForRowAtIndexPathCompletion(CellCallback cb) { cellForRow_ = std::move(cb); }
  void setCanEditRowAtIndexPath(BoolCallback cb) { canEditRow_ = std::move(cb); }
  void setHeightForRowAtIndexPathCompletion(HeightCallback cb) { heightForRow_ = std::move(cb); }
  void setDidSelectRowAtIndexPathCompletion(RowCallback cb) { didSelectRow_ = std::move(cb); }
  void setDidDeselectRowAtIndexPathCompletion(RowCallback cb) { didDeselectRow_ = std::move(cb); }

  // ui::TableViewDataSource / ui::TableViewDelegate of the results table.
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  ui::TableViewCell::EditingStyle editingStyleForRowAtIndexPath(ui::TableView *tableView,
                                                                const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didDeselectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  QVariantList resultsSource_;
  // One style for all rows, with no callback to vary it by row.
  ui::TableViewCell::EditingStyle editingStyle_ = ui::TableViewCell::EditingStyle::Delete;
  CellCallback cellForRow_;
  BoolCallback canEditRow_;
  HeightCallback heightForRow_;
  RowCallback didSelectRow_;
  RowCallback didDeselectRow_;
};
