// What arrives at the chat list besides rows: deleting a conversation, alerts
// for new messages, and the commands that clear a chat.
#include "ChatListViewController.h"
#include "AlertController.h"
#include "Application.h"
#include "ChatLocalNotificationInfo.h"
#include "ChatMessageExt.h"
#include "EMCDDeviceManager.h"
#include "Value.h"
#include "ImChatService.h"

void ChatListViewController::commitEditingStyle(ui::TableView *, ui::TableViewCell::EditingStyle style,
                                                const ui::IndexPath &indexPath) {
  if (style != ui::TableViewCell::EditingStyle::Delete) return;
  const ImConversationPtr conversation = dataSource_.value(indexPath.row);
  if (!conversation) return;
  // A message arriving while the sheet is up re-sorts the rows: the choice
  // acts on this conversation, wherever its row has gone.
  const QString peer = conversation->peer();
  auto *sheet = new ui::AlertController(QStringLiteral("删除消息"), QString(), ui::AlertController::Style::ActionSheet);
  QPointer<ChatListViewController> self(this);
  sheet->addAction(ui::AlertAction(QStringLiteral("删除消息列表"), ui::AlertAction::Style::Default, [self, peer] {
    if (self) self->deleteConversationWithChatter(peer, false);
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("删除消息列表和聊天记录"), ui::AlertAction::Style::Default, [self, peer] {
    if (self) self->deleteConversationWithChatter(peer, true);
  }));
  sheet->addAction(ui::AlertAction(QStringLiteral("取消"), ui::AlertAction::Style::Cancel));
  presentViewController(sheet, true);
}

void ChatListViewController::deleteConversationWithChatter(const QString &peer, bool deleteMessages) {
  int row = -1;
  for (int i = 0; i < dataSource_.size(); ++i) {
    if (dataSource_[i] && dataSource_[i]->peer() == peer) {
      row = i;
      break;
    }
  }
  // Gone meanwhile (a clear command, a refresh without it): nothing left to delete.
  if (row < 0) return;
  chatService().removeConversation(peer, deleteMessages, true);
  dataSource_.removeAt(row);
  if (tableView_) tableView_->deleteRowsAtIndexPaths({ui::IndexPath::indexPathForRow(row, 0)}, ui::TableView::RowAnimation::Fade);
}

// ---------------------------------------------------------------- alerts

void ChatListViewController::onMessageReceived(const ImMessagePtr &message) {
  setNeedsRefresh();
  if (!message) return;
  if (message->chatType() != ImChatType::Chat && !needShowNotification(message->chatPeer())) return;
  if (ui::Application::shared().applicationState() == ui::Application::State::Background)
    showNotificationWithMessage(message);
  else
    playSoundAndVibration();
}

bool ChatListViewController::needShowNotification(const QString &groupId) const {
  return !chatService().mutedGroupIds().contains(groupId);
}

void ChatListViewController::playSoundAndVibration() {
  const double now = Clock::instance().now();
  if (lastPlaySoundDate_ && now - *lastPlaySoundDate_ < kMinSoundInterval) return;
  lastPlaySoundDate_ = now;
  EMCDDeviceManager::sharedInstance().playNewMessageSound();
  EMCDDeviceManager::sharedInstance().playVibration();
}

void ChatListViewController::showNotificationWithMessage(const ImMessagePtr &message) {
  if (!message) return;
  const double now = Clock::instance().now();
  ui::LocalNotification notification;
  notification.fireDate = QDateTime::fromMSecsSinceEpoch(qint64(now * 1000));
  notification.timeZone = QTimeZone::systemTimeZone();
  // Never the sender or the text: the lock screen is not private.
  notification.alertBody = QStringLiteral("您有一条新消息");
  notification.alertAction = QStringLiteral("打开应用");
  if (!lastPlaySoundDate_ || now - *lastPlaySoundDate_ >= kMinSoundInterval) {
    notification.soundName = ui::LocalNotification::kDefaultSoundName;
    lastPlaySoundDate_ = now;
  }
  notification.userInfo = ChatLocalNotificationInfo::of(*message);
  ui::Application &app = ui::Application::shared();
  app.scheduleLocalNotification(notification);
  app.setApplicationIconBadgeNumber(app.applicationIconBadgeNumber() + 1);
}

// ---------------------------------------------------------------- commands

bool ChatListViewController::isTrustedDeleteCommand(const ImMessage &message) const {
  const QString me = Value::str(chatService().currentLogin().value(QStringLiteral("username")));
  return ChatCommandMessage::isTrustedDeleteAllMessages(message, me);
}

void ChatListViewController::handleCommand(const ImMessagePtr &message) {
  if (!message || !isTrustedDeleteCommand(*message)) return;
  const QString target = message->sender();
  // The open chat with that peer clears itself.
  if (!chatter_.isEmpty() && chatter_ == target) return;
  deleteAllmessagesWithChatter(target);
}

void ChatListViewController::onCommandMessageReceived(const ImMessagePtr &message) { handleCommand(message); }

void ChatListViewController::deleteAllmessagesWithChatter(const QString &chatter) {
  if (chatter.isEmpty()) return;
  chatService().removeConversation(chatter, true, true);
  if (tableView_) tableView_->reloadData();
}

void ChatListViewController::onOfflineCommandMessagesReceived(const ImMessageList &messages) {
  if (messages.isEmpty()) return;
  // A new batch replaces the walk under way.
  if (walkTimer_) Clock::instance().cancel(walkTimer_);
  walkTimer_ = 0;
  index_ = 0;
  cmdArray_ = messages;
  showWithIndex();
}

void ChatListViewController::showWithIndex() {
  walkTimer_ = 0;
  if (index_ < cmdArray_.size()) {
    handleCommand(cmdArray_.at(index_));
    QPointer<ChatListViewController> self(this);
    walkTimer_ = Clock::instance().schedule(kOfflineCommandPause, [self] {
      if (self) self->showWithIndex();
    });
  }
  ++index_;
}
