#pragma once
// A launched app delegate on the virtual clock, without the launch hold,
// from a clean login state and preferences store.
#include <gtest/gtest.h>
#include <QApplication>
#include <memory>

#include "AppDelegate.h"
#include "AlertView.h"
#include "Clock.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "SessionTestState.h"
#include "StatusHud.h"

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin(1000.0);
    delegate = std::make_unique<AppDelegate>();
    delegate->setLaunchHold([this] { ++holds; });
  }
  void TearDown() override {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(0, false);
    ui::StatusHud::hideStatus();
    delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SessionTestState::end();
  }
  void launch(const QVariantMap &options = {}) {
    ASSERT_TRUE(delegate->applicationDidFinishLaunchingWithOptions(options));
  }
  // Texts of the hints and HUDs on the app window, bottom first.
  QStringList hudTexts() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(delegate->window())) out << h->caption();
    return out;
  }
  // The login screen presented over the frame, if any.
  ui::ViewController *presentedLogin() const {
    for (ui::ViewController *vc : {static_cast<ui::ViewController *>(delegate->tabBarVC()),
                                   static_cast<ui::ViewController *>(delegate->find())}) {
      if (vc && vc->presentedViewController()) return vc->presentedViewController();
    }
    auto *hub = delegate->find() ? delegate->find()->viewControllers().value(0) : nullptr;
    return hub ? hub->presentedViewController() : nullptr;
  }
  // Lets pushes and releases that wait for the event loop happen.
  static void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<AppDelegate> delegate;
  int holds = 0;
};
