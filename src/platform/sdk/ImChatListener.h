#pragma once
// Events of the messaging service, delivered on the main queue. Every
// operation is optional. Listeners are not owned; one that is destroyed
// leaves the services it was attached to.
#include "ImError.h"
#include <QString>
#include <QVariantMap>
#include <vector>

class ImChatService;

class ImChatListener {
 public:
  virtual ~ImChatListener();

  virtual void onLoginCompleted(const QVariantMap &loginInfo, const ImError &error) {}
  virtual void onLogoffCompleted(const ImError &error) {}
  // The account signed in on another device; this device is signed out.
  virtual void onLoggedInElsewhere() {}
  // The host no longer accepts the account's sign-in; this device is signed out.
  virtual void onAccountRemoved() {}
  virtual void onReconnecting() {}
  virtual void onReconnected() {}
  virtual void onAccountRegistered(const QString &account, const QString &password, const ImError &error) {}

 private:
  friend class ImChatService;
  std::vector<ImChatService *> services_;
};
