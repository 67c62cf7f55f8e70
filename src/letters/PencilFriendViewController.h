#pragma once
// The pen-pal page ("笔友"): the declaration board ("交友宣言") and the
// member's pen friends ("我的笔友", under the "新的笔友" row with the count of
// waiting requests), both paged with one shared page counter. It opens a
// declaration, a letter to a pen friend, his detail page, the requests and
// the publishing page, and drops pen friends.
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include "BaseRootViewController.h"
#include "LeaveMessageTable.h"
#include "ListLoads.h"
#include "PenPalRequests.h"
#include "PencilFriendCell.h"
#include "TableView.h"

class TabStrip;

class PencilFriendViewController : public BaseRootViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate,
                                   public LeaveMessageTableDelegate,
                                   public PencilFriendCellDelegate {
  Q_OBJECT
 public:
  explicit PencilFriendViewController(QObject *parent = nullptr);

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  TabStrip *segmentControl();
  LeaveMessageTable *leaveMessageTable();
  ui::TableView *myPencilFriendsTable();
  const QVariantList &leaveMessagesArr() const { return leaveMessagesArr_; }
  const QVariantList &myPencilFriendsArr() const { return myPencilFriendsArr_; }
  const QVariantMap &para() const { return para_; }
  qint64 pageIndex() const { return pageIndex_; }
  QString badgeValue() const { return badgeValue_; }

  void requestLeaveMessagesOrFriendsWithActionType(const QString &actionType, const QString &loadingString,
                                                   bool isLoadMore);
  void requestDeleteMyPencilFriendWithInfo(const QVariantMap &info, const ui::IndexPath &indexPath);
  void segmentedControlChangedValue(TabStrip *strip);
  void rightItemPressed();
  void iconButtonPressedWithPersonDic(const QVariantMap &personDic) override;

  // The board's delegate.
  void tableViewDidSelectedRowAtIndexPath(const ui::IndexPath &indexPath) override;
  void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
  void deleteLeaveMessageSuccessedWithIndex(const ui::IndexPath &indexPath) override;

  // The pen-friend table.
  int numberOfSectionsInTableView(ui::TableView *) override { return 2; }
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override;
  double heightForHeaderInSection(ui::TableView *, int) override { return 0; }
  double heightForFooterInSection(ui::TableView *, int) override { return 0; }
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

  // The pull-downs and pull-ups of the two tables, as a member's drag starts them.
  void boardPulledDown();
  void boardPulledUp();
  void friendsPulledDown();
  void friendsPulledUp();

 private:
  void handleList(const PenPalRequests::ListReply &reply, const QString &actionType, const QString &loadingString,
                  bool isLoadMore);
  void reloadBoth();

  QPointer<TabStrip> segmentControl_;
  QPointer<LeaveMessageTable> leaveMessageTable_;
  QPointer<ui::TableView> myPencilFriendsTable_;
  QVariantList leaveMessagesArr_, myPencilFriendsArr_;
  QVariantMap para_;
  qint64 pageIndex_ = 1;
  // The board's and the pen pals' loads; an entry taken out here makes those out stale.
  ListLoads boardLoads_, friendLoads_;
  QString badgeValue_;
  int shownSegment_ = 0;
};
