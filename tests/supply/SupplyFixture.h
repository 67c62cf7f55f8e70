#pragma once
// A phone window with a signed-in member ("1002417") whose profile state a
// case chooses, and picture hosts that refuse at once, so the supply views
// can be shown and tapped offscreen without waiting on any download.
#include <QVariantMap>

#include "HostConfig.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "SessionStore.h"
#include "WindowFixture.h"

class SupplyFixture : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    // Nothing listens on the discard port: loads fail and placeholders stay.
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:9/api/"));
    HostConfig::setImageHost(QStringLiteral("http://127.0.0.1:9/img/"));
    SessionStore::setUserInfoRecord(QVariantMap{{QStringLiteral("cruID"), QStringLiteral("1002417")},
                                                {QStringLiteral("sName"), QStringLiteral("王明")}});
    LoginManager::sharedManager()->setIsOver(true);
  }
  void TearDown() override {
    WindowFixture::TearDown();
    HostConfig::reset();
    LoginManagerTestSeam::reset();
    Preferences::standard().clear();
  }

  QWidget *page() { return root->view(); }
  // Captions of the hints shown on the window now.
  QStringList hints() {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get()))
      if (hud->isVisible()) out << hud->caption();
    return out;
  }
  static QString imageHostPath(const QString &path) { return HostConfig::imageHost() + path; }
};
