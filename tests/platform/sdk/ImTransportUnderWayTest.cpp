// The messaging link counts as under way (UnderWay, Messaging) while it
// opens, while a request awaits its answer (until its callback ran, so what
// the callback sends is counted first) and while a frame it received waits
// to be handled.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

#include "Clock.h"
#include "ImTransport.h"
#include "UnderWay.h"
#include "TestSupport.h"

namespace {

// Answers only when told: each request's frame is kept until answer().
class HoldingHost {
 public:
  HoldingHost() : server_("holding", QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      socket_ = server_.nextPendingConnection();
      QObject::connect(socket_, &QWebSocket::textMessageReceived, [this](const QString &text) {
        // The whole frame is kept, because answer() later needs the seq the transport gave it.
        asked_ << QJsonDocument::fromJson(text.toUtf8()).object();
      });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort())); }
  [[nodiscard]] bool waitForConnected() {
    // The client can learn that it is connected before this side has taken the connection, so
    // socket_ must be awaited before send() uses it.
    return QTest::qWaitFor([&] { return socket_ != nullptr; }, 5000);
  }
  [[nodiscard]] bool waitForAsked(int n) {
    return QTest::qWaitFor([&] { return asked_.size() >= n; }, 5000);
  }
  // Index counts requests in order of arrival, from 0. Copying the seq back ties the reply to that
  // request; waitForAsked(index + 1) must have succeeded first.
  void answer(int index) {
    send({{"op", "reply"}, {"seq", asked_.at(index).value(QStringLiteral("seq"))}, {"ok", true}});
  }
  void send(const QJsonObject &frame) { socket_->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson())); }

 private:
  QWebSocketServer server_;
  QWebSocket *socket_ = nullptr;
  QList<QJsonObject> asked_;
};

class ImTransportUnderWayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    // The counts are shared by the process, so whatever an earlier test left must drain first, or
    // the exact figures below would be off.
    ASSERT_TRUE(TestSupport::waitUntil([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
  }
  void TearDown() override { Clock::install(nullptr); }
  static int messaging() { return UnderWay::count(UnderWay::Kind::Messaging); }
  // The address must be set beforehand. The count is read straight after the call, before the
  // event loop has run, and the helper returns only once it has fallen back to 0, so each test
  // starts from nothing under way.
  void open() {
    bool opened = false;
    transport.open([&](const ImError &e) { opened = !e.isError(); });
    EXPECT_EQ(messaging(), 1) << "opening";
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000));
    ASSERT_TRUE(host.waitForConnected());
    ASSERT_TRUE(TestSupport::waitUntil([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
  }

  std::shared_ptr<VirtualClock> clock;
  HoldingHost host;
  // Declared after host, so it is destroyed first, while the host it is connected to still exists.
  ImTransport transport;
};

TEST_F(ImTransportUnderWayTest, ARequestCountsUntilItsCallbackRanAndWhatThatSendsIsCountedFirst) {
  transport.setAddress(host.url());
  open();
  // -1 marks a callback that has not run yet, since a real count is never negative.
  int duringFirst = -1, afterSendingSecond = -1;
  bool secondAnswered = false;
  transport.request({{"op", "first"}}, [&](const QJsonObject &, const ImError &) {
    duringFirst = messaging();
    transport.request({{"op", "second"}}, [&](const QJsonObject &, const ImError &) { secondAnswered = true; });
    afterSendingSecond = messaging();
  });
  EXPECT_EQ(messaging(), 1);
  ASSERT_TRUE(host.waitForAsked(1));
  host.answer(0);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return duringFirst >= 0; }));
  // The reply's frame and the request, both until the callback ran.
  EXPECT_EQ(duringFirst, 2);
  // The second request joins the reply's frame and the first request, making three. Since it is
  // counted before those two are released, the total never touches 0 between a reply and its
  // follow-up.
  EXPECT_EQ(afterSendingSecond, 3);
  // Once the callback has returned, the frame and the first request drop out: 3 falls to 1.
  ASSERT_TRUE(TestSupport::waitUntil([] { return messaging() == 1; })) << "the second request, unanswered";
  ASSERT_TRUE(host.waitForAsked(2));
  EXPECT_EQ(messaging(), 1);
  host.answer(1);
  ASSERT_TRUE(TestSupport::waitUntil([&] { return secondAnswered; }));
  ASSERT_TRUE(TestSupport::waitUntil([] { return messaging() == 0; })) << UnderWay::describe().toStdString();
}

TEST_F(ImTransportUnderWayTest, AnEventIsUnderWayUntilHandledAndAnUnansweredRequestUntilItFails) {
  transport.setAddress(host.url());
  open();
  int duringEvent = -1;
  transport.onEvent = [&](const QJsonObject &) { duringEvent = messaging(); };
  host.send({{"op", "news"}});
  ASSERT_TRUE(TestSupport::waitUntil([&] { return duringEvent >= 0; }));
  // No request is pending here, so the one counted is the event's own frame.
  EXPECT_EQ(duringEvent, 1);
  EXPECT_EQ(messaging(), 0);

  bool timedOut = false;
  transport.request({{"op", "unanswered"}}, [&](const QJsonObject &, const ImError &e) {
    timedOut = e.code() == ImError::Timeout;
  });
  ASSERT_TRUE(host.waitForAsked(1));
  EXPECT_EQ(messaging(), 1);
  clock->advance(15);
  // Checked without waiting: the time-out's callback runs inside advance(), and the request is no
  // longer counted when that returns.
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(messaging(), 0);

  bool lost = false;
  transport.request({{"op", "cut"}}, [&](const QJsonObject &, const ImError &e) {
    lost = e.code() == ImError::ConnectionLost;
  });
  transport.close();
  // close() likewise fails the pending request before it returns.
  EXPECT_TRUE(lost);
  EXPECT_EQ(messaging(), 0);
  bool refused = false;
  transport.request({{"op", "closed"}}, [&](const QJsonObject &, const ImError &) { refused = true; });
  // On a closed transport the failure is told later, from the event loop, and not inside
  // request(). Until then the request still counts, so a wait for 0 cannot end ahead of the
  // callback.
  EXPECT_EQ(messaging(), 1) << "the failure not yet told";
  ASSERT_TRUE(TestSupport::waitUntil([&] { return refused; }));
  ASSERT_TRUE(TestSupport::waitUntil([] { return UnderWay::total() == 0; })) << UnderWay::describe().toStdString();
}

}  // namespace
