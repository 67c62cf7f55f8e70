#pragma once
// Root of the messages tab: the member's conversations newest first, each
// with the peer's avatar and name, a digest of the latest message, its time
// and its unread count; the sum is the tab's badge. A row opens the chat
// after the peer has been looked up; a swipe deletes the conversation.
#include <QPointer>
#include <QString>
#include <optional>

#include "BaseRootViewController.h"
#include "ChatViewController.h"
#include "Clock.h"
#include "ImCallListener.h"
#include "ImChatListener.h"
#include "ImConversation.h"
#include "SlimeRefreshView.h"
#include "SearchBar.h"
#include "TableView.h"

class ChatListCell;
class EMSearchBar;
class EMSearchDisplayController;
class ImChatService;
class QWidget;

class ChatListViewController : public BaseRootViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public SlimeRefreshListener,
                               public ImChatListener,
                               public ImCallListener,
                               public ui::SearchBarDelegate,
                               public ChatViewControllerDelegate {
  Q_OBJECT
 public:
  explicit ChatListViewController(QObject *parent = nullptr);
  ~ChatListViewController() override;

  // Opens the conversation of a push payload: 8 or more characters name a
  // group, opened at once; a shorter id is a member whose record is fetched
  // first. An empty id opens nothing.
  void goToChatterWithID(const QString &chatterId);

  // On "login": the store, the listener and the rows.
  void userDidLoginSeccessed();
  // Listens to the chat and call services, events on the main queue.
  void registerNotifications();
  // Stops listening to the chat service.
  void unregisterNotifications();
  // Rebuilds the rows, reloads the table and the tab badge, hides the HUD.
  void refreshDataSource();
  // The same once, on the next turn of the event loop, however many events
  // asked for it meanwhile (a burst of messages gives one refresh a batch).
  void setNeedsRefresh();
  // How many times the rows were rebuilt.
  int refreshCount() const { return refreshCount_; }
  // The conversations newest first; starts the group and contact refresh.
  ImConversationList loadDataSource();
  void removeEmptyConversationsFromDB();
  void removeChatroomConversationsFromDB();
  QString subTitleMessageByConversation(const ImConversationPtr &conversation) const;
  QString subTitleMessageByConversation(const ImConversationPtr &conversation, const ImMessagePtr &last) const;
  QString lastMessageTimeByConversation(const ImConversationPtr &conversation) const;
  qint64 unreadMessageCountByConversation(const ImConversationPtr &conversation) const;
  // Sum of the unread counts of all rows on the messages tab item.
  void selfReLoadBadgeNumber();

  // ChatViewControllerDelegate
  void didPoped() override;
  QString avatarWithChatter(const QString &) override { return {}; }
  QString nickNameWithChatter(const QString &chatter) override { return chatter; }

  // The network-failure header ("网络异常"): shown while the messaging link
  // is down and being tried again, gone once it is back.
  void isConnect(bool connected);
  void networkChanged(int state);
  // The header as the messaging service's state asks.
  void showLinkState();

  ImConversationList dataSource() const { return dataSource_; }
  QString chatter() const { return chatter_; }
  ui::TableView *tableView() const { return tableView_; }
  EMSearchBar *searchBar() const;
  SlimeRefreshView *slimeView() const { return slimeView_; }
  QWidget *networkStateView() const { return networkStateView_; }
  // A chat is being opened: the list takes no touches until it opens or fails.
  bool isOpeningChat() const { return openingChat_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // ui::TableViewDataSource / ui::TableViewDelegate
  int numberOfRowsInSection(ui::TableView *tableView, int section) override;
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  bool canEditRowAtIndexPath(ui::TableView *, const ui::IndexPath &) override { return true; }
  void commitEditingStyle(ui::TableView *tableView, ui::TableViewCell::EditingStyle style,
                          const ui::IndexPath &indexPath) override;
  double heightForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;
  void scrollViewDidScroll(ui::TableView *tableView) override;
  void scrollViewDidEndDragging(ui::TableView *tableView) override;

  // SlimeRefreshListener
  void onRefreshStart(SlimeRefreshView *view) override;

  // ImChatListener: the rows follow what the service reports.
  void onMessageReceived(const ImMessagePtr &message) override;
  void onCommandMessageReceived(const ImMessagePtr &message) override;
  void onOfflineMessagesWillArrive() override {}
  void onOfflineMessagesReceived(const ImMessageList &messages) override;
  void onOfflineMessagesDone() override {}
  void onOfflineCommandMessagesReceived(const ImMessageList &messages) override;
  void onUnreadCountChanged() override;
  void onGroupListUpdated(const ImGroupList &groups, const ImError &error) override;
  // A dissolved group's row goes (its messages stay): it would have no name.
  void onGroupLeft(const ImGroup &group, int reason, const ImError &error) override;
  // The link's state: the network-failure header follows it.
  void onLoginCompleted(const QVariantMap &, const ImError &) override { showLinkState(); }
  void onReconnecting() override { showLinkState(); }
  void onReconnected() override { showLinkState(); }
  void onLogoffCompleted(const ImError &) override { showLinkState(); }
  void onLoggedInElsewhere() override { showLinkState(); }
  void onAccountRemoved() override { showLinkState(); }

  // ImCallListener: a ringing call opens the call screen or is refused.
  void onCallStateChanged(const ImCallSession &session, int endReason, const ImError &error) override;

  // NO for a muted group.
  bool needShowNotification(const QString &groupId) const;
  // The new-message sound and a vibration, at most once every 3 seconds.
  void playSoundAndVibration();
  // In the background: a local notification naming neither sender nor text.
  void showNotificationWithMessage(const ImMessagePtr &message);
  // One step of the offline command walk.
  void showWithIndex();
  void deleteAllmessagesWithChatter(const QString &chatter);
  // Whether the microphone may be used (asks for the permission).
  bool canRecord();

  std::optional<double> lastPlaySoundDate() const { return lastPlaySoundDate_; }
  ImMessageList cmdArray() const { return cmdArray_; }
  int index() const { return index_; }

  // ui::SearchBarDelegate
  bool searchBarShouldBeginEditing(ui::SearchBar *searchBar) override;
  void searchBarTextDidBeginEditing(ui::SearchBar *searchBar) override;
  bool searchBarShouldEndEditing(ui::SearchBar *) override { return true; }
  void searchBarTextDidChange(ui::SearchBar *searchBar, const QString &searchText) override;
  void searchBarSearchButtonClicked(ui::SearchBar *searchBar) override;
  void searchBarCancelButtonClicked(ui::SearchBar *searchBar) override;
  EMSearchDisplayController *searchController() const;

  static constexpr double kMinSoundInterval = 3;
  static constexpr double kOfflineCommandPause = 3;

  static constexpr int kGroupIdMinLength = 8;
  static constexpr double kSearchBarHeight = 44;

 private:
  ImChatService &chatService() const;
  void openChat(const QString &chatterId, int type, const QString &title);
  void openGroupConversation(const ImConversationPtr &conversation);
  void openMemberConversation(const ImConversationPtr &conversation);
  // Pushes a one-to-one chat with the conversation's own peer id.
  void pushMemberChat(const QString &peer, int type, const QVariantMap &entry);
  void finishOpening();
  // The row goes by its peer: rows re-sort while the sheet is up.
  void deleteConversationWithChatter(const QString &peer, bool deleteMessages);
  static QWidget *makeNetworkStateView();
  // A clear command the messaging host stamped as sent by the peer it names, to this member.
  bool isTrustedDeleteCommand(const ImMessage &message) const;
  void handleCommand(const ImMessagePtr &message);
  void setUpSearchController();
  // The peer, name and avatar mode of a row: a member or group looked up by id, a robot by its nickname.
  void setCellPeer(ChatListCell *cell, const ImConversationPtr &conversation);
  void configureCell(ChatListCell *cell, const ImConversationPtr &conversation);
  ui::TableViewCell *searchResultCell(ui::TableView *tableView, const ui::IndexPath &indexPath);
  void openSearchResult(const ui::IndexPath &indexPath);
  // One roster request for the names of members whose rows were never looked up.
  void lookUpSearchNames();

  ImConversationList dataSource_;
  QPointer<ui::TableView> tableView_;
  QPointer<EMSearchBar> searchBar_;
  QPointer<EMSearchDisplayController> searchController_;
  QPointer<SlimeRefreshView> slimeView_;
  QPointer<QWidget> networkStateView_;
  QString chatter_;
  bool openingChat_ = false;
  std::optional<double> lastPlaySoundDate_;
  ImMessageList cmdArray_;
  int index_ = 0;
  Clock::TimerId walkTimer_ = 0;
  bool refreshPending_ = false;
  int refreshCount_ = 0;
  bool lookingUpSearchNames_ = false;
  // What each conversation's row shows, read when its conversation changed.
  struct RowSummary {
    qint64 time = 0;
    bool hasLast = false;
    int unread = 0;
    bool described = false;  // detail read
    QString detail;
  };
  // Re-reads the changed conversations and re-sorts; true when a row or the order changed.
  bool updateRows();
  void showRows(bool changed);
  // The rows on screen take what changed in place: a cell whose place now
  // holds another conversation, or whose conversation was read again, is
  // filled anew; the others stay as they are (all are when nothing changed).
  void updateVisibleRows(bool changed);
  // The groups and contacts, one request of each at a time.
  void fetchRoster();
  QHash<QString, RowSummary> rows_;
  // Changed conversations not re-read yet: a burst over many conversations is
  // read a few rows a pass, so one pass never holds the window long.
  QStringList stale_;
  QSet<QString> staleSet_;
  // Read again since the table last showed them.
  QSet<QString> reread_;
  // The table is out of sight and behind the rows: it is reloaded when it shows.
  bool tableBehind_ = false;
  static constexpr int kRowsPerPass = 24;
  quint64 seenVersion_ = 0;
  bool rowsKnown_ = false;
  bool fetchingRoster_ = false;
};
