#pragma once
// Root of the messages tab: the member's conversations newest first, each
// with the peer's avatar and name, a digest of the latest message, its time
// and its unread count; the sum is the tab's badge. A row opens the chat
// after the peer has been looked up; a swipe deletes the conversation.
#include <QPointer>
#include <QString>

#include "BaseRootViewController.h"
#include "ChatViewController.h"
#include "ImChatListener.h"
#include "ImConversation.h"
#include "SlimeRefreshView.h"
#include "TableView.h"

class ImChatService;
class QLineEdit;
class QWidget;

class ChatListViewController : public BaseRootViewController,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public SlimeRefreshListener,
                               public ImChatListener,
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
  void registerNotifications();
  // Rebuilds the rows, reloads the table and the tab badge, hides the HUD.
  void refreshDataSource();
  // The conversations newest first; starts the group and contact refresh.
  ImConversationList loadDataSource();
  void removeEmptyConversationsFromDB();
  void removeChatroomConversationsFromDB();
  QString subTitleMessageByConversation(const ImConversationPtr &conversation) const;
  QString lastMessageTimeByConversation(const ImConversationPtr &conversation) const;
  qint64 unreadMessageCountByConversation(const ImConversationPtr &conversation) const;
  // Sum of the unread counts of all rows on the messages tab item.
  void selfReLoadBadgeNumber();

  // ChatViewControllerDelegate
  void didPoped() override;
  QString avatarWithChatter(const QString &) override { return {}; }
  QString nickNameWithChatter(const QString &chatter) override { return chatter; }

  // The network-failure header, built but shown by nothing.
  void isConnect(bool connected);
  void networkChanged(int state);

  ImConversationList dataSource() const { return dataSource_; }
  QString chatter() const { return chatter_; }
  ui::TableView *tableView() const { return tableView_; }
  QWidget *searchBar() const { return searchBar_; }
  SlimeRefreshView *slimeView() const { return slimeView_; }
  QWidget *networkStateView() const { return networkStateView_; }
  // A chat is being opened: the list takes no touches until it opens or fails.
  bool isOpeningChat() const { return openingChat_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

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
  void onOfflineMessagesReceived(const ImMessageList &messages) override;
  void onUnreadCountChanged() override;
  void onGroupListUpdated(const ImGroupList &groups, const ImError &error) override;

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
  void deleteConversationAt(const ui::IndexPath &path, bool deleteMessages);
  void layoutViews();
  bool eventFilter(QObject *watched, QEvent *event) override;

  ImConversationList dataSource_;
  QPointer<ui::TableView> tableView_;
  QPointer<QWidget> searchBar_;
  QPointer<SlimeRefreshView> slimeView_;
  QPointer<QWidget> networkStateView_;
  QString chatter_;
  ui::IndexPath deleteIndexPath_;
  bool openingChat_ = false;
};
