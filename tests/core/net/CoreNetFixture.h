#pragma once
// Shared state for the request-layer tests: a test host standing in for the
// API and image hosts, a virtual clock, empty session state, a clean shared
// client, and a window whose shown controller can be changed.
#include "ApiHttpClient.h"
#include "Clock.h"
#include "HostConfig.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "SecureStore.h"
#include "SharedClientReset.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "ViewController.h"
#include "Window.h"
#include <gtest/gtest.h>
#include <memory>

class CoreNetTest : public testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1700000000.0);
    Clock::install(clock);
    HostConfig::setApiHost(host.baseUrl());
    HostConfig::setImageHost(host.url("img/"));
    Preferences::standard().clear();
    SecureStore::removeSecret("pw");
    resetClient();
    window = std::make_unique<ui::Window>();
    first = new ui::ViewController();
    nav = new ui::NavigationController(first);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }

  void TearDown() override {
    resetClient();
    ui::StatusHud::hideStatus();
    window.reset();
    host.stop();
    HostConfig::reset();
    Clock::install(nullptr);
  }

  static void resetClient() { TestSupport::resetSharedClient(); }

  QStringList hintsShown() const {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) {
      if (hud->mode() == ui::OverlayHud::Mode::Text) out << hud->caption();
    }
    return out;
  }

  static void store(const QString &key, const QVariant &v) { Preferences::standard().setObject(key, v); }
  static QVariant stored(const QString &key) { return Preferences::standard().objectForKey(key); }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  ui::ViewController *first = nullptr;
  ui::NavigationController *nav = nullptr;
};
