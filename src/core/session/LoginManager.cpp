#include "LoginManager.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "BuildConfig.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "JsonText.h"
#include "LoginRefusals.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "PushService.h"
#include "SecurityUtil.h"
#include "SessionReplyWatch.h"
#include "SessionStore.h"
#include "UIAlertViewShow.h"
#include "Util.h"
#include "Value.h"
#include <QPointer>

namespace {
const QString kLogin = QStringLiteral("login");
const QString kFailLogin = QStringLiteral("failLogin");
// The messaging service's text for a second sign-in, compared as the sign-in
// flow has always compared it.
const QString kAlreadyLoggedIn = QStringLiteral("Already logged in");

ImChatService &chat() { return ImClient::shared().chatService(); }
}  // namespace

LoginManager *LoginManager::sharedManager() {
  if (!instance_) instance_ = new LoginManager();
  return instance_;
}

LoginManager::LoginManager() {
  isAllowed1_ = false;
  isAllowed2_ = false;
  isOver_ = SessionStore::profileFlag(SessionStore::memberId());
  canShowLoginViewControllerView_ = true;
  isShow_ = false;
  chat().attachListener(this);
  SessionReplyWatch::setListener([] {
    if (instance_) instance_->sessionEnded();
  });
}

ApiRequestHandle *LoginManager::HTTPRequest() {
  if (!httpRequest_) httpRequest_ = new ApiRequestHandle(this);
  return httpRequest_;
}

void LoginManager::userLogin() {
  isLogin_ = false;
  apiUnreachable_ = false;
  apiPending_ = apiAccepted_ = apiSessionOpened_ = messagingRefused_ = startFailureSaid_ = awaitingAutoSignIn_ = false;
  endSessionOnAnswer_ = abandonOnAnswer_ = false;
  messagingAwaitsSession_ = false;
  if (!SessionStore::hasUserInfoRecord()) return postFailLogin();
  const QVariantMap record = SessionStore::userInfoRecord();

  const QVariantMap credentials = SessionStore::savedCredentials();
  Preferences &prefs = Preferences::standard();
  // The phone goes with the saved password: a failed login attempt as
  // another member leaves its own phone in "tempPhone", and mixing the two
  // would never sign in. The key is cut from "tempPhone", so it is set first.
  const QVariant savedPhone = credentials.value(QStringLiteral("username"));
  if (Value::isString(savedPhone) && !savedPhone.toString().isEmpty())
    prefs.setObject(SessionStore::kTempPhone, savedPhone.toString());
  const QVariantMap keyInfo = Util::getKeyAndIv();
  // A stored phone too short for the key cut cannot sign in; nothing is sent.
  if (keyInfo.isEmpty()) return postFailLogin();

  const QString phone = Value::str(prefs.objectForKey(SessionStore::kTempPhone));
  // A log-off leaves no password; code an empty one rather than "(null)".
  const QVariant savedPassword = credentials.value(QStringLiteral("password"));
  const QString password = Value::isString(savedPassword) ? savedPassword.toString() : QString();
  const std::optional<QString> coded =
      SecurityUtil::encryptAESData(phone + password, keyInfo.value("key").toString(), keyInfo.value("iv").toString());
  if (!coded) return postFailLogin();

  prefs.setObject(SessionStore::kTempPhone, phone);
  prefs.setObject(SessionStore::kCct, keyInfo.value("cct"));
  prefs.setObject(SessionStore::kBt, keyInfo.value("bt"));
  prefs.setObject(SessionStore::kAt, keyInfo.value("at"));
  SessionStore::setSessionPassword(password);
  prefs.synchronize();

  QPointer<LoginManager> self(this);
  apiPending_ = true;
  HTTPRequest()->requestWithURL(
      QStringLiteral("Account/App_Login1"),
      {{"UserName", phone}, {"Password", *coded}, {"RememberMe", QStringLiteral("false")}}, ApiRequestHandle::POST,
      QString(), QString(), QString(), [self](const QVariant &reply, bool success) {
        if (self) self->handleApiReply(reply, success);
      });

  if (chat().autoLoginEnabled()) {
    // The launch's automatic messaging sign-in may not have answered yet.
    const ImChatService::State state = chat().state();
    awaitingAutoSignIn_ = state == ImChatService::State::Reconnecting || state == ImChatService::State::SigningIn;
    isLogin_ = true;
    postLogin();
    chat().loadLocalData();
    return;
  }
  signInToMessaging(Value::str(record.value(QStringLiteral("cruID"))));
}

