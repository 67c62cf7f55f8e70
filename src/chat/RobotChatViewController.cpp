/*
 * Adapts the chat screen to a robot conversation by overriding two points: the extras put on sent
 * messages and the cell built for a row. Time rows and message rows come from the base screen's
 * dataSource(), and both kinds reuse cells from the table.
 */
#include "RobotChatViewController.h"

#include "EMChatViewBaseCell.h"
#include "ChatMessageExt.h"

RobotChatViewController::RobotChatViewController(const QString &chatter, int conversationType)
    : ChatViewController(chatter, conversationType) {}

RobotChatViewController *RobotChatViewController::initWithChatter(const QString &chatter, int conversationType) {
  return new RobotChatViewController(chatter, conversationType);
}

QVariantMap RobotChatViewController::robotExtras() { return {{ChatMessageExt::kRobotMessage, true}}; }

QVariantMap RobotChatViewController::sendExtras() const { return robotExtras(); }

ui::TableViewCell *RobotChatViewController::cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &indexPath) {
  // The local list keeps the row reference below valid until the cell is filled.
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
  // The cast gives null both when there is no cell to reuse and when the reused one is of another
  // class; either way a new cell is made.
  auto *cell = qobject_cast<EMRotbotChatViewCell *>(table->dequeueReusableCellWithIdentifier(identifier));
  if (!cell) {
    cell = new EMRotbotChatViewCell(row.model, identifier);
    cell->setBackgroundColor(Qt::transparent);
    cell->setSelectionStyle(ui::TableViewCell::SelectionStyle::None);
  }
  // Runs for new and reused cells alike; a reused one would otherwise go on showing its earlier
  // message.
  cell->setMessageModel(row.model);
  return cell;
}
