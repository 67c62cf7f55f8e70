#pragma once
// A clean session for tests that sign in: the virtual clock at a start time,
// nothing left in the screen settings, preferences or saved passwords, and a
// fresh login manager; at the end the shared client, the hosts and the clock
// go back to what the app starts with. Header only: the test executables
// that use it link the session and messaging layers themselves.
//
//   void SetUp() override { clock = SessionTestState::begin(); ... }
//   void TearDown() override { ...; SessionTestState::end(); host.stop(); }
#include <QString>
#include <QUrl>
#include <memory>

#include "BuildConfig.h"
#include "Clock.h"
#include "HostConfig.h"
#include "ImClient.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "Preferences.h"
#include "Screen.h"
#include "SecureStore.h"
#include "SharedClientReset.h"

namespace SessionTestState {

// Installs a virtual clock at clockStart and clears what an earlier case
// saved about the member; returns the clock for the test to advance.
inline std::shared_ptr<VirtualClock> begin(double clockStart = 1700000000.0) {
  auto clock = std::make_shared<VirtualClock>(clockStart);
  Clock::install(clock);
  ui::Screen::reset();
  Preferences::standard().clear();
  // The saved passwords live outside the preferences store.
  for (const char *secret : {"pw", "lastCount.password"}) SecureStore::removeSecret(secret);
  LoginManagerTestSeam::reset();
  return clock;
}

// Points the messaging client at a local WebSocket port; end() puts the
// built-in address back.
inline void useMessagingPort(quint16 port) {
  ImClient::shared().setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
}

// Cancels what the shared client still has in flight and puts the hosts,
// the login manager and the real clock back.
inline void end() {
  TestSupport::resetSharedClient();
  HostConfig::reset();
  ImClient::shared().setHostAddress(QUrl(QString::fromUtf8(BuildConfig::kImHost)));
  LoginManagerTestSeam::reset();
  Clock::install(nullptr);
}

}  // namespace SessionTestState
