// Burn-after-reading and clearing a chat on both sides. In burn mode every
// message goes out marked; the receiver opens it, watches it count down and
// lose it, and its read receipt removes it on the sender's side too. Clearing
// empties the chat here and sends the peer's app the command to do the same.
#include <QColor>

#include "ChatInputTextView.h"
#include "ChatMessageExt.h"
#include "ChatViewController.h"
#include "MessageReadManager.h"
#include "Dispatch.h"
#include "EMAlertView.h"
#include "EMChatBaseBubbleView.h"
#include "ImChatService.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "UIAlertControllerShow.h"
#include "Value.h"

namespace {
const QColor kChatBurnBarGreen(12, 176, 50);
const QColor kChatBurnBarRed(205, 48, 48);
const QString kChatBurnNoMessagesHint = QStringLiteral("没有消息了");

}  // namespace

void ChatViewController::observeBurnAndClear() {
  NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("RemoveAllMessages"),
                                                  [this](const Notification &n) { removeAllMessages(n); });
}

QString ChatViewController::ownMemberId() const {
  return Value::str(Preferences::standard().dictionaryForKey(QStringLiteral("userInfo")).value(QStringLiteral("cruID")));
}

// ---------------------------------------------------------------- the mode

void ChatViewController::moreViewYHJFAction(DXChatBarMoreView *) {
  keyBoardHidden();
  isYHJF_ = !isYHJF_;
  if (!isYHJF_) {
    // Only the suffix goes: a title changed meanwhile keeps its own text.
    if (title().endsWith(kBurnTitleSuffix)) setTitle(title().chopped(kBurnTitleSuffix.size()));
    setNavigationBarColor(kChatBurnBarGreen);
    showHint(QStringLiteral("关闭阅后即焚模式"));
  } else {
    setTitle(title() + kBurnTitleSuffix);
    setNavigationBarColor(kChatBurnBarRed);
    showHint(QStringLiteral("进入阅后即焚模式"));
  }
  rebuildChatToolBar();
}

void ChatViewController::leaveYHJFMode(const QString &justSent) {
  isYHJF_ = false;
  setNavigationBarColor(kChatBurnBarGreen);
  if (title().endsWith(kBurnTitleSuffix)) setTitle(title().chopped(kBurnTitleSuffix.size()));
  rebuildChatToolBar(justSent);
}

void ChatViewController::rebuildChatToolBar(const QString &justSent) {
  if (!isViewLoaded()) return;
  QString typed;
  if (DXMessageToolBar *old = chatToolBar_) {
    typed = old->inputTextView()->text();
    // The old bar empties itself only after the send it is part of.
    if (!justSent.isEmpty() && typed == justSent) typed.clear();
    old->setDelegate(nullptr);
    if (auto *more = qobject_cast<DXChatBarMoreView *>(old->moreView())) more->setDelegate(nullptr);
    // The switch may come from a button inside the old bar: delete it later.
    old->hide();
    old->deleteLater();
    chatToolBar_ = nullptr;
  }
  DXMessageToolBar *bar = chatToolBar();
  if (auto *more = qobject_cast<DXChatBarMoreView *>(bar->moreView())) more->setDelegate(this);
  // What the member was typing stays in the new bar, its send button with it.
  bar->inputTextView()->setText(typed);
  bar->textViewDidChange(bar->inputTextView());
  viewDidLayoutSubviews();
}

void ChatViewController::getYHJFNumber() {
  YHJFTimes_ = 0;
  uncountedBurnIds_.clear();
  openedBurnIds_.clear();
  const QString me = ownMemberId();
  if (!conversation_ || me.isEmpty()) return;
  // Counted in the store: the opening does not read the whole history.
  conversation_->deleteBurnMessages(me, true);  // opened while this chat was closed
  YHJFTimes_ = conversation_->burnMessageCount(me, false);
}

// ---------------------------------------------------------------- receiver

void ChatViewController::chatYHJFCellPressed(const ImMessagePtr &message) {
  if (!ChatMessageExt::isBurnAfterReading(message) || message->isOutgoing() || !conversation_ || !messageQueue_) return;
  if (!conversation_->markRead(message, true)) return;
  reloadTableViewDataWithMessage(message, true);
  tableView()->reloadData();
  ImChatService *chat = &chatService();
  QPointer<ImChatService> service(chat);
  messageQueue_->async([this, service, message]() {
    // The service's connection lives on the main thread. Opened once: a
    // second press sends no second receipt.
    Dispatch::mainAsync(this, [service, message]() {
      if (service && !message->readReceiptSent()) service->sendReadReceipt(message);
    });
  });
}

