#pragma once
// Two or more messaging clients signed in as seed members against the suite's
// in-process stand-in, on the virtual clock, each with a store of its own.
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "BuildConfig.h"
#include "Clock.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "StandinSuite.h"

// Every event, in order, as a short text, with the messages kept.
struct ImEventLog : ImChatListener {
  QStringList events;
  ImMessageList received, commands, offline, offlineCommands, sent;
  QList<ImReadReceipt> receipts;
  QList<ImGroup> updated, left;
  int unreadChanges = 0;
  bool has(const QString &e) const { return events.contains(e); }
  void onMessageReceived(const ImMessagePtr &m) override {
    events << "received:" + m->msgId();
    received << m;
  }
  void onCommandMessageReceived(const ImMessagePtr &m) override {
    events << "command:" + m->msgId();
    commands << m;
  }
  void onOfflineMessagesWillArrive() override { events << "offline:will"; }
  void onOfflineMessagesReceived(const ImMessageList &l) override {
    events << QStringLiteral("offline:%1").arg(l.size());
    offline += l;
  }
  void onOfflineCommandMessagesReceived(const ImMessageList &l) override {
    events << QStringLiteral("offlineCommands:%1").arg(l.size());
    offlineCommands += l;
  }
  void onOfflineMessagesDone() override { events << "offline:done"; }
  void onMessageSent(const ImMessagePtr &m, const ImError &e) override {
    events << "sent:" + m->msgId() + (e.isError() ? ":" + QString::number(e.errorNumber()) : QString());
    sent << m;
  }
  void onSendRefused(const QString &id, const QString &, const ImError &e) override {
    events << "refused:" + id + ":" + QString::number(e.errorNumber());
  }
  void onReadReceipt(const ImReadReceipt &r) override {
    events << "receipt:" + r.readMessageId;
    receipts << r;
  }
  void onAttachmentStateChanged(const ImMessagePtr &m, const ImError &e) override {
    events << "attachment:" + m->msgId() + (e.isError() ? ":error" : "");
  }
  void onGroupInfoUpdated(const ImGroup &g, const ImError &) override {
    events << "groupUpdated:" + g.groupId;
    updated << g;
  }
  void onGroupLeft(const ImGroup &g, int, const ImError &) override {
    events << "groupLeft:" + g.groupId;
    left << g;
  }
  void onUnreadCountChanged() override { ++unreadChanges; }
};

class ImMessagingSuite : public StandinSuite {
 protected:
  void SetUp() override {
    // Today: the sessions the suite signs in with are the host's, which a
    // jump of the clock past a token's idle month would end (and close
    // their links).
    clock = std::make_shared<VirtualClock>(double(QDateTime::currentSecsSinceEpoch()));
    Clock::install(clock);
  }
  void TearDown() override {
    sessions.clear();
    clients.clear();
    logs.clear();
    Clock::install(nullptr);
  }

  // A client of its own (store and saved sign-in), signed in as m, with a log.
  ImClient &signedIn(const imseed::Member &m, ImEventLog **log = nullptr) {
    static int counter = 0;
    auto c = std::make_unique<ImClient>(QStringLiteral("msg%1").arg(++counter));
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    const QString token = imseed::apiToken(standin->httpPort(), m);
    sessions.insert(QString::fromLatin1(m.cruID), token);
    c->chatService().setSessionToken(token);
    logs.push_back(std::make_unique<ImEventLog>());
    c->chatService().attachListener(logs.back().get());
    if (log) *log = logs.back().get();
    signIn(*c, m.cruID);
    clients.push_back(std::move(c));
    return *clients.back();
  }
  // The API session m's last client signed in with, as one copy of the app
  // holds one; a new one when no client of m signed in.
  QString sessionOf(const imseed::Member &m) {
    const QString held = sessions.value(QString::fromLatin1(m.cruID));
    return held.isEmpty() ? imseed::apiToken(standin->httpPort(), m) : held;
  }
  QHash<QString, QString> sessions;

 public:
  static void signIn(ImClient &c, const QString &account) {
    // Held by the completion too: one that comes after the wait gave up
    // (when the client goes) must not write into a finished call.
    auto outcome = std::make_shared<std::optional<ImError>>();
    c.chatService().signIn(account, QString::fromUtf8(BuildConfig::kImPassword),
                           [outcome](const QVariantMap &, const ImError &e) { *outcome = e; });
    // A connection, its upgrade and the login's round trip, on the link's
    // lowered thread: beside busy loops on two cores that took over 5 s.
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome->has_value(); }, 30000))
        << "waited for " << account.toStdString() << "'s sign-in to be answered";
    EXPECT_FALSE((*outcome)->isError()) << (*outcome)->description().toStdString();
  }
 protected:
  [[nodiscard]] static bool waitFor(const std::function<bool()> &pred) { return QTest::qWaitFor(pred, 5000); }

  // Sends a message and waits for its outcome.
  static ImMessagePtr sendAndWait(ImClient &c, const QString &to, const ImMessageBody &body,
                                  ImChatType type = ImChatType::Chat, const QVariantMap &ext = {}) {
    ImMessagePtr m = ImMessage::create(to, {body});
    m->setChatType(type);
    m->setCustomFields(ext);
    bool done = false;
    c.chatService().sendMessageAsync(m, {}, [&](const ImMessagePtr &, const ImError &) { done = true; });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return m;
  }

  std::shared_ptr<VirtualClock> clock;
  std::vector<std::unique_ptr<ImClient>> clients;
  std::vector<std::unique_ptr<ImEventLog>> logs;
};
