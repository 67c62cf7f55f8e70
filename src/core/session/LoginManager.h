#pragma once
// Process-wide login state and the silent sign-in. The outcome of `userLogin`
// is broadcast on the default notification centre as "login" or "failLogin",
// with this object as the notification's object.
#include <QObject>
#include <QString>
#include <QVariant>

class ApiRequestHandle;
class ImError;

class LoginManager : public QObject {
  Q_OBJECT
 public:
  // The one instance, created on the first call (main thread).
  static LoginManager *sharedManager();

  bool isLogin() const { return isLogin_; }
  void setIsLogin(bool v) { isLogin_ = v; }
  bool isOver() const { return isOver_; }
  void setIsOver(bool v) { isOver_ = v; }
  bool canShowLoginViewControllerView() const { return canShowLoginViewControllerView_; }
  void setCanShowLoginViewControllerView(bool v) { canShowLoginViewControllerView_ = v; }
  bool isAllowed() const { return isAllowed1_; }
  void setIsAllowed(bool v) { isAllowed1_ = v; }
  bool isAllowed_() const { return isAllowed2_; }
  void setIsAllowed_(bool v) { isAllowed2_ = v; }
  QVariantList cityNames() const { return cityNames_; }
  void setCityNames(const QVariantList &v) { cityNames_ = v; }
  bool isShow() const { return isShow_; }
  void setIsShow(bool v) { isShow_ = v; }

  // The request handle of the silent sign-in, created on first read.
  ApiRequestHandle *HTTPRequest();

  // Signs the saved member in to the API host and the messaging service
  // without showing a screen; the outcome arrives as a notification. A
  // messaging host that cannot be reached does not fail it: the service
  // keeps trying (ImChatService::signInKeepingTrying).
  void userLogin();

  // Messaging push options from the stored member: nickname "sName", summary
  // alerts, quiet mode when the stored "tongzhi" switch is on.
  static void applyMessagingPushOptions();

 private:
  // Tests start each case from the stored state as a new process would, by
  // dropping the instance (tests/support/LoginManagerTestSeam.h).
  friend struct LoginManagerTestSeam;
  static inline LoginManager *instance_ = nullptr;

  LoginManager();
  void handleApiReply(const QVariant &reply, bool success);
  void handleImSignIn(const QVariantMap &info, const ImError &error);
  // The API host refused or its reply cannot be read: the messaging side is
  // signed out again (push token kept) and the failure posted.
  void failApiSide();
  void postLogin();
  void postFailLogin();

  bool isLogin_ = false;
  bool isOver_ = false;
  bool canShowLoginViewControllerView_ = true;
  bool isAllowed1_ = false;
  bool isAllowed2_ = false;
  QVariantList cityNames_;
  bool isShow_ = false;
  ApiRequestHandle *httpRequest_ = nullptr;
};
