#pragma once
// Pages pushed over the hub's tab of a real window, offscreen, with member
// 100231 signed in and a scripted API host (circle pages, the moments feed).
// Header only.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QSizeF>
#include <QTest>
#include <memory>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "Clock.h"
#include "HostConfig.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "Screen.h"
#include "SessionStore.h"
#include "SharedClientReset.h"
#include "ShownAlerts.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "WebRequest.h"
#include "Window.h"

namespace hubpagetest {

inline const QString kMe = QStringLiteral("100231");

inline std::string json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// {"Result": result, "Data": data} plus any extra keys.
inline std::string envelope(int result, const QJsonValue &data, const QJsonObject &extra = {}) {
  QJsonObject o{{"Result", result}, {"Message", ""}, {"Data", data}};
  for (auto it = extra.begin(); it != extra.end(); ++it) o.insert(it.key(), it.value());
  return json(o);
}

}  // namespace hubpagetest

class HubPageFixture : public ::testing::Test {
 protected:
  // screen: the phone's size in points (the default phone when empty).
  explicit HubPageFixture(QSizeF screen = {}) : screen_(screen) {}

  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1700000000.0);
    Clock::install(clock);
    ui::Screen::reset();
    if (!screen_.isEmpty()) ui::Screen::setSize(screen_);
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    SessionStore::setUserInfoRecord({{"cruID", hubpagetest::kMe}, {"sName", "张伟"}});
    HostConfig::setApiHost(host.baseUrl());
    HostConfig::setImageHost(host.url("img/"));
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
    TestSupport::resetSharedClient();
    // Before the host stops (it is a member, gone after this).
    TestSupport::closeClientConnections();
    HostConfig::reset();
    LoginManagerTestSeam::reset();
    Preferences::standard().clear();
    ui::Screen::reset();
    Clock::install(nullptr);
  }

  template <typename Page>
  Page *open(Page *page) {
    hubNav->pushViewController(page, false);
    page->loadViewIfNeeded();
    settle();
    return page;
  }

  void settle() {
    clock->advance(1);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static bool networkIdle() {
    if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return false;
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
      if (!r->isFinished()) return false;
    return true;
  }

  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }

  // Nothing queued on the shared client and no reply from this case's host
  // still coming (those under idleIgnores aside). A picture an earlier case
  // asked of its own host, gone now, may never finish: its port can be taken
  // by another program's server that never answers.
  bool hostIdle() const {
    if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return false;
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>()) {
      const QString url = r->url().toString();
      if (!r->isFinished() && url.startsWith(host.baseUrl()) && (idleIgnores.isEmpty() || !url.startsWith(idleIgnores)))
        return false;
    }
    return true;
  }

  // Waits for request n to path, counted from 1, and until this case's host
  // has answered everything; bounded generously, for a loaded machine.
  [[nodiscard]] bool waitFor(const QString &path, int n) {
    if (!TestSupport::waitUntil([&] { return requestsTo(path).size() >= n; }, kWaitMs)) return false;
    const bool idle = TestSupport::waitUntil([this] { return hostIdle(); }, kWaitMs);
    settle();
    return idle;
  }

  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }

  ui::ViewController *top() const { return hubNav->topViewController(); }

  static constexpr int kWaitMs = 30000;

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::NavigationController *hubNav = nullptr;
  // A base address on the host whose replies waitFor does not wait for.
  QString idleIgnores;

 private:
  QSizeF screen_;
};
