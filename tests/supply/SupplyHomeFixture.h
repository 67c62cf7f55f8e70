/*
 * Sets up a home page in a real window whose requests go to a test host, with a virtual clock and
 * a simulated position. SetUp resets the shared state and builds window, tabs and hub stack;
 * TearDown undoes it after the window is gone. A test scripts replies on host, calls openHome,
 * acts, then calls waitForListReply with the running count of list requests. That wait ends in
 * settle, so the test reads the page after queued work has run.
 */
#pragma once
// The supply and demand home on the hub's tab of a real window, offscreen,
// with a signed-in member, a simulated position and a scripted API host.
// Header only: test_supply links the features.
#include <gtest/gtest.h>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <memory>

#include <QNetworkReply>

#include "AddressOpener.h"
#include "ApiHttpClient.h"
#include "LoginManagerTestSeam.h"
#include "OperationQueue.h"
#include "WebRequest.h"
#include "AlertController.h"
#include "Clock.h"
#include "GeoLocator.h"
#include "HostConfig.h"
#include "LocationManager.h"
#include "LoginManager.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "PullRefresh.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SharedClientReset.h"
#include "ShownAlerts.h"
#include "StatusHud.h"
#include "SupplysAndDemandsViewController.h"
#include "TabBarController.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "Window.h"

namespace supplytest {

inline const QString kListPath = QStringLiteral("/api/ViewData/Get_SupplyDemand");
constexpr double kLat = 39.9087, kLng = 116.3975;

// The id drives the fields that tests tell posts apart by: post(3) is titled 供应茶叶3, has yl1 1
// because 3 is odd, and lies at latitude 39.9090, so no two pins share a spot. The default CRUID
// differs from the signed-in 100231.
inline QJsonObject post(int id, const QString &cruid = QStringLiteral("1002417")) {
  return QJsonObject{{"ID", id},
                     {"CRUID", cruid},
                     {"yl3", "李娜"},
                     {"Title", QStringLiteral("供应茶叶%1").arg(id)},
                     {"Content", QStringLiteral("明前龙井，欢迎联系。")},
                     {"yl1", id % 2 ? 1 : 2},
                     {"yl2", "13912345672"},
                     {"create_Time", "2023-11-14 10:00:00"},
                     {"keyword", "茶叶,礼盒"},
                     {"lat", kLat + id * 0.0001},
                     {"lng", kLng},
                     {"HeadImg", QJsonValue::Null},
                     {"Img", "uploads/0123456789abcdef0123456789abcdef.jpg#64#48,"}};
}

// A reply of n posts numbered from first.
inline std::string page(int first, int n, int tag = 2400) {
  // page(21, 20) holds ids 21 to 40. With n 0 the reply still has Result 1 and an empty Data
  // array: a success without posts.
  QJsonArray data;
  for (int i = 0; i < n; ++i) data.append(post(first + i));
  return QJsonDocument(QJsonObject{{"Result", 1}, {"Message", ""}, {"Data", data}, {"Tag", tag}})
      .toJson(QJsonDocument::Compact)
      .toStdString();
}

}  // namespace supplytest

class SupplyHomeFixture : public ::testing::Test {
 protected:
  // Must match the place of hubNav in the list that SetUp gives to setViewControllers.
  static constexpr int kHubTab = 2;

  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1700000000.0);
    Clock::install(clock);
    ui::Screen::reset();
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    Preferences::standard().setObject("tempPhone", "13800138001");
    LoginManager::sharedManager()->setIsOver(true);
    HostConfig::setApiHost(host.baseUrl());
    HostConfig::setImageHost(host.url("img/"));
    AddressOpener::setOpensNothing(true);
    AddressOpener::clearRequested();
    // Services are on by default; a test that wants another state must change it before openHome.
    servicesOn(true);
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    hubNav = new ui::NavigationController(new ui::ViewController);
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, hubNav, new ui::ViewController});
    tabs->setSelectedIndex(kHubTab);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
  }

  void TearDown() override {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->dismissViewController(false);
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    // The window goes first, then the deletes it left queued, while the simulated sources and the
    // host settings are still in place. Only after that is the shared state reset.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TestSupport::resetSharedClient();
    LocationManager::useDeviceSource();
    GeoLocator::useDeviceSource();
    AddressOpener::setOpensNothing(false);
    HostConfig::reset();
    LoginManagerTestSeam::reset();
    Preferences::standard().clear();
    ui::Screen::reset();
    Clock::install(nullptr);
  }

  static void servicesOn(bool on) {
    if (on) {
      LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
      GeoLocator::simulatePosition({supplytest::kLat, supplytest::kLng});
    } else {
      LocationManager::simulateDevice(false, LocationManager::AuthorizationStatus::Denied);
      GeoLocator::simulateUnavailable();
    }
  }

  // Pushes a fresh home on the hub's tab.
  SupplysAndDemandsViewController *openHome() {
    home = new SupplysAndDemandsViewController;
    hubNav->pushViewController(home, false);
    home->loadViewIfNeeded();
    settle();
    return home;
  }

  // Lets animations, queued calls and deferred deletes run.
  void settle() {
    // The clock moves before events are processed, so that work falling due by then can run.
    // Deferred deletes are sent explicitly because processEvents alone does not run them outside
    // an event loop.
    clock->advance(1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Waits (bounded, real time) for list request n, counted from 1, and until
  // every reply has been handled.
  [[nodiscard]] bool waitForListReply(int n) {
    // n counts from the start of the test, not from the last call. Seeing the request is not
    // enough, as its reply may still be under way, hence the second wait. More than n requests
    // also pass here. False means one of the waits timed out.
    if (!TestSupport::waitUntil([&] { return listRequests().size() >= n; })) return false;
    const bool idle = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return idle;
  }
  static bool networkIdle() {
    if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return false;
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
      if (!r->isFinished()) return false;
    return true;
  }

  // Filtering by path keeps requests for other paths out of the numbering used by
  // waitForListReply.
  QList<TestHost::Request> listRequests() const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == supplytest::kListPath) out << r;
    return out;
  }

  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }

  // Picks row r of filter s as the member does: the button, then the row.
  void chooseOption(int s, int r) {
    QTest::mouseClick(home->sectionView()->button(s), Qt::LeftButton);
    ui::TableView *options = home->checkWayTable();
    ASSERT_TRUE(options->isVisible());
    // The row's rectangle is in content coordinates; subtracting the scroll offset gives the point
    // in the viewport that is clicked.
    const QRect row = options->rectForRowAtIndexPath(ui::IndexPath{0, r});
    QTest::mouseClick(options->viewport(), Qt::LeftButton, {}, row.center() - options->contentOffset());
  }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  // Not owned by the fixture: TearDown resets only window and leaves these pointers as they are,
  // so they must not be used after it.
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *hubNav = nullptr;
  SupplysAndDemandsViewController *home = nullptr;
};
