#include "RobotChatViewController.h"

#include "ChatSendHelper.h"
#include "EMChatViewBaseCell.h"
#include "ChatMessageExt.h"

RobotChatViewController::RobotChatViewController(const QString &chatter, int conversationType)
    : ChatViewController(chatter, conversationType) {}

RobotChatViewController *RobotChatViewController::initWithChatter(const QString &chatter, int conversationType) {
  return new RobotChatViewController(chatter, conversationType);
}

QVariantMap RobotChatViewController::robotExtras() { return {{ChatMessageExt::kRobotMessage, true}}; }

ImMessagePtr RobotChatViewController::added(const ImMessagePtr &message) {
  if (message) addMessage(message);
  return message;
}

ImMessagePtr RobotChatViewController::sendTextMessage(const QString &text) {
  return added(ChatSendHelper::sendTextMessageWithString(text, chatter(), messageType(), false, robotExtras()));
}

ImMessagePtr RobotChatViewController::sendImageMessage(const QImage &image) {
  return added(ChatSendHelper::sendImageMessageWithImage(image, chatter(), messageType(), false, robotExtras()));
}

ImMessagePtr RobotChatViewController::sendAudioMessage(const ImVoiceContent &voice) {
  return added(ChatSendHelper::sendVoice(voice, chatter(), messageType(), false, robotExtras()));
}

ImMessagePtr RobotChatViewController::sendVideoMessage(const ImVideoContent &video) {
  return added(ChatSendHelper::sendVideo(video, chatter(), messageType(), false, robotExtras()));
}

ImMessagePtr RobotChatViewController::sendLocationLatitude(double latitude, double longitude, const QString &address) {
  return added(
      ChatSendHelper::sendLocationLatitude(latitude, longitude, address, chatter(), messageType(), false, robotExtras()));
}

ui::TableViewCell *RobotChatViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
  const QList<ChatRow> rows = dataSource();
  if (indexPath.row < 0 || indexPath.row >= rows.size()) return nullptr;
  const ChatRow &row = rows[indexPath.row];
  if (row.isTime()) {
    auto *cell = qobject_cast<EMChatTimeCell *>(table->dequeueReusableCellWithIdentifier(QStringLiteral("MessageCellTime")));
    if (!cell) {
      cell = new EMChatTimeCell(QStringLiteral("MessageCellTime"));
      cell->setBackgroundColor(Qt::transparent);
      cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
    }
    cell->textLabel()->setText(row.timeText);
    return cell;
  }
  // No burn-after-reading cell in a robot chat: every message is a robot cell.
  const QString identifier = EMChatViewBaseCell::cellIdentifierForMessageModel(row.model);
  auto *cell = qobject_cast<EMRotbotChatViewCell *>(table->dequeueReusableCellWithIdentifier(identifier));
  if (!cell) {
    cell = new EMRotbotChatViewCell(row.model, identifier);
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  }
  cell->setMessageModel(row.model);
  return cell;
}
