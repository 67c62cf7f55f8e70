#pragma once
// Supply pages against the in-process stand-in: a virtual clock (the seed
// posts get their ages from it at the stand-in's start), the API and image
// hosts on the stand-in, and a window whose third tab is the hub's stack.
// `withPosition` gives the device a fix in Beijing for the map pages.
#include <QCoreApplication>
#include <QNetworkReply>
#include <memory>
#include <optional>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "GeoLocator.h"
#include "HostConfig.h"
#include "LocationManager.h"
#include "LoginManager.h"
#include "LoginService.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinSuite.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Value.h"
#include "WebRequest.h"
#include "Window.h"

class SupplyStandinFixture : public StandinSuite {
 protected:
  static constexpr double kSupplyStart = 1700000000.0;

  explicit SupplyStandinFixture(bool withPosition = false) : withPosition_(withPosition) {}

  static void SetUpTestSuite() {
    Clock::install(std::make_shared<VirtualClock>(kSupplyStart));
    StandinSuite::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    StandinSuite::TearDownTestSuite();
    Clock::install(nullptr);
  }

  void SetUp() override {
    clock = SessionTestState::begin(kSupplyStart);
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    HostConfig::setImageHost(QStringLiteral("http://127.0.0.1:%1/img/").arg(standin->httpPort()));
    if (withPosition_) {
      LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
      GeoLocator::simulatePosition({39.9087, 116.3975});
    }
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    hubNav = new ui::NavigationController(new ui::ViewController);
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, hubNav, new ui::ViewController});
    tabs->setSelectedIndex(2);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (withPosition_) {
      LocationManager::useDeviceSource();
      GeoLocator::useDeviceSource();
    }
    SessionTestState::end();
  }

  // Signs in as the login screen does and keeps the member's record.
  void signIn(const QString &phone, const QString &password) {
    const auto params = LoginService::prepare(phone, password);
    ASSERT_TRUE(params.has_value());
    ApiRequestHandle handle;
    std::optional<LoginService::Reply> reply;
    LoginService::send(&handle, *params, [&](const LoginService::Reply &r) { reply = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.has_value(); }));
    ASSERT_EQ(reply->kind, LoginService::Reply::Kind::SignedIn);
    SessionStore::setUserInfoRecord(reply->record);
    LoginManager::sharedManager()->setIsOver(Value::intValue(reply->record.value("isOver")) == 1);
  }

  void settle() {
    clock->advance(1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Waits (bounded, real time) until every request sent so far was answered
  // and its reply handled.
  bool waitIdle() {
    const bool idle = TestSupport::waitUntil([] {
      if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return false;
      for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
        if (!r->isFinished()) return false;
      return true;
    });
    settle();
    return idle;
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *hubNav = nullptr;

 private:
  bool withPosition_;
};
