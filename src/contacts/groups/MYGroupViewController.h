#pragma once
// The member's chat groups "群聊天室": a create row, then one row a group the
// messaging service lists, with its head picture and marks from the API
// host's records. A row opens the group's chat; a swipe dissolves a group the
// member owns or leaves one he joined (a circle's group goes through its
// circle). Refreshes by pull-down, after a group was made and on
// "deleteGroupOrExitGroup".
#include <QSet>
#include <QPointer>
#include <QVariantList>

#include "BaseRootViewController.h"
#include "ImFormOps.h"
#include "ImGroup.h"
#include "ListLoads.h"
#include "TableView.h"

class ImChatService;

class MYGroupViewController : public BaseRootViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
  Q_OBJECT
 public:
  explicit MYGroupViewController(QObject *parent = nullptr);
  void setChatService(ImChatService *chat) { chat_ = chat; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillAppear(bool animated) override;

  ui::TableView *tableView() const { return tableView_; }
  // Row 0 the create row, then one record a group (empty when the host has none).
  QVariantList dataSource() const { return dataSource_; }
  ImGroupList groupData() const { return groupData_; }

  // Pull-down, the create block and "deleteGroupOrExitGroup".
  void refresh();

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  QString titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView *tableView,
                                                            const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;

  // The first load tries this often, waiting 1, 2, 4 ... seconds between.
  static constexpr int kFirstLoadAttempts = 4;

 private:
  ImChatService &chat() const;
  void firstLoad(int attempt);
  void lookUp(const ImGroupList &groups, bool refreshing, quint64 ticket);
  // Whether the answer of the load with this ticket sets the rows; a load
  // left before a group was left here is dropped and the groups asked again.
  bool takes(quint64 ticket);
  void showRows(const ImGroupList &groups, const QVariantList &records);
  void removeGroup(const QString &groupId, const QString &done, const QStringList &form);
  bool ownsGroup(int row) const;
  QString ownId() const;

  ImChatService *chat_ = nullptr;
  QPointer<ui::TableView> tableView_;
  QVariantList dataSource_;
  ImGroupList groupData_;
  // A group left or dissolved here makes every load out before it stale.
  ListLoads loads_;
  ImFormOps ops_;  // a leave tried again after a failure is the same one
};
