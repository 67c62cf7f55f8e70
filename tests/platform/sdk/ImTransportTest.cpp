// The transport against a hostile messaging host that answers with scripted frames.
#include "BuiltProgram.h"
#include "Clock.h"
#include "ImTransport.h"
#include <QJsonObject>
#include <QProcess>
#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>

namespace {

// Answers every frame it gets with `answer`; closes instead when answer is empty.
class TransportScriptedHost {
 public:
  // Port 0 lets the system pick a free port, which url() then reads back. Listening starts inside
  // the constructor, so the address is usable as soon as the object exists.
  explicit TransportScriptedHost(QString answer) : answer_(std::move(answer)), server_("scripted", QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      QWebSocket *s = server_.nextPendingConnection();
      // The incoming text is not looked at, so a scripted answer cannot echo the request's seq. An
      // answer carrying seq 1 matches because the test's ping is the first request on a new
      // transport.
      QObject::connect(s, &QWebSocket::textMessageReceived, [this, s](const QString &) {
        if (answer_.isEmpty()) s->close();
        else s->sendTextMessage(answer_);
      });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort())); }

 private:
  QString answer_;
  QWebSocketServer server_;
};

struct TransportHostileCase {
  // Also becomes the suffix of the test's name, so it must be unique and keep to letters, digits
  // and underscores, as gtest requires.
  const char *name;
  QString answer;
  // The code the request's callback must receive; None stands for a successful reply.
  ImError::Code expected;
};

class ImTransportTest : public ::testing::TestWithParam<TransportHostileCase> {
 protected:
  // The virtual clock is in place before the test body builds its transport, so the request's
  // time-out runs on time the test moves itself.
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
  }
  // Clock is shared by the whole process, so this test's clock is taken out again before the next
  // test starts.
  void TearDown() override { Clock::install(nullptr); }
  std::shared_ptr<VirtualClock> clock;
};

TEST_P(ImTransportTest, HostileAnswersEndInAnErrorNeverACrash) {
  TransportScriptedHost host(GetParam().answer);
  ImTransport transport;
  transport.setAddress(host.url());
  bool opened = false;
  // An error leaves opened false, so a failed opening shows up as the wait below running out.
  transport.open([&](const ImError &e) { opened = !e.isError(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000));

  bool done = false;
  ImError error;
  transport.request({{"op", "ping"}}, [&](const QJsonObject &, const ImError &e) {
    error = e;
    done = true;
  });
  // Frames the transport must ignore leave the request to its time-out.
  if (!QTest::qWaitFor([&] { return done; }, 300)) {
    // The 300 ms wait passes in real time and leaves the virtual clock alone, so only this step
    // can bring on the time-out. The four Timeout cases come through here; the others are answered
    // or cut off by the host.
    clock->advance(15);
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  }
  EXPECT_EQ(error.code(), GetParam().expected) << error.description().toStdString();
}

// The first four answers cannot be tied to the pending request: two are not JSON objects, one has
// its seq as text and one has 999 where 1 is awaited. With seq 1 the request does end: "ok" as
// text gives BadReply, and a refusal with an unfamiliar code still gives Refused. The empty answer
// makes the host close the link.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImTransportTest,
    ::testing::Values(TransportHostileCase{"notJson", "<html>", ImError::Timeout},
                      TransportHostileCase{"jsonArray", "[1,2,3]", ImError::Timeout},
                      TransportHostileCase{"seqAsText", R"({"op":"reply","seq":"1","ok":true})", ImError::Timeout},
                      TransportHostileCase{"unknownSeq", R"({"op":"reply","seq":999,"ok":true})", ImError::Timeout},
                      TransportHostileCase{"okNotAFlag", R"({"op":"reply","seq":1,"ok":"yes"})", ImError::BadReply},
                      TransportHostileCase{"unknownCode", R"({"op":"reply","seq":1,"ok":false,"code":"weird"})", ImError::Refused},
                      TransportHostileCase{"closes", "", ImError::ConnectionLost},
                      TransportHostileCase{"fine", R"({"op":"reply","seq":1,"ok":true})", ImError::None}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ImTransportOpen, UnreachableHostFailsFast) {
  ImTransport transport;
  // Nothing is expected to listen on port 1, so the connection is refused at once and the callback
  // gets its error well before the wait ends.
  transport.setAddress(QUrl("ws://127.0.0.1:1/"));
  bool done = false;
  ImError error;
  transport.open([&](const ImError &e) {
    error = e;
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_EQ(error.code(), ImError::ServerNotReachable);
  EXPECT_FALSE(transport.isOpen());
}

// A client that ends right after its last frame (a call's hangup, then quit)
// must not lose it: the frames are on the wire once the transport is closed.
TEST(ImTransportClose, FramesSentJustBeforeTheEndReachTheHost) {
  QWebSocketServer server("last-words", QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  int heard = 0;
  QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
    QWebSocket *s = server.nextPendingConnection();
    QObject::connect(s, &QWebSocket::textMessageReceived, [&heard](const QString &) { ++heard; });
  });
  // Whether last frames get lost depends on timing, so the child is run five times, and heard
  // starts from 0 in each round.
  for (int round = 0; round < 5; ++round) {
    heard = 0;
    QProcess child;
    child.start(builtProgram(IM_KILL_CHILD_PATH), {"lastwords", QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort()), "20"});
    // Waiting with qWaitFor keeps this process's event loop turning, which the server needs to
    // accept the child and read its frames while it runs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(child.exitCode(), 0);
    // Frames may still sit in the socket's buffers after the child has exited, so they get a
    // little longer to be read.
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard == 20; }, 3000)) << "round " << round << ": " << heard << " of 20";
  }
}

