#include "ChatViewController.h"

ChatViewController *ChatViewController::initWithChatter(const QString &chatter, int conversationType,
                                                        const QVariantMap &info) {
  return new ChatViewController(chatter, conversationType, info);
}

ChatViewController::ChatViewController(const QString &chatter, int conversationType, const QVariantMap &info)
    : chatter_(chatter), conversationType_(conversationType), info_(info) {
  setHidesBottomBarWhenPushed(true);
}
