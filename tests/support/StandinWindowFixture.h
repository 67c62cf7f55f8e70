#pragma once
// Pages of the app in a real window against the suite's in-process stand-in,
// with a seed member signed in at the API host the way the app signs in.
// Header only: the executables that use it link the stand-in and the app.
//
//   void SetUp() override {
//     clock = SessionTestState::begin();
//     pointAtStandin();
//     openWindow(4, 2);            // four tabs, the third a navigation (nav)
//   }
//   void TearDown() override { closeWindow(); }
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

#include "AlertController.h"
#include "AlertView.h"
#include "ApiRequestHandle.h"
#include "HostConfig.h"
#include "LoginService.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinSuite.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Window.h"

class StandinWindowFixture : public StandinSuite {
 protected:
  // The API host at the suite's stand-in.
  void pointAtStandin() { HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort())); }

  // A shown window whose tab frame has `count` tabs; tab `selected` is the
  // navigation `nav`, shown.
  void openWindow(int count, int selected) {
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    nav = new ui::NavigationController(new ui::ViewController);
    QList<ui::ViewController *> controllers;
    for (int i = 0; i < count; ++i) controllers << (i == selected ? nav : new ui::ViewController);
    tabs->setViewControllers(controllers);
    tabs->setSelectedIndex(selected);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }

  // Closes what a case left open (alerts, HUDs, the window) and ends the session.
  void closeWindow() {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    ui::OverlayHud::dismiss();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SessionTestState::end();
  }

  // Signs the member in at the API host and keeps the session's record.
  void signIn(const QString &phone, const QString &password) {
    const auto params = LoginService::prepare(phone, password);
    ASSERT_TRUE(params.has_value());
    ApiRequestHandle handle;
    std::optional<LoginService::Reply> reply;
    LoginService::send(&handle, *params, [&](const LoginService::Reply &r) { reply = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.has_value(); }));
    ASSERT_EQ(reply->kind, LoginService::Reply::Kind::SignedIn);
    SessionStore::setUserInfoRecord(reply->record);
  }

  // Waits for `done`, moving the virtual clock on a tenth of a second a turn.
  bool until(const std::function<bool()> &done) {
    return TestSupport::waitUntil([&] {
      clock->advance(0.1);
      return done();
    });
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *nav = nullptr;
};
