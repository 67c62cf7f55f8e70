#pragma once
// A list of the robot accounts; a row opens the robot chat. Nothing in the
// app opens this screen.
#include <QPointer>

#include "ImChatListener.h"
#include "ImMessage.h"
#include "SlimeRefreshView.h"
#include "TableView.h"
#include "ViewController.h"

namespace Dispatch {
class SerialQueue;
}

class RobotListViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public SlimeRefreshListener,
                                public ImChatListener {
  Q_OBJECT
 public:
  explicit RobotListViewController(QObject *parent = nullptr);
  ~RobotListViewController() override;

  // Fetches the robots; on failure the service's cached ones are shown.
  void loadRobots();
  const ImRobotList &dataSource() const { return dataSource_; }
  ui::TableView *tableView() const { return tableView_; }
  SlimeRefreshView *slimeView() const { return slimeView_; }
  // The nickname, or the account when it has none.
  static QString rowTitle(const ImRobot &robot);
  // The queue on which a closed screen's list is emptied, off the main thread.
  static Dispatch::SerialQueue &releaseQueue();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return 50; }
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;
  void scrollViewDidEndDragging(ui::TableView *tableView) override;

  void onRefreshStart(SlimeRefreshView *view) override;

 private:
  ImRobotList dataSource_;
  QPointer<ui::TableView> tableView_;
  QPointer<SlimeRefreshView> slimeView_;
};
