#pragma once
// A phone window on the virtual clock with a scripted API host: the shared
// client starts clean (no headers left by earlier tests, default time-out),
// and helpers read the alerts the member sees.
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QTest>

#include "../platform/ui/UiFixture.h"
#include "AlertController.h"
#include "AlertView.h"
#include "ApiHttpClient.h"
#include "OperationQueue.h"
#include "WebRequest.h"
#include "HostConfig.h"
#include "ImageNamed.h"
#include "LoginManager.h"
#include "NotificationCenter.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "SharedClientReset.h"
#include "ShownAlerts.h"
#include "StatusHud.h"
#include "TestHost.h"
#include "TestImages.h"
#include "TestSupport.h"

class ProfileRecoveryFixture : public UiFixture {
 protected:
  void SetUp() override {
    UiFixture::SetUp();
    TestImages::useSourceImages();
    ui::Image::clearCache();
    HostConfig::setApiHost(host.baseUrl());
    TestSupport::resetSharedClient();
    LoginManager::sharedManager()->setCanShowLoginViewControllerView(true);
  }
  void TearDown() override {
    ShownAlerts::dismissAll();
    ui::StatusHud::hideStatus();
    TestSupport::resetSharedClient();
    HostConfig::reset();
    UiFixture::TearDown();
  }
  static ui::AlertController *topAlertController() {
    const auto list = ui::AlertController::visibleAlertControllers();
    return list.isEmpty() ? nullptr : list.last();
  }
  // Waits (bounded, real time) until the host has seen n requests and their
  // replies have been handled.
  [[nodiscard]] bool waitForRequests(int n) {
    return host.waitForRequests(n) && TestSupport::waitUntil([] { return networkIdle(); });
  }
  // No request of the shared client or standalone POST is still waiting.
  static bool networkIdle() {
    if (ApiHttpClient::sharedClient()->operationQueue()->operationCount() > 0) return false;
    for (QNetworkReply *r : WebRequest::sharedManager()->findChildren<QNetworkReply *>())
      if (!r->isFinished()) return false;
    return true;
  }
  // Advances the clock in one-second steps (timers fire in order).
  void advanceSeconds(int seconds) {
    for (int i = 0; i < seconds; ++i) clock->advance(1.0);
  }
  static void type(QLineEdit *field, const QString &text) {
    field->clear();
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    // Chinese arrives from the input method as committed text, not as keys.
    if (ascii) QTest::keyClicks(field, text);
    else field->insert(text);
  }
  static void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }
  static std::string b64(const char *code) { return QByteArray(code).toBase64().toStdString(); }

  TestHost host;
};
