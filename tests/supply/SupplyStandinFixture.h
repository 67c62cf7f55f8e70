#pragma once
// Supply pages against the in-process stand-in: a virtual clock (the seed
// posts get their ages from it at the stand-in's start), the API and image
// hosts on the stand-in, and a window whose third tab is the hub's stack.
// `withPosition` gives the device a fix in Beijing for the map pages.
#include "GeoLocator.h"
#include "LocationManager.h"
#include "LoginManager.h"
#include "StandinWindowFixture.h"
#include "Value.h"

class SupplyStandinFixture : public StandinWindowFixture {
 protected:
  static constexpr double kSupplyStart = 1700000000.0;

  explicit SupplyStandinFixture(bool withPosition = false) : withPosition_(withPosition) {}

  static void SetUpTestSuite() { startSuiteAt(kSupplyStart); }
  static void TearDownTestSuite() { endSuiteOnClock(); }

  void SetUp() override {
    clock = SessionTestState::begin(kSupplyStart);
    pointAllAtStandin();
    if (withPosition_) {
      LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
      GeoLocator::simulatePosition({39.9087, 116.3975});
    }
    openWindow(4, 2);
    hubNav = nav;
  }
  void TearDown() override {
    closePages();
    if (withPosition_) {
      LocationManager::useDeviceSource();
      GeoLocator::useDeviceSource();
    }
    SessionTestState::end();
  }

  // Signs in as the login screen does and keeps the member's record.
  void signIn(const QString &phone, const QString &password) {
    StandinWindowFixture::signIn(phone, password);
    if (HasFatalFailure()) return;
    LoginManager::sharedManager()->setIsOver(Value::intValue(SessionStore::userInfoRecord().value("isOver")) == 1);
  }

  // The hub's stack, the window's third tab.
  ui::NavigationController *hubNav = nullptr;

 private:
  bool withPosition_;
};
