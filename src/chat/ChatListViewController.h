#pragma once
// Root of the messages tab: the conversation list. It opens the conversation
// a launch push names and keeps the tab's unread badge.
#include <QPointer>

#include "BaseRootViewController.h"

class ChatListViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  explicit ChatListViewController(QObject *parent = nullptr);

  // Opens the conversation of a push payload: 8 or more characters name a
  // group, opened at once; a shorter id is a member whose record is fetched
  // first. An empty id opens nothing.
  void goToChatterWithID(const QString &chatterId);
  // Sum of the unread counts of all conversations on the messages tab item.
  void selfReLoadBadgeNumber();

  static constexpr int kGroupIdMinLength = 8;

 private:
  void openChat(const QString &chatterId, int type, const QString &title);
  // Unread messages over all conversations of the signed-in account.
  qint64 unreadMessageCount() const;
};
