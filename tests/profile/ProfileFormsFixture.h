/*
 * Gives form tests a window whose navigation controller starts with an empty page, while the app's
 * API host points at a local scripted server. Preferences and login state are cleared before that
 * page is made and again at the end, so no test sees another's member. A test scripts its replies
 * on the host, stores a record if it needs one, pushes its page, then waits and reads the hints.
 */
#pragma once
// The profile forms against a scripted API host: a shown window with a
// navigation controller, the virtual clock, the member's stored record and
// the hints on screen.
#include <QCoreApplication>
#include <QTest>

#include "AlertController.h"
#include "AlertView.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "SharedClientReset.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "WindowFixture.h"

class ProfileFormsFixture : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    HostConfig::setApiHost(api.baseUrl());
    nav = new ui::NavigationController(new ui::ViewController);
    window->setRootViewController(nav);
  }
  void TearDown() override {
    ui::StatusHud::hideStatus();
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->deleteLater();
    WindowFixture::TearDown();
    TestSupport::resetSharedClient();
    HostConfig::reset();
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
  }
  void storeRecord(const QVariantMap &record) { Preferences::standard().setObject(QStringLiteral("userInfo"), record); }
  void push(ui::ViewController *page) {
    nav->pushViewController(page, false);
    QCoreApplication::processEvents();
  }
  QStringList hints() {
    QStringList captions;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get()))
      if (hud->isVisible()) captions << hud->caption();
    return captions;
  }
  // Lets the hints of earlier steps run out.
  void clearHints() { clock->advance(3); }
  [[nodiscard]] bool waitFor(const std::function<bool()> &pred) { return TestSupport::waitUntil(pred); }
  // For checks that nothing more happens, where there is no condition to wait for. Ten rounds give
  // events and sockets at least about 20 ms of real time; the virtual clock is not advanced here.
  // For something that must happen, waitFor is the better choice.
  static void settle(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(2);
    }
  }

  TestHost api;
  QPointer<ui::NavigationController> nav;
};
