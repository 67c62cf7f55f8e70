#pragma once
// Process-wide login state and the silent sign-in. The outcome of `userLogin`
// is broadcast on the default notification centre as "login" or "failLogin",
// with this object as the notification's object. The end of a signed-in
// member's session (a request answered -44, the messaging host refusing the
// session) is broadcast as "sessionEnded", once for a run of them.
#include "ImChatListener.h"
#include <QObject>
#include <QString>
#include <QVariant>

class ApiRequestHandle;
class ImError;

class LoginManager : public QObject, public ImChatListener {
  Q_OBJECT
 public:
  // What a login that found the API host unreachable says (the login screen's
  // failed request and a start without a network alike).
  static constexpr const char *kHostUnreachableText = "与服务器断开连接";
  // What the member is told when his session has ended.
  static constexpr const char *kSessionEndedText = "登录已失效，请重新登录";
  static constexpr const char *kSessionEndedNotice = "sessionEnded";

  // The one instance, created on the first call (main thread).
  static LoginManager *sharedManager();

  bool isLogin() const { return isLogin_; }
  void setIsLogin(bool v) {
    isLogin_ = v;
    if (v) sessionEndTold_ = endingOwnSession_ = false;
  }
  // This copy is ending its own session (its password change is on its way):
  // the page that asked says what follows, so an end of the session heard
  // meanwhile (its messaging link closed, a request answered -44) is not told.
  void setEndingOwnSession(bool v) { endingOwnSession_ = v; }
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

  // This copy's session ends at the API host, whatever the messaging link
  // does: the member signed out, or a login screen gave up a sign-in the API
  // host took. The session the copy holds ends now; while the silent
  // sign-in's request is on its way, the session its answer brings ends too,
  // and that sign-in goes no further.
  void endApiSession();

  // Messaging push options from the stored member: nickname "sName", summary
  // alerts, quiet mode when the stored "tongzhi" switch is on.
  static void applyMessagingPushOptions();

  // The messaging host refused the saved sign-in at a later attempt (a start
  // that found it unreachable let the member in, or a dropped link): during
  // the silent sign-in said as a refused first sign-in is, by "failLogin";
  // once the member is in, it is the end of his session.
  void onAccountRemoved() override;
  // Only the automatic messaging sign-in of the launch is looked at: its
  // refusal of the session is said as the silent sign-in's own would be.
  void onLoginCompleted(const QVariantMap &loginInfo, const ImError &error) override;

 private:
  // Tests start each case from the stored state as a new process would, by
  // dropping the instance (tests/support/LoginManagerTestSeam.h).
  friend struct LoginManagerTestSeam;
  static inline LoginManager *instance_ = nullptr;

  LoginManager();
  void handleApiReply(const QVariant &reply, bool success);
  void handleImSignIn(const QVariantMap &info, const ImError &error);
  // The API host refused or its reply cannot be read, or the messaging host
  // refused the sign-in: the messaging side is signed out (push token kept)
  // and the failure posted.
  void signOutAndFail();
  void postLogin();
  // The silent sign-in failed: said by "failLogin", and a session the API
  // host handed it ends (once its answer is in, when still on its way).
  void postFailLogin();
  static void sendApiSessionEnd();
  // The silent sign-in's messaging side, with the session the copy holds now.
  void signInToMessaging(const QString &account);
  // The messaging host refused the session of the silent sign-in: said, or,
  // while the API sign-in that replaces that session is on its way, asked
  // again once it has answered.
  void messagingRefused();
  void messagingRefusedAtStart();
  // A signed-in member's session ended: told once, unless a silent sign-in
  // on its way will decide.
  void sessionEnded();
  // The alert of a failed silent sign-in, shown once a start.
  void sayStartFailure(const QString &text);

  bool isLogin_ = false;
  bool isOver_ = false;
  bool canShowLoginViewControllerView_ = true;
  bool isAllowed1_ = false;
  bool isAllowed2_ = false;
  QVariantList cityNames_;
  bool isShow_ = false;
  bool apiUnreachable_ = false;  // the running silent sign-in's API request failed in transport
  bool apiPending_ = false;      // the silent sign-in's API request is on its way
  bool apiAccepted_ = false;     // ... and was answered with the member's record
  bool apiSessionOpened_ = false;  // ... or at least with a session
  bool endSessionOnAnswer_ = false;  // the session the answer brings ends at once
  bool abandonOnAnswer_ = false;     // ... and the sign-in goes no further (the member signed out)
  bool messagingRefused_ = false;  // the messaging host refused the session of the silent sign-in
  bool messagingAwaitsSession_ = false;  // ... while the API sign-in was on its way: asked again after it
  bool startFailureSaid_ = false;
  bool awaitingAutoSignIn_ = false;  // the launch's automatic messaging sign-in has not answered
  bool sessionEndTold_ = false;      // since the member last came in
  bool endingOwnSession_ = false;
  ApiRequestHandle *httpRequest_ = nullptr;
};
