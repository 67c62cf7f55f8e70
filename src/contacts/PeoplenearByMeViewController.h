#pragma once
// "附近的人": members the API host finds near the phone's last known
// position, with their distance; a row opens the member's page. The right
// button hides the member from this list ("开启隐身") or shows him again
// ("关闭隐身"): the privacy switch "YS", sent with the other five.
#include <QPointer>
#include <QVariantList>
#include <memory>

#include "BarButtonItem.h"
#include "BaseRootViewController.h"
#include "ListLoads.h"
#include "LocationManager.h"
#include "LocationManagerDelegate.h"
#include "TableView.h"


class PeoplenearByMeViewController : public BaseRootViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public LocationManagerDelegate {
  Q_OBJECT
 public:
  static inline const QString kCellId = QStringLiteral("PeoplenearByMeViewController");

  explicit PeoplenearByMeViewController(QObject *parent = nullptr);
  ~PeoplenearByMeViewController() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // A fix still awaited is no longer asked for, and a late failure is not
  // announced: the page is not on screen.
  void viewWillDisappear(bool animated) override;

  QVariantList dataSource() const { return dataSource_; }
  ui::TableView *tableView() const { return tableView_; }
  ui::BarButtonItem *rightItem() const { return rightItem_; }
  LocationManager *locationManager() const { return locationManager_.get(); }

  void tableViewRefreshData();
  void dealYS();

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  void didUpdateLocations(LocationManager *manager, const QList<DeviceLocation> &locations) override;
  void didFailWithError(LocationManager *manager, int error) override;

 private:
  static bool hidden();  // "YS" read as an integer is 0 (a missing flag too)
  void setTitleFromYS();
  // Sends the list request from the last known position; without one it asks
  // the location manager and sends when the fix comes.
  void requestList();
  void sendList(const DeviceLocation &at);
  void dealDataSource();
  // The member's own row as his switch says now: gone while hidden, heading
  // the list while shown.
  void applyOwnSwitch();
  bool isOwn(const QVariant &entry) const;

  QVariantList dataSource_;
  QVariantMap ownEntry_;  // his own row as the host last listed it
  // A flip of his switch makes the lists asked before it stale: his row as
  // the switch says goes on top of their answers.
  ListLoads loads_;
  QPointer<ui::TableView> tableView_;
  QPointer<ui::BarButtonItem> rightItem_;
  std::unique_ptr<LocationManager> locationManager_;
  bool waitingForFix_ = false;
  bool onScreen_ = false;
  bool ysPending_ = false;
};
