/*
 * Holds the start-up settings and launch counters in one shared object, created on first use and
 * not deleted here.
 */
#include "BackendService.h"
#include "Log.h"

const char *BackendService::kRemoteNotificationKey = "remoteNotification";

BackendService &BackendService::shared() {
  static BackendService *instance = new BackendService();
  return *instance;
}

bool BackendService::setAppCredentials(const QString &applicationId, const QString &clientKey) {
  if (applicationId.trimmed().isEmpty() || clientKey.trimmed().isEmpty()) return false;
  applicationId_ = applicationId;
  clientKey_ = clientKey;
  return true;
}

void BackendService::recordAppOpened(const QVariantMap &launchOptions) {
  ++opened_;
  // A missing key, a value that is not a map and an empty map all give size 0, so such a launch
  // raises only opened_.
  const bool fromPush = launchOptions.value(QString::fromLatin1(kRemoteNotificationKey)).toMap().size() > 0;
  if (fromPush) ++openedFromPush_;
  Log::line(fromPush ? QStringLiteral("app opened from a notification") : QStringLiteral("app opened"));
}
