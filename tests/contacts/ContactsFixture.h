#pragma once
// The contacts pages against the suite's in-process stand-in: seed members'
// messaging clients (孙丽 holds the sorting friends: Latin, empty, 单 and 曾
// surnames, equal initials), the API host as the stand-in or a scripted
// TestHost, and a shown window with a navigation controller for the pages.
#include <QCoreApplication>

#include "../platform/sdk/ImMessagingFixture.h"

#include "AlertController.h"
#include "AlertView.h"
#include "ChatSendHelper.h"
#include "HostConfig.h"
#include "ImHub.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "Screen.h"
#include "SharedClientReset.h"
#include "TestHost.h"
#include "ViewController.h"
#include "Window.h"

namespace contactsseed {
inline const imseed::Member kSun{"13600136000", "sunli2026", "100300"};
}  // namespace contactsseed

class ContactsSuite : public ImMessagingSuite {
 protected:
  void SetUp() override {
    ImMessagingSuite::SetUp();
    // Every case starts from the fixture's pairs, with no request waiting.
    ImHubStore &hub = standin->hub().hubStore();
    hub.replaceContacts(ImHubStore::loadContacts());
    // Nor any event still queued from an earlier case (the seeded request too).
    for (const char *account : {"100300", "1002417", "100231", "10025839", "100264"}) {
      QList<qint64> qids;
      for (const ImHubStore::Queued &q : hub.queued(account)) qids << q.qid;
      hub.confirm(account, qids);
    }
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    window->resize(320, 568);
    root = new ui::ViewController;
    nav = new ui::NavigationController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) a->deleteLater();
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers()) a->deleteLater();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ChatSendHelper::setChatService(nullptr);
    TestSupport::resetSharedClient();
    HostConfig::reset();
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    ImMessagingSuite::TearDown();
  }

  // The pages made next use this member's client, record and API session.
  void actAs(const imseed::Member &m, ImClient &client, bool standinApi = true) {
    ChatSendHelper::setChatService(&client.chatService());
    Preferences::standard().setObject(QStringLiteral("userInfo"),
                                      QVariantMap{{"cruID", QString::fromLatin1(m.cruID)}, {"yl3", QString()}});
    Preferences::standard().setObject(QStringLiteral("token"), sessionOf(m));
    if (standinApi) HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    else HostConfig::setApiHost(api.baseUrl());
  }

  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) out << hud->caption();
    return out;
  }
  static ui::AlertController *alertWith(const QString &text) {
    for (ui::AlertController *a : ui::AlertController::visibleAlertControllers())
      if (a->message() == text) return a;
    return nullptr;
  }
  // Lets replies and posted events land (real sockets, virtual clock).
  static void settle(int rounds = 20) {
    for (int i = 0; i < rounds; ++i) {
      QCoreApplication::processEvents();
      QTest::qWait(5);
    }
  }

  TestHost api;
  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;
  ui::NavigationController *nav = nullptr;
};
