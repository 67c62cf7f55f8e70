#pragma once
// The chat screen with one member (type 0) or one group (type 1). So far it
// keeps what its openers hand it; the conversation itself comes with the
// chat screen's own work.
#include <QVariantMap>

#include "BaseRootViewController.h"

class ChatViewController : public BaseRootViewController {
  Q_OBJECT
 public:
  enum ConversationType { Chat = 0, GroupChat = 1 };

  // info: the peer's record when the opener has one; empty otherwise.
  static ChatViewController *initWithChatter(const QString &chatter, int conversationType, const QVariantMap &info);

  QString chatter() const { return chatter_; }
  int conversationType() const { return conversationType_; }
  QVariantMap info() const { return info_; }

 private:
  ChatViewController(const QString &chatter, int conversationType, const QVariantMap &info);
  QString chatter_;
  int conversationType_ = Chat;
  QVariantMap info_;
};
