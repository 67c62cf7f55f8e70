#pragma once
// The app against the in-process stand-in hosts on a temporary data folder,
// counting the "login" and "failLogin" notifications.
#include <QObject>
#include <QTemporaryDir>
#include <memory>

#include "AppFixture.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "NotificationCenter.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "Standin.h"

class StandinAppFixture : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    standin = std::make_unique<Standin>(state.path());
    ASSERT_TRUE(standin->start());
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    SessionTestState::useMessagingPort(standin->wsPort());
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("login"),
                                                    [this](const Notification &) { ++logins; });
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("failLogin"),
                                                    [this](const Notification &) { ++failures; });
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    ImChatService &chat = ImClient::shared().chatService();
    chat.setAutoLoginEnabled(false);
    chat.signOut(false);
    AppFixture::TearDown();
    standin->stop();
  }

  // What the login screen keeps after a successful login of a seed member,
  // with the session token of that last login (the messaging host asks for it).
  void saveLogin(const QString &cruId, const QString &name, const QString &phone, const QString &password) {
    Preferences::standard().setObject(QStringLiteral("token"), imseed::mintToken(*standin, cruId));
    SessionStore::setUserInfoRecord({{"cruID", cruId}, {"sName", name}, {"yl2", ""}});
    SessionStore::setSavedCredentials(phone, password);
    Preferences::standard().setObject(SessionStore::kTempPhone, phone);
  }

  QTemporaryDir state;
  std::unique_ptr<Standin> standin;
  QObject observer;
  int logins = 0, failures = 0;
};
