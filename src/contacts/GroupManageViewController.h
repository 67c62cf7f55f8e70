#pragma once
// The management page of a messaging group, opened from its chat. So far it
// shows the group's title and its members (names and avatars looked up by
// id); a circle's group keeps its circle id for the circle functions.
#include <QPointer>
#include <QStringList>
#include <functional>

#include "BaseRootViewController.h"
#include "ImGroup.h"
#include "TableView.h"

class QLabel;

class GroupManageViewController : public BaseRootViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static GroupManageViewController *initWIthGroupID(const QString &groupId);

  QString groupID() const { return groupId_; }
  bool isQZQ() const { return isQZQ_; }
  void setIsQZQ(bool on) { isQZQ_ = on; }
  QString circleID() const { return circleID_; }
  void setCircleID(const QString &id) { circleID_ = id; }
  // Called with YES after a membership change made from the circle's member page.
  std::function<void(bool)> needRefreshCircleDetail() const { return needRefreshCircleDetail_; }
  void setNeedRefreshCircleDetail(std::function<void(bool)> fn) { needRefreshCircleDetail_ = std::move(fn); }

  // The group as last fetched (only its id until then).
  ImGroup group() const { return group_; }
  QLabel *titleLabel() const { return titleLabel_; }
  ui::TableView *membersTable() const { return table_; }

  void viewDidLoad() override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  static constexpr double kMemberRowHeight = 56;

 private:
  explicit GroupManageViewController(const QString &groupId);
  void loadGroup();
  void showGroup();

  QString groupId_;
  bool isQZQ_ = false;
  QString circleID_;
  std::function<void(bool)> needRefreshCircleDetail_;
  ImGroup group_;
  QPointer<QLabel> titleLabel_;
  QPointer<ui::TableView> table_;
};
