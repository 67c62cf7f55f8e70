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
#include <QElapsedTimer>
#include <QList>
#include <QNetworkReply>
#include <functional>
#include <memory>
#include <optional>

#include "AlertController.h"
#include "AlertView.h"
#include "ApiHttpClient.h"
#include "ApiRequestHandle.h"
#include "HostConfig.h"
#include "LoginService.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "OverlayHud.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "StandinSuite.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "WebRequest.h"
#include "Window.h"

class StandinWindowFixture : public StandinSuite {
 protected:
  // For a suite whose stand-in starts on a virtual clock at `start` (the seed
  // gives its records their ages from it): its SetUpTestSuite and
  // TearDownTestSuite call these.
  static void startSuiteAt(double start) {
    Clock::install(std::make_shared<VirtualClock>(start));
    StandinSuite::SetUpTestSuite();
  }
  static void endSuiteOnClock() {
    StandinSuite::TearDownTestSuite();
    Clock::install(nullptr);
  }

  // The API host at the suite's stand-in.
  void pointAtStandin() { HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort())); }
  // The API, picture and dating hosts at the suite's stand-in.
  void pointAllAtStandin() {
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(standin->httpPort());
    HostConfig::setApiHost(base + QString::fromStdString(Standin::apiPrefix()));
    HostConfig::setImageHost(base + QString::fromStdString(Standin::imagePrefix()));
    HostConfig::setDatingHost(base + QString::fromStdString(Standin::datingPrefix()));
  }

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
    closePages();
    SessionTestState::end();
  }
  // The same but the session's end, for fixtures that let go of more first.
  void closePages() {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->dismissWithClickedButtonIndex(-1, false);
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    ui::OverlayHud::dismiss();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Signs the member in at the API host and keeps the session's record.
  void signIn(const QString &phone, const QString &password, int waitMs = 5000) {
    const auto params = LoginService::prepare(phone, password);
    ASSERT_TRUE(params.has_value());
    ApiRequestHandle handle;
    std::optional<LoginService::Reply> reply;
    LoginService::send(&handle, *params, [&](const LoginService::Reply &r) { reply = r; });
    ASSERT_TRUE(TestSupport::waitUntil([&] { return reply.has_value(); }, waitMs));
    ASSERT_EQ(reply->kind, LoginService::Reply::Kind::SignedIn);
    SessionStore::setUserInfoRecord(reply->record);
  }

  // Waits (bounded, real time) for `done` with the virtual clock moving: at
  // most ten times real time, so a slow messaging answer on a busy machine
  // does not meet its time-out within one wait, and only while no request
  // to the stand-in is on its way, so no reply, however slow, meets its own.
  [[nodiscard]] bool until(const std::function<bool()> &done) {
    QElapsedTimer paced;
    paced.start();
    return TestSupport::waitUntil([&] {
      if (paced.elapsed() >= 10 && requestsIdle()) {
        clock->advance(0.1);
        paced.restart();
      }
      return done();
    });
  }

  // A second on the clock, the events it brings and the deletions they left.
  void settle() {
    clock->advance(1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Waits (bounded, real time) until the stand-in has answered every request
  // sent so far and its reply was handled, then settles. Pictures an earlier
  // case asked of a host of its own, gone now, do not count: they may never
  // finish (another program's server can take that port).
  [[nodiscard]] bool waitIdle(int waitMs = 5000) {
    const bool idle = TestSupport::waitUntil([] { return requestsIdle(); }, waitMs);
    settle();
    return idle;
  }
  // A double click against a host that answers at once: the first click's
  // request answered and its reply handled (`answered` reads the lasting
  // state it leaves, on the host or the page), then the second click 120 ms
  // later on the app's clock, and whatever that one sent answered too.
  void doubleClickAnsweredBetween(const std::function<void()> &click, const std::function<bool()> &answered,
                                  int waitMs = 5000) {
    click();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return answered() && requestsIdle(); }, waitMs))
        << "the first click's answer did not come";
    clock->advance(0.12);
    click();
    // A send the click posts for later starts within the settle.
    settle();
    ASSERT_TRUE(waitIdle(waitMs)) << "the second click's request was not answered";
  }

  // No request queued on the shared client and none to the stand-in unfinished.
  static bool requestsIdle() {
    if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return false;
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
      if (!r->isFinished() && r->url().port() == standin->httpPort()) return false;
    return true;
  }

  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *nav = nullptr;
};