void LoginManager::signInToMessaging(const QString &account) {
  // A messaging host that cannot be reached is tried again as a dropped link
  // is; the member is in meanwhile, with the chats the device keeps. The
  // launch's automatic sign-in has its outcome judged by onLoginCompleted.
  QPointer<LoginManager> self(this);
  chat().signInKeepingTrying(account, QString::fromUtf8(BuildConfig::kImPassword),
                             [self](const QVariantMap &info, const ImError &error) {
                               if (self && !self->awaitingAutoSignIn_) self->handleImSignIn(info, error);
                             });
}

void LoginManager::handleApiReply(const QVariant &reply, bool success) {
  apiPending_ = false;
  const bool opened = success && Value::intValue(reply.toMap().value(QStringLiteral("Result"))) == 1;
  apiSessionOpened_ = opened;
  if (endSessionOnAnswer_) {
    // Given up while this was on its way: the session it brings ends now.
    endSessionOnAnswer_ = false;
    apiSessionOpened_ = false;
    if (opened) sendApiSessionEnd();
  }
  if (abandonOnAnswer_) {
    abandonOnAnswer_ = false;
    return;
  }
  if (!success) {
    // A start without a network ends on the login screen, filled in, which
    // says why. A messaging side still trying to connect stops too, as its
    // failed sign-in would: the member signs in again from that screen.
    apiUnreachable_ = true;
    if (chat().isLoggedIn() && chat().state() != ImChatService::State::LoggedIn) chat().signOut(false);
    sayStartFailure(QString::fromUtf8(kHostUnreachableText));
    return postFailLogin();
  }
  const QVariantMap envelope = reply.toMap();
  const int result = Value::intValue(envelope.value(QStringLiteral("Result")));
  if (result != 1) {
    // The login screen's own words for the host's code (a password changed
    // on another copy: "用户不存在或密码错误！请重试").
    sayStartFailure(LoginRefusals::text(result));
    return signOutAndFail();
  }

  const QVariantMap serverKey = Util::returnKeyAndIv();
  if (serverKey.isEmpty()) return signOutAndFail();
  const std::optional<QString> text =
      SecurityUtil::decryptAESData(Value::str(envelope.value(QStringLiteral("Data"))),
                                   serverKey.value("key").toString(), serverKey.value("iv").toString());
  if (!text) return signOutAndFail();
  const QVariant parsed = JsonText::parseText(*text);
  // Nothing is stored from a record that cannot be read.
  if (!Value::isMap(parsed) || parsed.toMap().isEmpty()) return signOutAndFail();
  const QVariantMap received = parsed.toMap();

  SessionStore::storePrivacyFlags(received);
  const QVariantMap copy = SessionStore::replacingTopLevelNulls(received);
  isOver_ = Value::intValue(copy.value(QStringLiteral("isOver"))) == 1;
  // The flag belongs to the member whose record just arrived.
  QString memberId = Value::str(copy.value(QStringLiteral("cruID")));
  if (!copy.contains(QStringLiteral("cruID")) || memberId.isEmpty()) memberId = SessionStore::memberId();
  SessionStore::setProfileFlag(memberId, isOver_);
  SessionStore::setUserInfoRecord(copy);
  apiAccepted_ = true;
  // The session the messaging sign-in presented was the one this sign-in
  // replaced: it goes again with the new one.
  if (messagingAwaitsSession_) {
    messagingAwaitsSession_ = false;
    return signInToMessaging(memberId);
  }
  // The password still holds, but the session the messaging host was asked
  // with had ended: the member signs in again.
  if (messagingRefused_) sayStartFailure(QString::fromUtf8(kSessionEndedText));
}

void LoginManager::signOutAndFail() {
  chat().signOut(false);
  postFailLogin();
}

void LoginManager::onAccountRemoved() {
  if (apiPending_) return messagingRefusedAtStart();
  if (!isLogin_) return signOutAndFail();
  sessionEnded();
}

