#include "ChatListViewController.h"

#include "AppDelegateAccess.h"
#include "ChatViewController.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "TabBarItem.h"
#include "Value.h"

ChatListViewController::ChatListViewController(QObject *parent) : BaseRootViewController(parent) {
  setTitle(QStringLiteral("消息"));
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("login"),
                                                  [this](const Notification &) { selfReLoadBadgeNumber(); });
}

void ChatListViewController::goToChatterWithID(const QString &chatterId) {
  if (chatterId.isEmpty()) return;
  if (chatterId.size() >= kGroupIdMinLength) {
    openChat(chatterId, ChatViewController::GroupChat, QString());
    return;
  }
  OverlayHudAdd::showWithMessage(QStringLiteral("加载中..."));
  QPointer<ChatListViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), {{QStringLiteral("cruid"), chatterId}},
      [self, chatterId](const QVariant &reply) {
        ui::OverlayHud::dismiss();
        if (!self) return;
        // A null or missing name gives an untitled chat.
        const QVariant name = reply.toMap().value(QStringLiteral("Data")).toMap().value(QStringLiteral("yl3"));
        const QString title = (name.isValid() && !Value::isNull(name)) ? Value::str(name) : QString();
        self->openChat(chatterId, ChatViewController::Chat, title);
      },
      [](const WebError &) { ui::OverlayHud::dismiss(); });
}

void ChatListViewController::openChat(const QString &chatterId, int type, const QString &title) {
  ChatViewController *chat = ChatViewController::initWithChatter(chatterId, type, {});
  if (!title.isEmpty()) chat->setTitle(title);
  if (ui::NavigationController *nav = navigationController()) {
    nav->pushViewController(chat, true);
  } else {
    delete chat;
  }
}

qint64 ChatListViewController::unreadMessageCount() const {
  // The messaging client keeps no conversations yet, so nothing is unread.
  return 0;
}

void ChatListViewController::selfReLoadBadgeNumber() {
  AppDelegateAccess *app = AppDelegateAccess::current();
  if (!app || !app->newsItem()) return;
  const qint64 unread = unreadMessageCount();
  app->newsItem()->setBadgeValue(unread > 0 ? QString::number(unread) : QString());
}
