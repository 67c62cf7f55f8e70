#pragma once
// The chat screen with a robot account: every message it sends carries the
// robot marker, and every message shows in the robot cell (menus as links).
#include <QImage>

#include "ChatViewController.h"
#include "ImMessage.h"

class RobotChatViewController : public ChatViewController {
  Q_OBJECT
 public:
  static RobotChatViewController *initWithChatter(const QString &chatter, int conversationType);

  // {"em_robot_message": true}, a boolean.
  static QVariantMap robotExtras();

  // Sent to the peer with the screen's chat type, unencrypted, with the robot
  // marker and nothing else; the message joins the table.
  ImMessagePtr sendTextMessage(const QString &text);
  ImMessagePtr sendImageMessage(const QImage &image);
  ImMessagePtr sendAudioMessage(const ImVoiceContent &voice);
  ImMessagePtr sendVideoMessage(const ImVideoContent &video);
  ImMessagePtr sendLocationLatitude(double latitude, double longitude, const QString &address);

  // Time rows as the chat screen has them; messages in the robot cell.
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *tableView, const ui::IndexPath &indexPath) override;

 protected:
  RobotChatViewController(const QString &chatter, int conversationType);

 private:
  ImMessagePtr added(const ImMessagePtr &message);
};
