#pragma once
// The push SDK: push types, start, device token, received notifications and
// the tags and alias that the push server addresses this device by.
#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class PushService : public QObject {
 public:
  enum Type { Badge = 1, Sound = 2, Alert = 4 };
  // Result codes of setTagsAndAlias.
  enum Result { Ok = 0, NotStarted = 6001, InvalidAlias = 6002, InvalidTags = 6003 };
  using TagsAliasCallback = std::function<void(int result, const QSet<QString> &tags, const QString &alias)>;

  static PushService &shared();
  explicit PushService(QObject *parent = nullptr);

  void requestPushTypes(int types);
  void startWithLaunchOptions(const QVariantMap &options);
  void uploadDeviceToken(const QByteArray &token);
  // Counts a notification the app received; opens nothing.
  void reportNotification(const QVariantMap &payload);

  // std::nullopt leaves that part as it is; an empty set or text clears it.
  // The callback runs on the main queue with the result and the state after
  // the call; on an error nothing changes.
  void setTagsAndAlias(const std::optional<QSet<QString>> &tags, const std::optional<QString> &alias,
                       TagsAliasCallback callback = {});

  int pushTypes() const { return types_; }
  bool isStarted() const { return started_; }
  QByteArray deviceToken() const { return token_; }
  QSet<QString> tags() const { return tags_; }
  QString alias() const { return alias_; }
  int reportedNotificationCount() const { return reported_; }
  QVariantMap lastNotification() const { return lastNotification_; }

  static bool isValidAlias(const QString &alias);
  static bool isValidTags(const QSet<QString> &tags);

 private:
  int types_ = 0;
  bool started_ = false;
  QByteArray token_;
  QSet<QString> tags_;
  QString alias_;
  int reported_ = 0;
  QVariantMap lastNotification_;
};
