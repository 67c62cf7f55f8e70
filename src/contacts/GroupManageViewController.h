#pragma once
// The settings of a chat group, opened from its chat: the member count (to
// the member list), do-not-disturb, and for the owner of a plain group its
// head picture, its name and dissolving it; for other members leaving it;
// for a circle's group the way into the circle; "举报" reports the group.
// The rows are rebuilt from the group as the messaging host has it each time
// the page comes on screen.
#include <QLineEdit>
#include <QPointer>

#include "Switch.h"
#include <QPushButton>
#include <QStringList>
#include <functional>

#include "BackGroundView.h"
#include "ImFormOps.h"
#include "ImGroup.h"
#include "ImageViewController.h"
#include "ReportSheet.h"
#include "ReportTableView.h"
#include "ShowShowShow.h"
#include "TableView.h"

class ImChatService;

class GroupManageViewController : public ImageViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ShowShowShowDelegate,
                                  public ReportTableViewDelegate {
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
  void setChatService(ImChatService *chat) { chat_ = chat; }

  // The group as last fetched (only its id until then).
  ImGroup group() const { return group_; }
  bool isOwner() const { return isOwner_; }
  QStringList dataSource() const { return dataSource_; }
  ui::TableView *tableView() const { return tableView_; }
  ui::Switch *pushSwitch() const { return pushSwitch_; }
  QLineEdit *nameText() const { return nameText_; }
  QPushButton *groupHeader() const { return groupHeader_; }
  ReportTableView *reportTable();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // Row actions.
  void pushSwitchChanged(bool muted);
  void renameGroup();
  void groupHeaderPressed();
  void dissolveOrQuit();
  void reportPressed();

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  void didFinishSelectedImages(const QVariantList &images) override;
  void yesButtonPressedWithImage(const QVariant &first) override;
  void cancelBtnPressed() override;
  void okButtonPressedWithSelectedRow(int row) override;

  static constexpr int kMaxNameLength = 10;

 private:
  explicit GroupManageViewController(const QString &groupId);
  ImChatService &chat() const;
  void loadGroup();
  void showGroup(const ImGroup &group);
  void restoreHeader();
  void closeReport();
  void groupEnded(bool dissolved);
  void openCircleMembers();

  QString groupId_;
  bool isQZQ_ = false;
  QString circleID_;
  std::function<void(bool)> needRefreshCircleDetail_;
  ImChatService *chat_ = nullptr;
  ImGroup group_;
  bool isOwner_ = false;
  QStringList dataSource_;
  QPointer<ui::TableView> tableView_;
  QPointer<ui::Switch> pushSwitch_;
  QPointer<QLineEdit> nameText_;
  QPointer<QPushButton> groupHeader_;
  ReportSheet report_;
  ImFormOps ops_;  // a change tried again after a failure is the same one
  // The width the rows were made for: their controls sit at its right edge.
  int rowsWidth_ = -1;
  QPointer<ShowShowShow> viewer_;
  bool switching_ = false;
};
