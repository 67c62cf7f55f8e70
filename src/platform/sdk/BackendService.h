#pragma once
// The backend-as-a-service SDK, only set up at start-up: credentials, the
// local store switch, the default access list and the app-opened counter.
#include "BackendAcl.h"
#include <QString>
#include <QVariantMap>

class BackendService {
 public:
  static BackendService &shared();
  BackendService() = default;

  void enableLocalStore() { localStore_ = true; }
  bool isLocalStoreEnabled() const { return localStore_; }

  // Both must be non-empty; otherwise nothing changes and the answer is false.
  bool setAppCredentials(const QString &applicationId, const QString &clientKey);
  QString applicationId() const { return applicationId_; }
  bool hasClientKey() const { return !clientKey_.isEmpty(); }

  void setDefaultAcl(const BackendAcl &acl) { defaultAcl_ = acl; }
  BackendAcl defaultAcl() const { return defaultAcl_; }

  // Counts an app-opened event; launches from a notification are counted apart.
  void recordAppOpened(const QVariantMap &launchOptions);
  int appOpenedCount() const { return opened_; }
  int appOpenedFromPushCount() const { return openedFromPush_; }

  // Key of the launch options that holds the notification the app was launched from.
  static const char *kRemoteNotificationKey;

 private:
  bool localStore_ = false;
  QString applicationId_;
  QString clientKey_;  // never logged
  BackendAcl defaultAcl_;
  int opened_ = 0;
  int openedFromPush_ = 0;
};
