#pragma once
// The members of one circle with their roles, creator first, then managers,
// then members. With canManage the creator appoints and dismisses managers
// and removes members (from the circle and from its chat group); with
// canAddNews he also invites friends (the add button; `addNewFreinds` is a
// second way, through the plain friend picker). Any row opens that member's page.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QWidget>
#include <functional>

#include "BaseRootViewController.h"
#include "ListLoads.h"
#include "PageDelegates.h"
#include "TableView.h"

class ImChatService;
class QPushButton;
namespace ui {
class Button;
}

class CircleDetailViewController : public BaseRootViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public ChoosePerosonSeeOrNoViewControllerDelegate {
  Q_OBJECT
 public:
  static const QString kCellId;  // "CircleDetailViewControllerCell"
  // A button's tag is its row plus one of these.
  static constexpr int kRoleTag = 77777;
  static constexpr int kRemoveTag = 88888;

  explicit CircleDetailViewController(QObject *parent = nullptr);
  // Sends the member request at once, before the view exists.
  static CircleDetailViewController *initWithData(const QVariantMap &data, bool canManage);

  QVariantMap data() const { return data_; }
  bool can() const { return can_; }
  bool canAddNews() const { return canAddNews_; }
  void setCanAddNews(bool on) { canAddNews_ = on; }
  QString groupID() const { return groupID_; }
  void setGroupID(const QString &groupId) { groupID_ = groupId; }
  std::function<void(bool)> needRefreshCircleDetailBlock() const { return needRefreshCircleDetailBlock_; }
  void setNeedRefreshCircleDetailBlock(std::function<void(bool)> fn) { needRefreshCircleDetailBlock_ = std::move(fn); }
  // The messaging service (the app's by default).
  void setChatService(ImChatService *chat) { chat_ = chat; }
  QVariantList dataSource() const { return dataSource_; }
  ui::TableView *tableView() const { return tableView_; }
  // Taken out of the view after each successful member load; never made here.
  QWidget *YQButton() const { return YQButton_; }
  void setYQButton(QWidget *button) { YQButton_ = button; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void initData();
  void sortData();
  // The exchange sort by "yl", highest first, exactly as the list does it.
  static void sortMembers(QVariantList &members);
  void buttonPressed(ui::Button *sender);
  void rightItemPressed();
  // The second way to invite: the friend picker, whose chosen friends
  // ("name", "cruID") come back to didChsedPersons, asked about once more.
  void addNewFreinds();
  void didChsedPersons(const QVariantList &persons) override;

  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 private:
  ImChatService &chat() const;
  void changeRole(ui::Button *button, int row);
  void removeMember(int row);
  void memberRemoved(int row, const QString &member);
  void invite(const QString &ids);
  QString circleId() const;

  QVariantMap data_;
  bool can_ = false;
  bool canAddNews_ = false;
  QString groupID_;
  std::function<void(bool)> needRefreshCircleDetailBlock_;
  QVariantList dataSource_;
  // The members' loads; a removal or a role change answered here makes those out stale.
  ListLoads loads_;
  QPointer<ui::TableView> tableView_;
  QPointer<QWidget> YQButton_;
  ImChatService *chat_ = nullptr;
};
