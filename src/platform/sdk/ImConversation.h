#pragma once
// A conversation of the local chat store: one a peer (member, group or room).
// Reads and changes go straight to the store, so any thread may call them.
#include "ImMessage.h"
#include <QString>
#include <QVariantMap>
#include <memory>

class ImChatStore;

class ImConversation {
 public:
  ImConversation(const QString &peer, ImChatType type, std::weak_ptr<ImChatStore> store)
      : peer_(peer), type_(type), store_(std::move(store)) {}

  QString peer() const { return peer_; }
  ImChatType chatType() const { return type_; }
  QVariantMap customFields() const;
  void setCustomFields(const QVariantMap &fields);

  ImMessagePtr lastMessage() const;
  int unreadTotal() const;
  // Up to count stored messages before `before` in the store's order (time,
  // then the order of storing), oldest first; null: the newest. Paging back
  // from each page's first message takes every message once, however many
  // share a millisecond (ImChatStore::page).
  ImMessageList fetchStoredPage(const ImMessagePtr &before, int count) const;
  ImMessageList fetchStoredMessages() const;
  // Only those whose first body is of that kind (a picture list reads no texts).
  ImMessageList fetchStoredMessagesOfKind(ImBodyType kind) const;
  // Only those whose local read flag is `read` (marking a chat read reads no more).
  ImMessageList fetchStoredMessagesWithRead(bool read) const;
  // False when the message is not in this conversation or the store failed.
  bool markRead(const ImMessagePtr &message, bool read);
  // Many at once, in one write (a burst shown in an open chat).
  bool markRead(const ImMessageList &messages, bool read);
  // Stores a message of this conversation whose bodies or states changed in
  // memory; false when it is not in this conversation or the store failed.
  bool updateMessage(const ImMessagePtr &message);
  bool deleteMessage(const QString &messageId);
  // Burn-after-reading messages of one sender with that receipt flag.
  int burnMessageCount(const QString &sender, bool receiptSent) const;
  int deleteBurnMessages(const QString &sender, bool receiptSent);
  bool deleteAllMessages();

 private:
  QString peer_;
  ImChatType type_;
  std::weak_ptr<ImChatStore> store_;
};

using ImConversationPtr = std::shared_ptr<ImConversation>;
using ImConversationList = QList<ImConversationPtr>;
