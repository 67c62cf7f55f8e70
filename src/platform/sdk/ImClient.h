#pragma once
// The messaging SDK's entry: started once with the app key, it owns the chat
// service and hears the application's life-cycle events.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

class ImCallService;
class ImChatService;

class ImClient : public QObject {
 public:
  static ImClient &shared();
  // storageName keeps a second client's saved sign-in apart (tests, a second device).
  explicit ImClient(const QString &storageName = QStringLiteral("im"), QObject *parent = nullptr);

  // The key has the form "organisation#app"; anything else is refused and
  // the services stay unstarted.
  bool startWithKey(const QString &appKey, const QString &apnsCertName);
  bool isStarted() const { return !appKey_.isEmpty(); }
  QString appKey() const { return appKey_; }
  QString apnsCertName() const { return apnsCertName_; }

  ImChatService &chatService() { return *chat_; }
  ImCallService &callService() { return *call_; }
  // Address of the messaging host; the build setting unless changed.
  void setHostAddress(const QUrl &url);
  QUrl hostAddress() const;

  // Starts the automatic sign-in when it is on.
  void appDidFinishLaunching(const QVariantMap &launchOptions);
  void appDidEnterBackground();
  void appWillEnterForeground();
  void appWillTerminate();
  void appDidRegisterPushToken(const QByteArray &token);
  void appDidFailPushRegistration(const QString &errorDescription);

 private:
  QString appKey_;
  QString apnsCertName_;
  ImChatService *chat_;
  ImCallService *call_;
};
