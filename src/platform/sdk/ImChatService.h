#pragma once
// The chat side of the messaging SDK: accounts, sign-in and sign-out,
// automatic sign-in, reconnection, push display options and listeners.
// Lives on the main thread; calls from other threads are carried over to it,
// and every completion and listener event runs on the main queue.
#include "Clock.h"
#include "ImError.h"
#include "ImGroup.h"
#include "ImPushOptions.h"
#include <QMutex>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <vector>

class ImChatListener;
class ImTransport;
class QJsonObject;

class ImChatService : public QObject {
 public:
  using LoginCompletion = std::function<void(const QVariantMap &loginInfo, const ImError &error)>;
  using RegisterCompletion = std::function<void(const QString &account, const QString &password, const ImError &error)>;
  using ErrorCompletion = std::function<void(const ImError &error)>;
  using GroupsCompletion = std::function<void(const ImGroupList &groups, const ImError &error)>;
  enum class State { LoggedOut, SigningIn, LoggedIn, Reconnecting };

  // storageName keeps this service's saved sign-in apart from another one's.
  explicit ImChatService(const QString &storageName, QObject *parent = nullptr);
  ~ImChatService() override;

  void setAppKey(const QString &appKey);
  QString appKey() const;
  void setHostAddress(const QUrl &url);
  QUrl hostAddress() const;

  void registerAccount(const QString &account, const QString &password, RegisterCompletion completion = {});
  void signIn(const QString &account, const QString &password, LoginCompletion completion = {});
  // Signs out on this device at once; a sign-out cannot fail locally.
  ImError signOut(bool unbindPushToken);
  // Same, and completes once the host has acknowledged or cannot be reached.
  void signOutAsync(bool unbindPushToken, ErrorCompletion completion = {});

  bool isLoggedIn() const;  // also while reconnecting
  State state() const;
  // {"username": account, "loginTime": ms since 1970}; empty when signed out.
  QVariantMap currentLogin() const;

  bool autoLoginEnabled() const;
  void setAutoLoginEnabled(bool enabled);
  // Signs in with the saved account when automatic sign-in is on.
  void startAutoLogin();

  // Opens the signed-in account's local data; false when nobody is signed in.
  bool loadLocalData();
  bool isLocalDataLoaded() const;

  // The groups of the signed-in account, as the host lists them ("groups").
  // NotLoggedIn when nobody is signed in; BadReply for a reply that is no list.
  void fetchMyGroupsAsync(GroupsCompletion completion);

  ImPushOptions pushOptions() const;
  void updatePushOptionsAsync(const ImPushOptions &options, ErrorCompletion completion = {});

  void setPushToken(const QByteArray &token);
  // Tries the connection again now instead of waiting for the back-off.
  void reconnectNow();
  // A reconnection attempt waits for its back-off delay.
  bool isReconnectScheduled() const { return retryTimer_ != 0; }
  // Closes the connection without signing out (the process ends).
  void suspend();

  void attachListener(ImChatListener *listener);
  void detachListener(ImChatListener *listener);

  // Back-off of reconnection attempts, doubling from the first to the last.
  static constexpr double kFirstRetrySeconds = 1.0;
  static constexpr double kLastRetrySeconds = 32.0;

 private:
  bool onOwnThread() const;
  void setState(State s, const QString &account = QString());
  void sendLogin(const QString &account, const QString &password,
                 std::function<void(const QJsonObject &, const ImError &)> done);
  void handleEvent(const QJsonObject &event);
  void handleDropped();
  void scheduleReconnect();
  void attemptReconnect();
  void endSession();
  void saveCredentials();
  void forgetCredentials();
  void notify(std::function<void(ImChatListener *)> fn);
  QString key(const char *name) const;

  QString storage_;
  QString appKey_;
  ImTransport *transport_;
  mutable QMutex mutex_;  // guards what other threads read
  State state_ = State::LoggedOut;
  QString account_;
  QString password_;  // in memory for reconnection; saved only in the secure store
  qint64 loginTime_ = 0;
  quint64 session_ = 0;  // bumped when a sign-in starts or a session ends
  bool localDataLoaded_ = false;
  QByteArray pushToken_;
  double retryDelay_ = kFirstRetrySeconds;
  Clock::TimerId retryTimer_ = 0;
  std::vector<ImChatListener *> listeners_;
};
