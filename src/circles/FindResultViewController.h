#pragma once
// "查找": finds circles by name or by circle number. The member types a text,
// chooses the kind of search in a sheet, and each search replaces the whole
// list; a row opens the circle's card.
#include <QPointer>
#include <QVariantList>

#include "BaseRootViewController.h"
#include "SearchBar.h"
#include "TableView.h"

class FindResultViewController : public BaseRootViewController,
                                 public ui::SearchBarDelegate,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static const QString kCellId;  // "wowowowo"
  static constexpr int kSearchHeight = 40;

  explicit FindResultViewController(QObject *parent = nullptr);
  // First results that no search has brought.
  static FindResultViewController *initWithData(const QVariantList &circles);

  QVariantList dataSource() const { return dataSource_; }
  ui::TableView *tableView() const { return tableView_; }
  ui::SearchBar *search() const { return search_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void searchBarTextDidBeginEditing(ui::SearchBar *searchBar) override;
  void searchBarTextDidEndEditing(ui::SearchBar *searchBar) override;
  void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
  void searchBarCancelButtonClicked(ui::SearchBar *searchBar) override;
  // 0 by name, 1 by number, anything else cancels.
  void actionSheetClickedButtonAtIndex(int index);
  void requestCirclesWithPara(const QVariantMap &para);

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 protected:
  void viewDidLayoutSubviews() override;

 private:
  QVariantList dataSource_;
  QPointer<ui::TableView> tableView_;
  QPointer<ui::SearchBar> search_;
};
