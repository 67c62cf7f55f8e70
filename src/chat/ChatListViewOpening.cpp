// Opening a conversation from the chat list: a group after its server check,
// a member chat after the member's details, and the chats a push payload opens.
#include "ChatListViewController.h"
#include "GroupServerInfo.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "OverlayHud.h"
#include "OverlayHudAdd.h"
#include "Preferences.h"
#include "RobotChatViewController.h"
#include "RobotManager.h"
#include "StatusHud.h"
#include "Value.h"
#include "ImChatService.h"

namespace {
const QString kChatListWait = QStringLiteral("稍等...");
const QString kChatListLoadFailed = QStringLiteral("加载失败，请重试");
const QString kChatListNetworkFailed = QStringLiteral("网络异常");
}  // namespace

void ChatListViewController::didSelectRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) {
  tableView->deselectRowAtIndexPath(indexPath, true);
  if (openingChat_) return;
  const ImConversationPtr conversation = dataSource_.value(indexPath.row);
  if (!conversation) return;
  // A robot is no member: the member lookup would refuse it, so its row opens
  // the robot chat as its search result does.
  RobotManager &robots = RobotManager::sharedInstance();
  if (conversation->chatType() == ImChatType::Chat && robots.isRobotWithUsername(conversation->peer())) {
    auto *chat = RobotChatViewController::initWithChatter(conversation->peer(), int(conversation->chatType()));
    chat->setTitle(robots.getRobotNickWithUsername(conversation->peer()));
    chat->setDelelgate(this);
    if (ui::NavigationController *nav = navigationController())
      nav->pushViewController(chat, true);
    else
      delete chat;
    return;
  }
  openingChat_ = true;
  if (isViewLoaded()) view()->setEnabled(false);
  if (conversation->chatType() != ImChatType::Chat)
    openGroupConversation(conversation);
  else
    openMemberConversation(conversation);
}

void ChatListViewController::finishOpening() {
  openingChat_ = false;
  if (isViewLoaded()) view()->setEnabled(true);
}

void ChatListViewController::openGroupConversation(const ImConversationPtr &conversation) {
  ui::StatusHud::showBusyText(kChatListWait);
  const QString peer = conversation->peer();
  const int type = int(conversation->chatType());
  QPointer<ChatListViewController> self(this);
  chatService().fetchGroupInfoAsync(peer, [self, peer, type](const ImGroup &group, const ImError &error) {
    if (!self) return ui::StatusHud::hideStatus();
    if (error.isError() || group.groupId.isEmpty()) {
      ui::StatusHud::hideStatus();
      self->finishOpening();
      self->showHint(kChatListLoadFailed);
      return;
    }
    const QString title = group.title;
    GroupServerInfo::post({group.groupId}, [self, peer, type, title](const QVariant &reply, bool replied) {
          ui::StatusHud::hideStatus();
          if (!self) return;
          self->finishOpening();
          const QVariantMap envelope = reply.toMap();
          // A failed lookup opens nothing; the member may try again.
          if (!replied || Value::intValue(envelope.value(QStringLiteral("Result"))) != 1) {
            self->showHint(kChatListNetworkFailed);
            return;
          }
          auto *chat = ChatViewController::initWithChatterConversationTypeAndGroupInfo(peer, type, {});
          chat->setTitle(title);
          chat->setDelelgate(self);
          const QVariantList data = envelope.value(QStringLiteral("Data")).toList();
          const QVariantMap info = data.isEmpty() ? QVariantMap() : data.first().toMap();
          chat->setIsQZQ(GroupServerInfo::isCircleGroup(info));
          if (GroupServerInfo::isCircleGroup(info)) chat->setCircleID(GroupServerInfo::circleId(info));
          if (ui::NavigationController *nav = self->navigationController())
            nav->pushViewController(chat, true);
          else
            delete chat;
        });
  });
}

void ChatListViewController::pushMemberChat(const QString &peer, int type, const QVariantMap &entry) {
  // The chat goes to the conversation's own peer, whatever form the record's id has.
  ChatViewController *chat = ChatViewController::initWithChatter(peer, type, entry);
  chat->setTitle(Value::text(entry.value(QStringLiteral("yl3"))));
  chat->setDelelgate(this);
  chatter_ = peer;
  if (ui::NavigationController *nav = navigationController())
    nav->pushViewController(chat, true);
  else
    delete chat;
}

void ChatListViewController::openMemberConversation(const ImConversationPtr &conversation) {
  const QString peer = conversation->peer();
  const int type = int(conversation->chatType());
  Preferences &prefs = Preferences::standard();
  if (prefs.boolForKey(QStringLiteral("freindCanSelect"))) {
    // Ids match as texts: "0123" is another member than "123".
    for (const QVariant &v : prefs.objectForKey(QStringLiteral("selectFreinds")).toList()) {
      const QVariantMap entry = v.toMap();
      if (Value::str(entry.value(QStringLiteral("cruID"))) != peer) continue;
      pushMemberChat(peer, type, entry);
      finishOpening();
      return;
    }
  }
  ui::StatusHud::showBusyText(kChatListWait);
  QPointer<ChatListViewController> self(this);
  NetWorkingManager::postWithURLString(
      HostConfig::apiHost() + QStringLiteral("mobile/InstantMessaging/GetImListByIMIDStr"),
      {{QStringLiteral("ids"), peer}, {QStringLiteral("phone"), QStringLiteral("1")}},
      [self, peer, type](const QVariant &reply) {
        ui::StatusHud::hideStatus();
        if (!self) return;
        self->finishOpening();
        const QVariantList list = reply.typeId() == QMetaType::QVariantList ? reply.toList() : QVariantList();
        const QVariantMap first = list.isEmpty() ? QVariantMap() : list.first().toMap();
        const QVariant name = first.value(QStringLiteral("yl3"));
        if (first.isEmpty() || !name.isValid() || Value::isNull(name)) {
          self->showHint(kChatListLoadFailed);
          return;
        }
        self->pushMemberChat(peer, type, first);
      },
      [self](const WebError &) {
        ui::StatusHud::hideStatus();
        if (!self) return;
        self->finishOpening();
        self->showHint(kChatListNetworkFailed);
      });
}

// ---------------------------------------------------------------- push payloads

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
