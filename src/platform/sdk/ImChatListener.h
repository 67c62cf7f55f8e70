#pragma once
// Events of the messaging service, delivered on the main queue. Every
// operation is optional. Listeners are not owned; one that is destroyed
// leaves the services it was attached to.
#include "ImError.h"
#include "ImGroup.h"
#include "ImMessage.h"
#include <QString>
#include <QVariantMap>
#include <vector>

class ImChatService;

class ImChatListener {
 public:
  virtual ~ImChatListener();

  virtual void onLoginCompleted(const QVariantMap &loginInfo, const ImError &error) {}
  virtual void onLogoffCompleted(const ImError &error) {}
  // The account signed in on another device; this device is signed out.
  virtual void onLoggedInElsewhere() {}
  // The host no longer accepts the account's sign-in; this device is signed out.
  virtual void onAccountRemoved() {}
  virtual void onReconnecting() {}
  virtual void onReconnected() {}
  virtual void onAccountRegistered(const QString &account, const QString &password, const ImError &error) {}

  // A message arrived while signed in; it is stored already.
  virtual void onMessageReceived(const ImMessagePtr &message) {}
  virtual void onCommandMessageReceived(const ImMessagePtr &message) {}
  // What arrived while the account was offline, delivered once at sign-in.
  virtual void onOfflineMessagesWillArrive() {}
  virtual void onOfflineMessagesReceived(const ImMessageList &messages) {}
  virtual void onOfflineCommandMessagesReceived(const ImMessageList &messages) {}
  virtual void onOfflineMessagesDone() {}
  // A send ended: the message's send state says how (2 delivered, 3 failed).
  virtual void onMessageSent(const ImMessagePtr &message, const ImError &error) {}
  // The host refused the message (after onMessageSent with the same error).
  virtual void onSendRefused(const QString &messageId, const QString &peer, const ImError &error) {}
  virtual void onReadReceipt(const ImReadReceipt &receipt) {}
  virtual void onAttachmentStateChanged(const ImMessagePtr &message, const ImError &error) {}
  virtual void onAttachmentProgress(const ImMessagePtr &message, double progress) {}
  // reason 0: removed by the owner, 1: the group was dissolved, 2: left.
  virtual void onGroupLeft(const ImGroup &group, int reason, const ImError &error) {}
  virtual void onGroupInfoUpdated(const ImGroup &group, const ImError &error) {}
  virtual void onGroupListUpdated(const ImGroupList &groups, const ImError &error) {}
  virtual void onUnreadCountChanged() {}
  // Contacts: a member asks this account to be a contact (message may be
  // empty); an answer to a request this account sent.
  virtual void onContactRequest(const QString &account, const QString &message) {}
  virtual void onContactRequestAccepted(const QString &account) {}
  virtual void onContactRequestRejected(const QString &account) {}
  // Another member put this account into a group.
  virtual void onJoinedGroupByInvitation(const ImGroup &group, const ImError &error) {}

 private:
  friend class ImChatService;
  std::vector<ImChatService *> services_;
};