void ChatViewController::shouldDeleteCellModel(const MessageModelPtr &model) {
  if (!model || !model->message) return;
  if (!ChatMessageExt::isBurnAfterReading(model->message)) {
    model->message->setReadReceiptSent(true);
    return;
  }
  // Its picture, open in the browser, goes with it.
  if (model->type == qint64(ImBodyType::Image))
    MessageReadManager::defaultManager().closeBrowserShowing(browserItemsForPicture(model, nullptr));
  // The time row above goes only when no message is left under it.
  removeMessageAndRows(model->messageId());
}

// ---------------------------------------------------------------- sender

void ChatViewController::removeOpenedOwnBurnMessage(const QString &messageId) {
  uncountOpenedBurn(messageId);
  removeMessageAndRows(messageId);
}

void ChatViewController::noteUncountedBurn(const ImMessagePtr &sent) {
  if (ChatMessageExt::isBurnAfterReading(sent)) uncountedBurnIds_.insert(sent->msgId());
}

void ChatViewController::uncountOpenedBurn(const QString &messageId) {
  if (openedBurnIds_.contains(messageId)) return;
  openedBurnIds_.insert(messageId);
  if (uncountedBurnIds_.remove(messageId)) return;
  if (YHJFTimes_ > 0) --YHJFTimes_;
}

void ChatViewController::dropOpenedOwnBurn(const ImMessageList &page) {
  for (const ImMessagePtr &m : page) {
    if (!m || !m->isOutgoing() || !m->readReceiptSent() || !ChatMessageExt::isBurnAfterReading(m)) continue;
    removeOpenedOwnBurnMessage(m->msgId());
  }
}

// ---------------------------------------------------------------- clearing

void ChatViewController::moreViewCleanAction(DXChatBarMoreView *) {
  keyBoardHidden();
  QPointer<ChatViewController> self(this);
  UIAlertControllerShow::showWithMessage(
      QStringLiteral("是否确定清除对方与自己的聊天记录？(对方设备信息记录也会删除,请谨慎操作)"), this,
      [self]() {
        if (self) self->clearBothSides();
      },
      nullptr);
}

void ChatViewController::clearBothSides() {
  if (!conversation_) return;
  chatService().sendMessageAsync(ChatCommandMessage::deleteAllMessages(conversation_->peer(), ownMemberId()));
  // After the send: the command stored with it goes too.
  clearChatLocally();
}

void ChatViewController::clearChatLocally() {
  if (conversation_) conversation_->deleteAllMessages();
  // Opened burn messages count down only where they are loaded.
  for (const ImMessagePtr &m : std::as_const(messages_))
    if (ChatMessageExt::isBurnAfterReading(m)) BurnCountdown::forget(m->msgId());
  messages_.clear();
  {
    QMutexLocker lock(&tagMutex_);
    chatTagDate_ = QDateTime();
  }
  dataSource_.clear();
  rowHeights_.clear();
  // No own burn message is left for the peer to open.
  YHJFTimes_ = 0;
  uncountedBurnIds_.clear();
  tableView()->reloadData();
}

void ChatViewController::didReceiveCmdMessage(const ImMessagePtr &message) {
  if (!message || conversationType_ != Chat || !conversation_) return;
  const QString me = Value::str(chatService().currentLogin().value(QStringLiteral("username")));
  if (!ChatCommandMessage::isTrustedDeleteAllMessages(*message, me)) return;
  // Only the peer of this chat clears it.
  if (message->sender() != conversation_->peer()) return;
  clearChatLocally();
}

void ChatViewController::onCommandMessageReceived(const ImMessagePtr &message) { didReceiveCmdMessage(message); }

void ChatViewController::onOfflineCommandMessagesReceived(const ImMessageList &messages) {
  // The conversation list leaves the open chat's commands to it.
  for (const ImMessagePtr &m : messages) didReceiveCmdMessage(m);
}

void ChatViewController::removeAllMessages(const Notification &notification) {
  if (dataSource_.isEmpty()) {
    showHint(kChatBurnNoMessagesHint);
    return;
  }
  if (!isChatGroup() || Value::str(notification.objectValue) != chatter_) return;
  clearChatLocally();
  showHint(kChatBurnNoMessagesHint);
}

void ChatViewController::removeAllMessages() {
  if (dataSource_.isEmpty()) {
    showHint(kChatBurnNoMessagesHint);
    return;
  }
  QPointer<ChatViewController> self(this);
  EMAlertView::showAlertWithTitle(
      QStringLiteral("提示"), QStringLiteral("确定删除吗"),
      [self](int buttonIndex, ui::AlertView *) {
        if (self && buttonIndex == 1) self->clearChatLocally();
      },
      QStringLiteral("取消"), {QStringLiteral("确定")});
}
