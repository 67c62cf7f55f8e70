#pragma once
// Dating pages on the hub's tab of a real window, offscreen, with a signed-in
// member ("100231") and the API, image and dating hosts on one scripted test
// host. Header only: test_dating links the features.
#include <gtest/gtest.h>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTest>
#include <QUrlQuery>
#include <memory>

#include "AlertController.h"
#include "ApiHttpClient.h"
#include "Clock.h"
#include "HostConfig.h"
#include "LoginManager.h"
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

namespace datingtest {

inline const QString kTop = QStringLiteral("/dating/api/Marriage/SearchTop");
inline const QString kById = QStringLiteral("/dating/api/Marriage/SearchById");
inline const QString kAttention = QStringLiteral("/dating/api/Marriage/Attention");

inline std::string json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString(); }

// {"success":1,"data":profile}
inline std::string detailBody(const QJsonObject &profile, const QJsonValue &success = 1) {
  return json(QJsonObject{{"success", success}, {"data", profile}, {"message", ""}});
}

inline QJsonObject profile(int id, const QJsonObject &extra = {}) {
  QJsonObject p{{"Id", id},           {"FullName", QStringLiteral("赵敏")}, {"Phone", "139****0001"},
                {"CardNo", "110101********0001"}, {"Monologue", QStringLiteral("喜欢旅行。")},
                {"HeadPortrait", QStringLiteral("Upload/Dating/%1.jpg").arg(id)},
                {"Age", 26},          {"Province", QStringLiteral("北京市 朝阳区")}, {"Savour", QStringLiteral("旅行,读书,摄影")}};
  for (auto it = extra.begin(); it != extra.end(); ++it) p.insert(it.key(), it.value());
  return p;
}

// {"success":1,"data":{"items":[profiles first..first+n-1]}}
inline std::string listBody(int first, int n, const QJsonValue &success = 1) {
  QJsonArray items;
  for (int i = 0; i < n; ++i) items.append(profile(first + i));
  return json(QJsonObject{{"success", success}, {"data", QJsonObject{{"items", items}}}, {"message", ""}});
}

}  // namespace datingtest

class DatingFixture : public ::testing::Test {
 protected:
  static constexpr int kHubTab = 2;

  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1700000000.0);
    Clock::install(clock);
    ui::Screen::reset();
    ui::Screen::setSize({320, 568});
    Preferences::standard().clear();
    LoginManager::resetSharedManagerForTesting();
    SessionStore::setUserInfoRecord({{"cruID", "100231"}, {"sName", "张伟"}});
    Preferences::standard().setObject("token", "tok-100231");
    HostConfig::setApiHost(host.baseUrl());
    HostConfig::setImageHost(host.url("img/"));
    HostConfig::setDatingHost(host.url("dating/"));
    window = std::make_unique<ui::Window>();
    tabs = new ui::TabBarController;
    hub = new ui::ViewController;
    hubNav = new ui::NavigationController(hub);
    tabs->setViewControllers({new ui::ViewController, new ui::ViewController, hubNav, new ui::ViewController});
    tabs->setSelectedIndex(kHubTab);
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
    HostConfig::reset();
    LoginManager::resetSharedManagerForTesting();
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
    // Pictures load at their own pace and no list or detail step waits on them.
    const QString pictures = HostConfig::imageHost();
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
      if (!r->isFinished() && (pictures.isEmpty() || !r->url().toString().startsWith(pictures))) return false;
    return true;
  }

  QList<TestHost::Request> requestsTo(const QString &path) const {
    QList<TestHost::Request> out;
    for (const TestHost::Request &r : host.requests())
      if (r.path == path) out << r;
    return out;
  }

  // Waits (bounded, real time) for request n to path, counted from 1, and
  // until every reply has been handled.
  bool waitFor(const QString &path, int n) {
    if (!TestSupport::waitUntil([&] { return requestsTo(path).size() >= n; })) return false;
    const bool idle = TestSupport::waitUntil([] { return networkIdle(); });
    settle();
    return idle;
  }

  static QString queryValue(const TestHost::Request &r, const char *key) {
    return QUrlQuery(r.query).queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
  }
  static bool queryHas(const TestHost::Request &r, const char *key) {
    return QUrlQuery(r.query).hasQueryItem(QString::fromLatin1(key));
  }

  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }
  void clearHints() {
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) h->hide();
    clock->advance(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  std::unique_ptr<ui::Window> window;
  ui::TabBarController *tabs = nullptr;
  ui::ViewController *hub = nullptr;
  ui::NavigationController *hubNav = nullptr;
};
