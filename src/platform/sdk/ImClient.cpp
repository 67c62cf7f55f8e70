#include "ImClient.h"
#include "BuildConfig.h"
#include "ImCallService.h"
#include "ImChatService.h"
#include "Log.h"

ImClient &ImClient::shared() {
  static ImClient *instance = new ImClient();
  return *instance;
}

ImClient::ImClient(const QString &storageName, QObject *parent)
    : QObject(parent), chat_(new ImChatService(storageName, this)), call_(new ImCallService(*chat_, this)) {
  chat_->setHostAddress(QUrl(QString::fromUtf8(BuildConfig::kImHost)));
}

bool ImClient::startWithKey(const QString &appKey, const QString &apnsCertName) {
  const int hash = appKey.indexOf(QLatin1Char('#'));
  if (hash <= 0 || hash == appKey.size() - 1 || appKey.count(QLatin1Char('#')) != 1) {
    Log::line(QStringLiteral("messaging: malformed app key refused"));
    return false;
  }
  appKey_ = appKey;
  apnsCertName_ = apnsCertName;
  chat_->setAppKey(appKey);
  return true;
}

void ImClient::setHostAddress(const QUrl &url) { chat_->setHostAddress(url); }
QUrl ImClient::hostAddress() const { return chat_->hostAddress(); }

void ImClient::appDidFinishLaunching(const QVariantMap &launchOptions) {
  if (isStarted()) chat_->startAutoLogin();
}

void ImClient::appDidEnterBackground() {}

void ImClient::appWillEnterForeground() { chat_->reconnectNow(); }

void ImClient::appWillTerminate() { chat_->suspend(); }

void ImClient::appDidRegisterPushToken(const QByteArray &token) { chat_->setPushToken(token); }

void ImClient::appDidFailPushRegistration(const QString &errorDescription) {
  Log::line(QStringLiteral("messaging: push registration failed: ") + errorDescription);
}