// Text and binary frames are handled in the order the host sent them: a
// call's "accepted" comes just ahead of the call's first media, which the
// callee drops until it has handled it.
TEST(ImTransportOrder, BinaryFramesKeepTheirPlaceAmongTextFrames) {
  QWebSocketServer server("mixed", QWebSocketServer::NonSecureMode);
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  constexpr int kPairs = 50;
  QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
    QWebSocket *s = server.nextPendingConnection();
    // One frame from the client, whatever it says, sets off the whole burst: event 0, binary "0",
    // event 1, binary "1" and so on up to 49.
    QObject::connect(s, &QWebSocket::textMessageReceived, [s](const QString &) {
      for (int i = 0; i < kPairs; ++i) {
        s->sendTextMessage(QStringLiteral(R"({"op":"event","n":%1})").arg(i));
        s->sendBinaryMessage(QByteArray::number(i));
      }
    });
  });
  ImTransport transport;
  transport.setAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server.serverPort())));
  // Both handlers append to this one list, so it records the order across the two kinds of frame
  // and not just within each.
  QStringList heard;
  transport.onEvent = [&](const QJsonObject &e) { heard << QStringLiteral("text %1").arg(e.value("n").toInt()); };
  transport.onBinary = [&](const QByteArray &b) { heard << QStringLiteral("binary %1").arg(QString::fromLatin1(b)); };
  bool opened = false;
  transport.open([&](const ImError &e) { opened = !e.isError(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 5000));
  // Sent only to start the burst. The host never replies to it, so its callback has nothing to
  // check.
  transport.request({{"op", "go"}}, [](const QJsonObject &, const ImError &) {});
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard.size() == 2 * kPairs; }, 5000)) << heard.size() << " frames handled";
  QStringList sent;
  // Builds "text 0", "binary 0", "text 1", "binary 1" and so on, 100 entries in the order the host
  // sent them.
  for (int i = 0; i < kPairs; ++i) sent << QStringLiteral("text %1").arg(i) << QStringLiteral("binary %1").arg(i);
  EXPECT_EQ(heard.join(", ").toStdString(), sent.join(", ").toStdString());
}

}  // namespace
