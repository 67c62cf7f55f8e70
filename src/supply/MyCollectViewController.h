#pragma once
// The member's favourite posts, demands and supplies under a two-segment
// strip, each kind paged on its own and kept while the page lives: going
// back to a kind shows what was loaded without asking again. A row opens the
// post's detail.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "TableView.h"

class TabStrip;

class MyCollectViewController : public BaseRootViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static const QString kPath;    // "api/ViewData/Get_SupplyDemand", after the API host
  static const QString kCellId;  // "MyCollectionViewCellIdentifier"

  explicit MyCollectViewController(QObject *parent = nullptr);
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  TabStrip *segmentControl();
  ui::TableView *tableView();
  QVariantList dataSource() const { return dataSource_; }
  QVariantList supplyData() const { return supplyData_; }
  QVariantList needMeData() const { return needMeData_; }
  QVariantList timeOutData() const { return timeOutData_; }
  // The page asked last.
  qint64 pageIndex() const { return pageIndex_; }
  // The pages of a kind that brought posts (1 supply, 2 demand).
  qint64 pagesLoaded(int kind) const;
  // The kind shown: 1 supply, 2 demand.
  int type() const { return type_; }

  // The thirteen request texts for the shown kind and pageIndex.
  QVariantMap pragma() const;
  // NO asks for page 1 of the shown kind, YES for the page after its last.
  void getDataFromSeverIsLoadMore(bool loadMore);
  void handleReply(const QVariant &reply, int kind, qint64 page, bool loadMore);
  // The strip picked another segment.
  void segmentedControlChangedValue(TabStrip *strip);

  // 30 + 36W/320 for a list W points wide.
  static double rowHeight(double width);

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  QVariantList &cacheOf(int kind);
  void endRefreshing();

  QPointer<TabStrip> segmentControl_;
  QPointer<ui::TableView> tableView_;
  QVariantList dataSource_;
  QVariantList supplyData_;
  QVariantList needMeData_;
  QVariantList timeOutData_;
  qint64 pageIndex_ = 1;
  qint64 supplyPages_ = 0, needPages_ = 0, otherPages_ = 0;
  int type_ = 2;
};
