#pragma once
// "查找": finds circles by name or by circle number. The member types a text,
// chooses the kind of search in a sheet, and each search replaces the whole
// list; a row opens the circle's card. A circle dissolved meanwhile leaves
// the list without a new search.
#include <QPointer>
#include <QVariantList>
#include <memory>

#include "BaseRootViewController.h"
#include "SearchBar.h"
#include "TableView.h"

class CircleJoinNotice;

class FindResultViewController : public BaseRootViewController,
                                 public ui::SearchBarDelegate,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static const QString kCellId;  // "wowowowo"
  static constexpr int kSearchHeight = 40;

  explicit FindResultViewController(QObject *parent = nullptr);
  ~FindResultViewController() override;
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

  // Asks the host for each listed circle of these ids (all listed ones for
  // an empty list) and drops those it no longer has. A circle's dissolution
  // reaches the page as the host's join notice (to its members and
  // applicants), as this device's own dissolving or leaving (naming the
  // circle; the chat groups' pages name none), or as the card opened from
  // the list finding it gone. The notices of one moment make one round.
  void dropGoneCircles(const QStringList &ids);

 protected:
  void viewDidLayoutSubviews() override;

 private:
  QVariantList dataSource_;
  QPointer<ui::TableView> tableView_;
  QPointer<ui::SearchBar> search_;
  std::unique_ptr<CircleJoinNotice> joinNotice_;
  QString openedCircle_;  // the card opened from the list, asked for again on coming back
};
