/*
 * Answers whether an account is a robot from a hash keyed by lower-cased account, and reads menus
 * out of a message's custom fields. A lookup on an empty hash first copies the list the service
 * already holds; if that is empty too, a request goes out and its answer fills the hash later.
 * Both sources end in the variant-list overload, which replaces the hash as a whole. The menu
 * readers share one parser and leave the cache alone.
 */
#include "RobotManager.h"

#include <optional>

#include "ChatMessageExt.h"
#include "ImChatService.h"
#include "ImClient.h"

namespace {
// The menu of a robot menu message, or nothing.
std::optional<QVariantMap> robotManagerChoice(const ImMessage &message) {
  const QVariantMap ext = message.customFields();
  if (!ext.contains(ChatMessageExt::kRobotMessage) || !ext.contains(ChatMessageExt::kMsgType)) return std::nullopt;
  // A value that is not a map converts to an empty one, so a malformed entry ends at the next
  // check.
  const QVariantMap msgtype = ext.value(ChatMessageExt::kMsgType).toMap();
  if (!msgtype.contains(QStringLiteral("choice"))) return std::nullopt;
  return msgtype.value(QStringLiteral("choice")).toMap();
}
}  // namespace

QVariantMap RobotMenuExt::sentMarker() { return {{ChatMessageExt::kRobotMessage, true}}; }

RobotManager &RobotManager::sharedInstance() {
  static RobotManager manager;
  return manager;
}

bool RobotManager::isRobotWithUsername(const QString &username) {
  if (robotSource_.isEmpty()) {
    ImChatService &chat = chat_ ? *chat_ : ImClient::shared().chatService();
    const ImRobotList cached = chat.robotAccounts();
    // The service keeps only what it fetched; until then, ask it once so a
    // later call finds the robots.
    if (cached.isEmpty())
      askServiceForRobots(chat);
    else
      addRobotsToMemory(cached);
  }
  return robotSource_.contains(username.toLower());
}

void RobotManager::askServiceForRobots(ImChatService &chat) {
  if (asking_) return;
  // Set before the request, so an answer delivered inside the call itself can still clear it.
  asking_ = true;
  const quint64 generation = generation_;
  chat.fetchRobotsAsync([this, generation](const ImRobotList &robots, const ImError &error) {
    // A reset in between (new session, another service) makes this answer stale.
    if (generation != generation_) return;
    // Cleared on failure as well, so the next lookup on an empty cache may ask again.
    asking_ = false;
    if (!error.isError()) addRobotsToMemory(robots);
  });
}

void RobotManager::reset() {
  robotSource_.clear();
  asking_ = false;
  // With asking_ cleared a new request may start while the old one is still out; the new number
  // keeps the old answer from touching the flag or the cache.
  ++generation_;
}

QString RobotManager::getRobotNickWithUsername(const QString &username) const {
  const auto it = robotSource_.constFind(username.toLower());
  return it == robotSource_.constEnd() ? username : it->nickname;
}

void RobotManager::addRobotsToMemory(const QVariantList &robots) {
  if (robots.isEmpty()) return;
  robotSource_.clear();
  for (const QVariant &v : robots) {
    if (v.metaType() != QMetaType::fromType<ImRobot>()) continue;
    const ImRobot robot = v.value<ImRobot>();
    // Accounts that differ only in case share one key, and the later element wins.
    robotSource_.insert(robot.account.toLower(), robot);
  }
}

void RobotManager::addRobotsToMemory(const ImRobotList &robots) {
  QVariantList list;
  for (const ImRobot &r : robots) list << QVariant::fromValue(r);
  addRobotsToMemory(list);
}

bool RobotManager::isRobotMenuMessage(const ImMessage &message) const {
  return robotManagerChoice(message).has_value();
}

QString RobotManager::getRobotMenuMessageDigest(const ImMessage &message) const {
  const auto choice = robotManagerChoice(message);
  return choice ? choice->value(QStringLiteral("title")).toString() : QString();
}

QString RobotManager::getRobotMenuMessageContent(const ImMessage &message) const {
  const auto choice = robotManagerChoice(message);
  if (!choice) return QString();
  QString content = choice->value(QStringLiteral("title")).toString();
  // A title "Menu" with the list ["A", "B"] gives three lines: Menu, A, B.
  for (const QVariant &item : choice->value(QStringLiteral("list")).toList())
    content += QStringLiteral("\n%1").arg(item.toString());
  return content;
}
