#pragma once
// The chat screen with a robot account: every message it sends carries the
// robot marker, and every message shows in the robot cell (menus as links).
#include "ChatViewController.h"
#include "ImMessage.h"

class RobotChatViewController : public ChatViewController {
  Q_OBJECT
 public:
  static RobotChatViewController *initWithChatter(const QString &chatter, int conversationType);

  // {"em_robot_message": true}, a boolean.
  static QVariantMap robotExtras();

  // Every send of the chat screen (menu choices included) carries the robot
  // marker and nothing else, burn mode or not.
  QVariantMap sendExtras() const override;

  // Time rows as the chat screen has them; messages in the robot cell.
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 protected:
  RobotChatViewController(const QString &chatter, int conversationType);
};
