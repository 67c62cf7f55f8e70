#pragma once
// The members of a chat group ("群组成员", sorted by initials; its owner adds
// friends and removes members) or of a circle ("圈子成员", in the host's order,
// read only), as person rows; a row opens the member's page.
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include "BaseRootViewController.h"
#include "ImFormOps.h"
#include "ImGroup.h"
#include "ListLoads.h"
#include "TableView.h"

class ImChatService;

class GroupItemsViewController : public BaseRootViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate {
  Q_OBJECT
 public:
  static GroupItemsViewController *initWIthCruIDs(const QStringList &cruids);
  static GroupItemsViewController *initWithGoup(const ImGroup &group);

  bool isCircle() const { return isCircle_; }
  ImGroup group() const { return group_; }
  bool isOwner() const { return isOwner_; }
  // YES also offers the add button.
  void setIsOwner(bool owner);
  void setChatService(ImChatService *chat) { chat_ = chat; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;
  ui::TableView *tableVIew() const { return tableVIew_; }
  QVariantList dataSource() const { return dataSource_; }

  // The add button: the friend chooser in its add-to-group mode.
  void addMembers();

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;

 private:
  GroupItemsViewController() = default;
  ImChatService &chat() const;
  void loadCircle();
  // The members' records for group_'s accounts, as the load with this ticket.
  void loadGroup(quint64 ticket);
  void reloadGroup();
  // Whether the load's answer sets the rows; one that left before a removal
  // answered here is dropped and the group asked again.
  bool takes(quint64 ticket);

  bool isCircle_ = false;
  QStringList cruids_;
  ImGroup group_;
  bool isOwner_ = false;
  ImChatService *chat_ = nullptr;
  ImFormOps ops_;  // a removal tried again after a failure is the same one
  ListLoads loads_;
  QVariantList dataSource_;
  QPointer<ui::TableView> tableVIew_;
};