void LoginManager::onLoginCompleted(const QVariantMap &, const ImError &error) {
  // Only an answer that leaves the service signed in or out is the automatic
  // sign-in's (a word of an earlier sign-in may still be on its way).
  if (!awaitingAutoSignIn_) return;
  const ImChatService::State state = chat().state();
  if (!error.isError() && state == ImChatService::State::LoggedIn) awaitingAutoSignIn_ = false;
  if (!error.isError() || state != ImChatService::State::LoggedOut) return;
  awaitingAutoSignIn_ = false;
  if (error.code() == ImError::Unauthorized && isLogin_) {
    awaitingAutoSignIn_ = apiPending_;  // the sign-in that goes again is judged here too
    messagingRefused();
  }
}

void LoginManager::messagingRefused() {
  // Refused for the session this copy held when it started, which the API
  // sign-in on its way replaces (a replaced session takes no new messaging
  // sign-in): nothing is said, the messaging sign-in goes again with the new one.
  if (apiPending_) {
    messagingAwaitsSession_ = true;
    return;
  }
  messagingRefusedAtStart();
}

void LoginManager::messagingRefusedAtStart() {
  messagingRefused_ = true;
  signOutAndFail();
  // Said now when the API host took the password already; else when it answers.
  if (apiAccepted_) sayStartFailure(QString::fromUtf8(kSessionEndedText));
}

void LoginManager::sessionEnded() {
  // A silent sign-in on its way decides by itself; a member who is not in
  // has no session to lose; a run of answers is told once.
  if (apiPending_ || !isLogin_ || sessionEndTold_ || endingOwnSession_) return;
  sessionEndTold_ = true;
  chat().signOut(false);
  NotificationCenter::defaultCenter().postNotificationName(QString::fromUtf8(kSessionEndedNotice), this);
}

void LoginManager::sayStartFailure(const QString &text) {
  if (startFailureSaid_) return;
  startFailureSaid_ = true;
  UIAlertViewShow::showAlertWithMessage(text);
}

void LoginManager::handleImSignIn(const QVariantMap &, const ImError &error) {
  if (error.isError() && error.code() == ImError::Unauthorized && !apiUnreachable_) return messagingRefused();
  if (error.isError()) {
    chat().signOut(false);
    // After an unreachable API host the failure is told already.
    if (error.description() != kAlreadyLoggedIn && !apiUnreachable_) postFailLogin();
    return;
  }
  const QVariantMap record = SessionStore::userInfoRecord();
  applyMessagingPushOptions();
  isLogin_ = true;
  chat().setAutoLoginEnabled(true);
  postLogin();
  chat().loadLocalData();
  PushService::shared().setTagsAndAlias(std::nullopt, Value::str(record.value(QStringLiteral("cruID"))));
}

void LoginManager::applyMessagingPushOptions() {
  ImPushOptions options = chat().pushOptions();
  options.pushNickname = Value::str(SessionStore::userInfoRecord().value(QStringLiteral("sName")));
  options.alertStyle = 0;
  // A missing switch reads as alerts on, as the settings row shows it.
  const QVariant alert = Preferences::standard().objectForKey(QStringLiteral("tongzhi"));
  options.quietMode = Value::isMissing(alert) || Value::longLongValue(alert) != 0 ? 2 : 0;
  chat().updatePushOptionsAsync(options);
}

void LoginManager::postLogin() { NotificationCenter::defaultCenter().postNotificationName(kLogin, this); }

void LoginManager::postFailLogin() {
  if (apiPending_) endSessionOnAnswer_ = true;
  else if (apiSessionOpened_) sendApiSessionEnd();
  apiSessionOpened_ = false;
  NotificationCenter::defaultCenter().postNotificationName(kFailLogin, this);
}

void LoginManager::endApiSession() {
  sendApiSessionEnd();
  messagingAwaitsSession_ = false;
  apiSessionOpened_ = false;
  if (apiPending_) endSessionOnAnswer_ = abandonOnAnswer_ = true;
}

void LoginManager::sendApiSessionEnd() {
  // The token the copy holds goes with it, as with every request.
  ApiHttpClient::sharedClient()->POST(HostConfig::apiHost() + QStringLiteral("Account/App_Logout"), QVariantMap(),
                                      [](const QVariant &, const WebResponse &, const WebError &) {});
}
