#pragma once
// The contacts tab "好友录": three fixed rows (add a friend, new friends with
// its count, group chats) and the member's friends sorted by the initials
// of their names, filtered by the search bar, each opening the chat, deleted
// by a swipe. Made once at start-up, it is also the process's one listener
// for contact events: requests, answers to the member's own requests and
// group invitations, kept in the new-friends store and counted on the badge.
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <optional>

#include "BaseRootViewController.h"
#include "ImChatListener.h"
#include "ImFormOps.h"
#include "ListLoads.h"
#include "PersonTableViewCell.h"
#include "SearchBar.h"
#include "SearchDisplayController.h"
#include "TableView.h"
#include "TheNewFreindsViewControllerDelegate.h"

class ImChatService;

class PersonsAndGroupViewController : public BaseRootViewController,
                                      public ImChatListener,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::SearchBarDelegate,
                                      public TheNewFreindsViewControllerDelegate {
  Q_OBJECT
 public:
  static constexpr int kFixedRows = 3;
  static constexpr int kSearchBarHeight = 40;

  explicit PersonsAndGroupViewController(QObject *parent = nullptr);
  ~PersonsAndGroupViewController() override;

  // "login": the fixed rows only, then the friends again.
  void isLogin();
  // The messaging service's contacts through the roster request, the search
  // cleared first.
  void getFriendsList();
  // The pull-down refresh.
  void initializeDataSource();
  // Friend rows and summaries in InitialsKey order (the same key, so row i+3
  // and summary i are the same member).
  void sortArray();
  void sortSelectArray();
  // Friend requests of type 2 in the member's "%@_newF" store on the
  // new-friends row and the tab item; none: no badge.
  void caculateNumber();
  static qint64 pendingRequestCount();
  // The roster reply (a list of summaries): rows, summaries, keys and caches.
  void handleRoster(const QVariantList &summaries);
  // Stores one entry at the head of the new-friends store.
  void didGetSomeoneRequestDo(const QVariantMap &entry);

  void userDidAccept() override;

  // ImChatListener
  void onContactRequest(const QString &account, const QString &message) override;
  void onContactRequestAccepted(const QString &account) override;
  void onContactRequestRejected(const QString &account) override;
  void onGroupLeft(const ImGroup &group, int reason, const ImError &error) override;
  void onJoinedGroupByInvitation(const ImGroup &group, const ImError &error) override;
  // The contacts come with a sign-in: a link back (or made at last) brings
  // them; a search being typed is left alone.
  void onReconnected() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillDisappear(bool animated) override;

  // ui::TableViewDataSource / Delegate (the tab's table and the search results').
  int numberOfSectionsInTableView(ui::TableView *tableView) override;
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  double heightForHeaderInSection(ui::TableView *tableView, int section) override;
  double heightForFooterInSection(ui::TableView *tableView, int section) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  QString titleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView *tableView,
                                                            const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;

  // ui::SearchBarDelegate
  void searchBarTextDidBeginEditing(ui::SearchBar *searchBar) override;
  void searchBarTextDidEndEditing(ui::SearchBar *searchBar) override;
  void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
  void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
  void searchBarCancelButtonClicked(ui::SearchBar *searchBar) override;

  // What the tab holds (tests read these).
  const QVariantList &dataSource() const { return dataSource_; }
  const QVariantList &detailData() const { return detailData_; }
  const QVariantList &tempArray() const { return tempArray_; }
  const QStringList &tempPYArray() const { return tempPYArray_; }
  ui::TableView *tableView() const { return tableView_; }
  ui::SearchBar *searchBar() const { return searchBar_; }
  ui::SearchDisplayController *searchController() const { return searchController_; }
  PersonTableViewCell *cell() const { return cell_; }
  // The fixed rows' records {name, image}.
  static QVariantList fixedRows();

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

 private:
  void filterBy(const QString &text);
  // The roster request for the contacts as they are now; the search stays.
  void loadRoster();
  void deleteFriend(const QString &cruID, const QString &name);
  void removeFriendLocally(const QString &cruID);
  void reloadTables();
  void endEditing();
  void fillFriendCell(PersonTableViewCell *cell, int row);
  static void showCount(PersonTableViewCell *cell, qint64 n);
  std::optional<QVariantMap> summaryFor(const QString &cruID) const;
  void rebuildSummaryIndex();

  QVariantList dataSource_;
  QVariantList detailData_;
  QVariantList tempArray_;
  QStringList tempPYArray_;
  // The keys of tempArray's friends by their common readings (单 as d): a
  // search matches either these or tempPYArray.
  QStringList tempPlainArray_;
  QHash<QString, int> summaryIndex_;  // cruID -> its position in detailData_
  QList<int> sortedOrder_;             // sortArray's order of the friend rows, by their
  QStringList sortedIds_;              // ids in the reply's order
  QPointer<ui::TableView> tableView_;
  QPointer<ui::SearchBar> searchBar_;
  QPointer<ui::SearchDisplayController> searchController_;
  QPointer<PersonTableViewCell> cell_;
  // A removal answered while a roster load is out makes that load stale.
  ListLoads rosterLoads_;
  ImChatService *chat_ = nullptr;
  ImFormOps ops_;  // a removal tried again after a failure is the same one
};
