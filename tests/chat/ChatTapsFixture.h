/*
 * Builds a process-wide world for one test: a member's stored login and API token, address opening
 * switched off, and a key window whose navigation stack starts at a plain root controller. Tests
 * store messages with local(), push the chat with open(), find a message's model by id with
 * modelOf() and tap it through raise(), which feeds the screen's router directly. What the screen
 * says back is read from hints() and the shared singletons. Those singletons outlive the test, so
 * TearDown has to undo what SetUp and the taps left in them.
 */
#pragma once
// Zhang's chat screen in a window over the in-process stand-in, with the API
// host pointed at it, for taps on messages and the long-press menu.
#include <QCoreApplication>
#include <QDateTime>
#include <QTest>

#include "AddressOpener.h"
#include "ApiHttpClient.h"
#include "ChatMessagingFixture.h"
#include "ChatViewController.h"
#include "HostConfig.h"
#include "MenuController.h"
#include "NavigationController.h"
#include "OverlayHud.h"
#include "Preferences.h"
#include "Screen.h"
#include "StatusHud.h"
#include "Window.h"

class ChatTapsSuite : public ChatMessagingSuite {
 protected:
  void SetUp() override {
    ChatMessagingSuite::SetUp();
    // The virtual clock runs behind the host's real time stamps; keep it after them.
    clock->setNow(double(QDateTime::currentSecsSinceEpoch() + 3600));
    signInAt(imseed::kZhang);
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort()));
    AddressOpener::setOpensNothing(true);
    AddressOpener::clearRequested();
    ui::Screen::reset();
    window = std::make_unique<ui::Window>();
    root = new ui::ViewController;
    nav = new ui::NavigationController(root);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
  }
  void TearDown() override {
    ui::MenuController::sharedMenuController().setMenuVisible(false, false);
    ui::MenuController::sharedMenuController().setMenuItems({});
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const char *key : {"userInfo", "token"}) Preferences::standard().removeObject(QString::fromLatin1(key));
    ApiHttpClient::sharedClient()->setValue(QVariant(), QStringLiteral("token"));
    HostConfig::reset();
    ui::StatusHud::hideStatus();
    AddressOpener::clearRequested();
    AddressOpener::setOpensNothing(false);
    ChatMessagingSuite::TearDown();
  }

  // The stored member record and API session of m, as after a login.
  void signInAt(const imseed::Member &m) {
    const QString token = imseed::apiToken(standin->httpPort(), m);
    Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", QString::fromLatin1(m.cruID)}});
    Preferences::standard().setString(QStringLiteral("token"), token);
    ApiHttpClient::sharedClient()->setValue(token, QStringLiteral("token"));
  }

  // Work done by the queue can post events, and those events can queue more work, so the two are
  // drained in turn. Four rounds is a fixed number, not a check for idleness.
  static void settle(ChatViewController *chat) {
    for (int i = 0; i < 4; ++i) {
      chat->waitForMessageQueue();
      QCoreApplication::processEvents();
    }
  }
  // With clear left true the stored conversation is removed first, so a test that called local()
  // beforehand must pass false to keep its messages.
  ChatViewController *open(const QString &peer, int type = ChatViewController::Chat, bool clear = true) {
    if (clear) zhang->chatService().removeConversation(peer, true);
    auto *chat = ChatViewController::initWithChatter(peer, type, {});
    nav->pushViewController(chat, false);
    settle(chat);
    return chat;
  }
  // A message kept in Zhang's store only; times in milliseconds.
  ImMessagePtr local(const QString &peer, const ImMessageBody &body, qint64 timeMs, const QVariantMap &ext = {},
                     ImChatType type = ImChatType::Chat) {
    ImMessagePtr m = ImMessage::create(peer, {body});
    m->setChatType(type);
    m->setTimeMs(timeMs);
    m->setCustomFields(ext);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(zhang->chatService().insertLocalMessage(m));
    return m;
  }
  static ImMessageBody text(const QString &t) { return ImMessageBody::createWith(ImTextContent::create(t)); }

  // Rows without a model are stepped over but still counted, so the result is a real row number in
  // the table, or -1.
  static int rowOf(ChatViewController *chat, const QString &id) {
    const QList<ChatRow> rows = chat->dataSource();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].model && rows[i].model->messageId() == id) return i;
    return -1;
  }
  static MessageModelPtr modelOf(ChatViewController *chat, const QString &id) {
    const int row = rowOf(chat, id);
    return row < 0 ? nullptr : chat->dataSource()[row].model;
  }
  // The key in info tells the screen what was tapped: url, phoneNumber, messages or message.
  static void raise(ChatViewController *chat, const char *name, const QVariantMap &info) {
    chat->routerEventWithName(QString::fromLatin1(name), info);
  }
  QStringList hints() const {
    QStringList out;
    for (ui::OverlayHud *hud : ui::OverlayHud::hudsIn(window.get())) out << hud->caption();
    return out;
  }
  // Taken from the virtual clock, which counts in seconds.
  qint64 nowMs() const { return qint64(clock->now() * 1000); }

  std::unique_ptr<ui::Window> window;
  ui::ViewController *root = nullptr;
  ui::NavigationController *nav = nullptr;
};
