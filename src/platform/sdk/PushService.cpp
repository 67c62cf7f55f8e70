/*
 * Holds the push state in memory and reports the outcome of tag and alias changes through a posted
 * callback. startWithLaunchOptions() has to come before setTagsAndAlias(), which otherwise answers
 * NotStarted.
 */
#include "PushService.h"
#include "Dispatch.h"
#include "Log.h"
#include "WholeText.h"

namespace {
// The push server's limits: 40 bytes an alias or tag, 1000 tags.
constexpr int kMaxBytes = 40;
constexpr int kMaxTags = 1000;

bool validName(const QString &s) {
  // The pattern also matches an empty text, which an alias needs in order to be cleared;
  // isValidTags() rejects empty tags itself.
  static const QRegularExpression allowed = wholeTextPattern(QStringLiteral("[\\p{L}\\p{N}_!@#$&%.:-]*"));
  // The limit counts UTF-8 bytes: 13 Chinese characters of 3 bytes fit with 39, 14 need 42 and do
  // not.
  return s.toUtf8().size() <= kMaxBytes && allowed.match(s).hasMatch();
}
}  // namespace

PushService &PushService::shared() {
  static PushService *instance = new PushService();
  return *instance;
}

PushService::PushService(QObject *parent) : QObject(parent) {}

void PushService::requestPushTypes(int types) { types_ = types & (Badge | Sound | Alert); }

void PushService::startWithLaunchOptions(const QVariantMap &options) {
  started_ = true;
  Log::line(QStringLiteral("push service started"));
}

void PushService::uploadDeviceToken(const QByteArray &token) { token_ = token; }

void PushService::reportNotification(const QVariantMap &payload) {
  ++reported_;
  lastNotification_ = payload;
}

bool PushService::isValidAlias(const QString &alias) { return validName(alias); }

bool PushService::isValidTags(const QSet<QString> &tags) {
  if (tags.size() > kMaxTags) return false;
  for (const QString &t : tags) {
    if (t.isEmpty() || !validName(t)) return false;
  }
  return true;
}

void PushService::setTagsAndAlias(const std::optional<QSet<QString>> &tags, const std::optional<QString> &alias,
                                  TagsAliasCallback callback) {
  int result = Ok;
  // The first failing check decides the code, so a bad alias hides bad tags.
  if (!started_) {
    result = NotStarted;
  } else if (alias && !isValidAlias(*alias)) {
    result = InvalidAlias;
  } else if (tags && !isValidTags(*tags)) {
    result = InvalidTags;
  }
  if (result == Ok) {
    if (tags) tags_ = *tags;
    if (alias) alias_ = *alias;
  }
  if (!callback) return;
  // Copied now, so the callback reports the state this call left behind even if another call
  // changes it before the task runs.
  const QSet<QString> t = tags_;
  const QString a = alias_;
  Dispatch::mainAsync(this, [callback, result, t, a]() { callback(result, t, a); });
}
