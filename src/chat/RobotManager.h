#pragma once
// The messaging service's robot accounts, cached by lower-cased account, and
// the rules for reading the menus robots send (RobotMenuExt). Main thread.
#include <QHash>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include "ImMessage.h"

class ImChatService;

Q_DECLARE_METATYPE(ImRobot)

// The extras of a robot menu message: {"em_robot_message": any,
// "msgtype": {"choice": {"title": text, "list": [texts]}}}. Messages the app
// sends to a robot carry {"em_robot_message": true}.
namespace RobotMenuExt {
QVariantMap sentMarker();
}  // namespace RobotMenuExt

class RobotManager {
 public:
  static RobotManager &sharedInstance();

  // Fills an empty cache from the service's robot list first; while that list
  // is empty too, asks the service for it (one request at a time).
  bool isRobotWithUsername(const QString &username);
  // The robot's nickname, else the account unchanged; never fills the cache.
  QString getRobotNickWithUsername(const QString &username) const;
  // A missing or empty list changes nothing; otherwise the cache is replaced
  // by the robots of the list (other elements are skipped).
  void addRobotsToMemory(const QVariantList &robots);
  void addRobotsToMemory(const ImRobotList &robots);

  bool isRobotMenuMessage(const ImMessage &message) const;
  // The menu's title, or "".
  QString getRobotMenuMessageDigest(const ImMessage &message) const;
  // The title and each choice on a line of its own, or "".
  QString getRobotMenuMessageContent(const ImMessage &message) const;

  const QHash<QString, ImRobot> &robotSource() const { return robotSource_; }

  // Where an empty cache is filled from: the app's client unless set.
  void setChatService(ImChatService *chat) { chat_ = chat; }
  // Empties the cache (a new session, tests); an answer still on its way is dropped.
  void reset();

 private:
  RobotManager() = default;
  void askServiceForRobots(ImChatService &chat);
  QHash<QString, ImRobot> robotSource_;
  ImChatService *chat_ = nullptr;
  bool asking_ = false;
  quint64 generation_ = 0;
};
