// What the chat screen adds for groups (the management page, renaming,
// leaving) and the calls a member starts from a one-to-one chat, with the
// call texts that come back into it.
#include <QMetaType>
#include <QVariantMap>

#include "CallOpener.h"
#include "CallViewController.h"
#include "ChatViewController.h"
#include "ImCallService.h"
#include "ImClient.h"
#include "NavigationController.h"
#include "NotificationCenter.h"
#include "PageOpener.h"

// ---------------------------------------------------------------- groups

void ChatViewController::manageGroup() {
  pages::GroupManage args{.groupId = chatter_, .hidesBottomBarWhenPushed = true, .isQZQ = isQZQ_, .circleID = circleID_};
  QPointer<ChatViewController> self(this);
  args.needRefreshCircleDetail = [self](bool changed) {
    // Only a change goes on to the circle page that opened the chat.
    if (changed && self && self->needRefreshCircleDetail_) self->needRefreshCircleDetail_(true);
  };
  pages::push(this, args);
}

void ChatViewController::didChangeGroupName(const QString &name) { setTitle(name); }

void ChatViewController::onGroupInfoUpdated(const ImGroup &group, const ImError &error) {
  if (error.isError() || !isChatGroup() || group.groupId != chatter_) return;
  setTitle(group.title);
}

void ChatViewController::onGroupLeft(const ImGroup &group, int, const ImError &) {
  // Left, removed or dissolved: the chat and whatever was opened from it close.
  if (!isChatGroup() || group.groupId != chatter_) return;
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  nav->popToViewController(this, false);
  nav->popViewController(false);
}

void ChatViewController::exitGroup() {
  ui::NavigationController *nav = navigationController();
  if (!nav) return;
  nav->popToViewController(this, false);
  nav->popViewController(true);
}

// ---------------------------------------------------------------- calls

void ChatViewController::observeCallRequests() {
  NotificationCenter &center = NotificationCenter::defaultCenter();
  center.addObserver(this, QStringLiteral("callOutWithChatter"), [this](const Notification &n) { callOutWithChatter(n); });
  center.addObserver(this, QStringLiteral("callControllerClose"), [this](const Notification &n) { callControllerClose(n); });
}

void ChatViewController::observeGroupsAndCalls() {
  NotificationCenter &center = NotificationCenter::defaultCenter();
  center.addObserver(this, QStringLiteral("ExitGroup"), [this](const Notification &) { exitGroup(); });
  center.addObserver(this, QStringLiteral("insertCallMessage"), [this](const Notification &n) { insertCallMessage(n); });
  center.addObserver(this, QStringLiteral("callOutWithChatter"), [this](const Notification &n) { handleCallNotification(n); });
  center.addObserver(this, QStringLiteral("callControllerClose"), [this](const Notification &n) { handleCallNotification(n); });
}

void ChatViewController::moreViewAudioCallAction(DXChatBarMoreView *) { postCallRequest(ImCallType::Voice); }

void ChatViewController::moreViewVideoCallAction(DXChatBarMoreView *) { postCallRequest(ImCallType::Video); }

void ChatViewController::postCallRequest(int type) {
  keyBoardHidden();
  Notification request;
  request.name = QStringLiteral("callOutWithChatter");
  // The screen goes with the request, so that it alone places the call.
  request.object = this;
  request.objectValue = QVariantMap{{QStringLiteral("chatter"), chatter_}, {QStringLiteral("type"), type}};
  QPointer<ChatViewController> self(this);
  NotificationCenter::defaultCenter().post(request);
  // No call screen came up (a device refused, the call could not start): the
  // chat is still what the member sees.
  if (self && !qobject_cast<CallViewController *>(presentedViewController())) setIsInvisible(false);
}

void ChatViewController::callOutWithChatter(const Notification &n) {
  if (n.object != this || n.objectValue.typeId() != QMetaType::QVariantMap) return;
  if (CallOpener::placeCall(n.objectValue, this, canRecord()))
    ImClient::shared().callService().detachListener(this);  // the call screen listens instead
}

void ChatViewController::callControllerClose(const Notification &) {
  ImCallService &calls = ImClient::shared().callService();
  calls.detachListener(this);
  calls.attachListener(this);
}

void ChatViewController::handleCallNotification(const Notification &n) {
  // A call starts with a dictionary; the closed call screen sends none.
  setIsInvisible(n.objectValue.typeId() == QMetaType::QVariantMap);
}

void ChatViewController::insertCallMessage(const Notification &n) {
  const ImMessagePtr message = n.objectValue.value<ImMessagePtr>();
  // A missed call comes from the peer, to the member: its conversation, not its receiver, names the chat.
  if (!message || isChatGroup() || message->chatPeer() != chatter_) return;
  for (const ImMessagePtr &shown : messages_)
    if (shown->msgId() == message->msgId()) return;
  addMessage(message);
}
