#pragma once
// Circle pages against the suite's in-process stand-in, pushed over the hub's
// tab of a real window: seed members signed in as the app signs them in,
// messaging clients of their own, and waits that move the virtual clock.
// Header only: test_circles links the stand-in and the messaging layer.
#include <QTest>
#include <vector>

#include "../platform/sdk/ImMessagingFixture.h"

#include "ChatSendHelper.h"
#include "StandinWindowFixture.h"
#include "TableView.h"

class CircleEndToEndSuite : public StandinWindowFixture {
 protected:
  void SetUp() override {
    clock = SessionTestState::begin();
    pointAtStandin();
    openWindow(4, 2);
    hubNav = nav;
  }
  void TearDown() override {
    closePages();
    ChatSendHelper::setChatService(nullptr);
    // Before the listeners the cases own go.
    clients.clear();
    SessionTestState::end();
  }

  // Signs in at the API host as the app does: the pages made next act for m.
  using StandinWindowFixture::signIn;
  void signIn(const imseed::Member &m) { signIn(m.phone, m.password); }

  // The same, with the pages' chat messages going through client.
  void actAs(const imseed::Member &m, ImClient &client) {
    signIn(m);
    ChatSendHelper::setChatService(&client.chatService());
  }

  // A messaging client of its own (store and saved sign-in), signed in as m,
  // its events told to listener (which must outlive the case).
  ImClient &messaging(const imseed::Member &m, ImChatListener *listener = nullptr) {
    static int counter = 0;
    auto c = std::make_unique<ImClient>(QStringLiteral("circlee2e%1").arg(++counter));
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(standin->httpPort(), m));
    if (listener) c->chatService().attachListener(listener);
    ImMessagingSuite::signIn(*c, m.cruID);
    clients.push_back(std::move(c));
    return *clients.back();
  }

  void settle() {
    clock->advance(0.1);
    QCoreApplication::processEvents();
  }

  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *h : ui::OverlayHud::hudsIn(window.get())) out << h->caption();
    return out;
  }

  // A click on the row where the member would tap it.
  static void tapRow(ui::TableView *table, const ui::IndexPath &path) {
    table->scrollToRowAtIndexPath(path, ui::TableView::ScrollPosition::None);
    const QRect row = table->rectForRowAtIndexPath(path);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center() - table->contentOffset());
  }

  // The hub's stack, the window's third tab.
  ui::NavigationController *hubNav = nullptr;
  std::vector<std::unique_ptr<ImClient>> clients;
};
