// Frames nobody should send, both ways: a host that never answers or sends
// junk, peers that send junk, forge receipts or guess at sign-ins; and the
// group controls a developer uses on 127.0.0.1.
#include "ImChatStore.h"
#include "ImHub.h"
#include "ImMessagingFixture.h"
#include "ImRawPeer.h"
#include "TestSupport.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A host that signs anyone in, answers nothing else, and sends what a test tells it.
class ScriptedHost {
 public:
  // Port 0 lets the system pick a free port, so several hosts can run at once; url() reads the
  // port back after listen(). The handlers run only while the test's event loop turns, which is
  // why the tests wait with qWaitFor.
  ScriptedHost() : server_("scripted", QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      // A later connection replaces this pointer, so push() talks to the newest client only.
      socket = server_.nextPendingConnection();
      QObject::connect(socket, &QWebSocket::textMessageReceived, [this](const QString &text) {
        const QJsonObject f = QJsonDocument::fromJson(text.toUtf8()).object();
        // Kept before any answer goes out, the login frame included. Text that isn't a JSON object
        // is kept too, as an empty object.
        received.append(f);
        if (f.value("op") == "login")
          push({{"op", "reply"}, {"seq", f.value("seq")}, {"ok", true}, {"loginTime", 1}});
      });
    });
  }
  // Needs a connected client, since socket is null until then. ImScripted's tests may call it at
  // once because SetUp has already signed the client in.
  void push(const QJsonObject &frame) { socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact))); }
  QString url() const { return QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort()); }
  // Flattens the qids of all ack frames in order of arrival and keeps repeats. Acks of [1, 2] and
  // then [3] give 1, 2, 3, so a test needn't care how the client groups its confirmations.
  QList<qint64> acked() const {
    QList<qint64> out;
    for (const QJsonObject &f : received)
      if (f.value("op") == "ack")
        for (const QJsonValue &q : f.value("qids").toArray()) out << q.toInteger();
    return out;
  }
  // Owned by server_, as its child; nothing here deletes it.
  QWebSocket *socket = nullptr;
  QList<QJsonObject> received;

 private:
  // Declared last, so it is destroyed first, and its sockets with it, while the list their
  // handlers append to still exists.
  QWebSocketServer server_;
};

// Runs a real client against ScriptedHost on a virtual clock, so a test decides both what the host
// says and when time passes.
class ImScripted : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the client is made, so that whatever it asks of Clock is virtual time from the
    // start.
    Clock::install(clock);
    // Counts across the tests of one process, so no two of these clients share a name: scripted1,
    // scripted2 and so on.
    static int n = 0;
    client = std::make_unique<ImClient>(QStringLiteral("scripted%1").arg(++n));
    client->setHostAddress(QUrl(host.url()));
    client->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    // Attached before the sign-in, so that events raised during it are logged as well.
    client->chatService().attachListener(&log);
    ImMessagingSuite::signIn(*client, "100231");
  }
  // The client goes first, while the log it reports to, the host and the virtual clock all still
  // exist.
  void TearDown() override {
    client.reset();
    Clock::install(nullptr);
  }
  // A text to 1002417 once the host has its frame; null if it never came.
  ImMessagePtr sendText(const QString &text) {
    ImMessagePtr m = ImMessage::create("1002417", {ImMessageBody::createWith(ImTextContent::create(text))});
    client->chatService().sendMessageAsync(m);
    // Any msg frame ends the wait, whatever its id, so this proves arrival only for the first
    // message of a test.
    const bool seen = QTest::qWaitFor([&] {
      for (const QJsonObject &f : host.received)
        if (f.value("op") == "msg") return true;
      return false;
    }, 5000);
    // Null tells the caller that the frame didn't arrive in five seconds, hence the ASSERT_TRUE
    // after each call.
    return seen ? m : nullptr;
  }
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
  ScriptedHost host;
  ImEventLog log;
  // Last of the members, so even without TearDown it would be destroyed before the log and the
  // host it uses.
  std::unique_ptr<ImClient> client;
};

// ScriptedHost answers login frames only, so nothing but the passing of time can end this send.
TEST_F(ImScripted, NoAnswerInTimeEndsInFailedWithoutARefusal) {
  const ImMessagePtr m = sendText("在吗");
  ASSERT_TRUE(m);
  // Checked before the clock moves: the frame is out and the message still waits for its answer.
  EXPECT_EQ(m->sendPhase(), ImSendState::Sending);
  // Virtual seconds. The clock moves only after sendText saw the frame, so the wait for an answer
  // has begun.
  clock->advance(15);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log.sent.isEmpty(); }, 5000));
  EXPECT_EQ(m->sendPhase(), ImSendState::Failed);
  // The log writes a send's end as "sent:", the message id and the error number, so this pins the
  // reason as Timeout and not just any failure.
  EXPECT_EQ(log.events.last(), QStringLiteral("sent:%1:%2").arg(m->msgId()).arg(int(ImError::Timeout)));
  // Lets events still queued be delivered first; otherwise a late refusal would slip past the next
  // check.
  QCoreApplication::processEvents();
  EXPECT_FALSE(log.events.filter("refused:").size());
}

// Each bad frame is the good one with a single field spoiled, so a frame that gets through points
// to the one check that let it.
TEST_F(ImScripted, UnreadableMessagesAreDroppedAndConfirmedTheGoodOneStored) {
  // Its qid of 100 stays clear of the bad frames, which are numbered 1 to 12.
  const QJsonObject good{{"op", "msg"},   {"qid", 100},          {"id", "good-1"},
                         {"from", "1002417"}, {"to", "100231"},   {"chatType", 0},
                         {"time", 5},       {"body", QJsonObject{{"kind", 1}, {"text", "好的"}}}};
  struct Bad {
    const char *name;
    QString key;
    QJsonValue value;
  };
  // A null value, as in noId, means that the key is left out of the frame, not sent as null.
  const Bad bad[] = {{"noId", "id", QJsonValue()},
                     {"pathId", "id", "../../x"},
                     {"typeAsText", "chatType", "0"},
                     {"room", "chatType", 2},
                     {"forSomeoneElse", "to", "10025839"},
                     {"bodyIsText", "body", "hi"},
                     {"unknownKind", "body", QJsonObject{{"kind", 99}}},
                     {"textIsNumber", "body", QJsonObject{{"kind", 1}, {"text", 5}}},
                     {"fileUrl", "body", QJsonObject{{"kind", 2}, {"url", "file:///etc/passwd"}}},
                     {"negativeSize", "body", QJsonObject{{"kind", 2}, {"url", "http://127.0.0.1/x"}, {"width", -4}}},
                     {"extIsList", "ext", QJsonArray{1}},
                     {"badSender", "from", "a/b"}};
  qint64 qid = 1;
  for (const Bad &b : bad) {
    QJsonObject f = good;
    // Set before the row's own change, so a row about the id overrides it, while the other rows
    // get distinct ids and can't be dropped as repeats of one another.
    f.insert("id", QStringLiteral("bad-%1").arg(qid));
    f.insert("qid", qid++);
    if (b.value.isUndefined() || b.value.isNull()) f.remove(b.key);
    else f.insert(b.key, b.value);
    host.push(f);
  }
  // This frame and the next carry no qid, so there is nothing to confirm and they don't add to the
  // count below.
  host.push({{"op", "msg"}});                 // no qid at all
  host.push({{"op", "offline"}, {"items", 7}});  // items not a list
  host.push(good);
  // The good frame was pushed last on one ordered connection, so once it is reported the bad ones
  // have already reached the client. A size of one then means that none of them was reported.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !log.received.isEmpty(); }, 5000));
  EXPECT_EQ(log.received.size(), 1);
  EXPECT_EQ(log.received.first()->msgId(), "good-1");
  // Twelve bad frames and the good one make 13. Dropped frames must be confirmed too; the wait is
  // for the exact count, so a missing confirmation fails it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.acked().size() == qsizetype(std::size(bad)) + 1; }, 5000));
  ImConversationPtr c = client->chatService().openConversation("1002417", ImChatType::Chat);
  // The bad frames must not be in the store either, not only absent from the listener's events.
  EXPECT_EQ(c->fetchStoredMessages().size(), 1);
  // A receipt for a message this device never sent, or from someone it did not go to, changes nothing.
  host.push({{"op", "receipt"}, {"qid", 200}, {"id", "good-1"}, {"from", "1002417"}});
  // The confirmation shows that the client has dealt with the frame, which gives the empty receipt
  // list below its meaning.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.acked().contains(200); }, 5000));
  EXPECT_TRUE(log.receipts.isEmpty());
  EXPECT_TRUE(client->chatService().isLoggedIn());
}

// A host that repeats a receipt costs the app one confirmation each: the
// reader is told once, the message written once.
TEST_F(ImScripted, ARepeatedReceiptIsToldOnceAndConfirmedEveryTime) {
  // ScriptedHost leaves this message unanswered, so the receipts arrive for one that is still
  // being sent, and they count all the same.
  const ImMessagePtr m = sendText("读了吗");
  ASSERT_TRUE(m);
  constexpr int kRepeats = 50;
  // Same message id under new qids, 300 to 349: a repeat has to be recognised by the message, not
  // by the queue number.
  for (int i = 0; i < kRepeats; ++i)
    host.push({{"op", "receipt"}, {"qid", 300 + i}, {"id", m->msgId()}, {"from", "1002417"}, {"time", 7}});
  host.push({{"op", "offline"},
             {"items", QJsonArray{QJsonObject{{"op", "receipt"}, {"qid", 400}, {"id", m->msgId()}, {"from", "1002417"}}}},
             {"last", true}});
  // 349 is the last of the live frames and 400 the one inside the offline batch, so both ways of
  // delivery are covered.
  ASSERT_TRUE(QTest::qWaitFor([&] { return host.acked().contains(300 + kRepeats - 1) && host.acked().contains(400); }, 5000));
  QCoreApplication::processEvents();
  EXPECT_EQ(log.receipts.size(), 1);
  EXPECT_TRUE(client->chatService().openConversation("1002417", ImChatType::Chat)->fetchStoredMessages().first()->readReceiptSent());
}

// Adds only a suite name to ImMessagingSuite; here the host is the real one and the peers
// misbehave.
class ImHostHostile : public ImMessagingSuite {};

// One refused request: name labels a failure, frame is sent as it stands, and code is the exact
// refusal expected.
struct HostileCase {
  const char *name;
  QJsonObject frame;
  const char *code;
};

// All cases go over one socket in turn. Frames of a wrong shape get badRequest, while well-formed
// ones that can't be served get a code of their own, such as noAccount or notMember.
TEST_F(ImHostHostile, MalformedOrForgedFramesAreRefusedAndTheSocketRunsOn) {
  RawPeer peer(standin->wsPort());
  // Signed in first, so that each refusal is due to the frame and not to a missing session.
  ASSERT_TRUE(peer.login("10025839", kImPw, imseed::apiToken(standin->httpPort(), imseed::kWang)).value("ok").toBool());
  const QJsonObject text{{"kind", 1}, {"text", "x"}};
  const HostileCase cases[] = {
      {"noId", {{"op", "msg"}, {"to", "100231"}, {"chatType", 0}, {"body", text}}, "badRequest"},
      {"pathId", {{"op", "msg"}, {"id", "../a"}, {"to", "100231"}, {"chatType", 0}, {"body", text}}, "badRequest"},
      {"typeAsText", {{"op", "msg"}, {"id", "h1"}, {"to", "100231"}, {"chatType", "0"}, {"body", text}}, "badRequest"},
      {"room", {{"op", "msg"}, {"id", "h2"}, {"to", "100231"}, {"chatType", 2}, {"body", text}}, "unsupported"},
      {"bodyIsText", {{"op", "msg"}, {"id", "h3"}, {"to", "100231"}, {"chatType", 0}, {"body", "x"}}, "badRequest"},
      {"unknownKind", {{"op", "msg"}, {"id", "h4"}, {"to", "100231"}, {"chatType", 0}, {"body", QJsonObject{{"kind", 0}}}}, "badRequest"},
      {"foreignFile",
       {{"op", "msg"}, {"id", "h5"}, {"to", "100231"}, {"chatType", 0},
        {"body", QJsonObject{{"kind", 2}, {"url", "http://example.com/a.jpg"}}}},
       "badRequest"},
      {"extIsList", {{"op", "msg"}, {"id", "h6"}, {"to", "100231"}, {"chatType", 0}, {"body", text}, {"ext", QJsonArray{}}}, "badRequest"},
      {"nobody", {{"op", "msg"}, {"id", "h7"}, {"to", "99999999"}, {"chatType", 0}, {"body", text}}, "noAccount"},
      {"notMember", {{"op", "msg"}, {"id", "h8"}, {"to", "1445330000001"}, {"chatType", 1}, {"body", text}}, "notMember"},
      {"foreignReceipt", {{"op", "receipt"}, {"id", "h9"}}, "noMessage"},
      {"hugeUpload", {{"op", "upload"}, {"bytes", 1e12}}, "tooLarge"},
      {"acksNotAList", {{"op", "ack"}, {"qids", 5}}, "badRequest"},
      {"idWithAFinalLineBreak", {{"op", "msg"}, {"id", "h10\n"}, {"to", "100231"}, {"chatType", 0}, {"body", text}}, "badRequest"},
      {"peerWithAFinalLineBreak", {{"op", "msg"}, {"id", "h11"}, {"to", "100231\n"}, {"chatType", 0}, {"body", text}}, "badRequest"},
  };
  for (const HostileCase &c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject reply = peer.request(c.frame);
    // The default of true makes a reply without "ok" fail here instead of passing for a refusal.
    EXPECT_FALSE(reply.value("ok").toBool(true));
    EXPECT_EQ(reply.value("code").toString(), c.code);
  }
  // The same socket must still be served after all the refusals.
  EXPECT_TRUE(peer.request({{"op", "ping"}}).value("ok").toBool());
}

// The outsider, 10025839, is properly signed in but has no part in the conversation, so being
// signed in must not be enough for a receipt or an ack.
TEST_F(ImHostHostile, AReceiptForSomeoneElsesMessageOrAnotherQueueIsRefused) {
  ImEventLog *aLog = nullptr, *bLog = nullptr;
  ImClient &a = signedIn(imseed::kZhang, &aLog);
  signedIn(imseed::kLi, &bLog);
  ImMessagePtr m = sendAndWait(a, "1002417", ImMessageBody::createWith(ImTextContent::create("私信")));
  // The message has reached its addressee by now, so the refusal below is about who asks, not
  // about a message still on its way.
  ASSERT_TRUE(waitFor([&] { return bLog->has("received:" + m->msgId()); }));
  RawPeer outsider(standin->wsPort());
  ASSERT_TRUE(outsider.login("10025839", kImPw, imseed::apiToken(standin->httpPort(), imseed::kWang)).value("ok").toBool());
  EXPECT_EQ(outsider.request({{"op", "receipt"}, {"id", m->msgId()}}).value("code").toString(), "noMessage");
  // Nor in a batch: its foreign ids are dropped; a batch empty, too long or
  // holding a malformed id is refused whole.
  EXPECT_TRUE(outsider.request({{"op", "receipt"}, {"ids", QJsonArray{m->msgId(), m->msgId()}}}).value("ok").toBool());
  QJsonArray tooMany;
  // The <= makes the list one id longer than kMaxReceiptBatch; a list of exactly that length is
  // accepted, as ImHostLimitsTest.cpp shows.
  for (int i = 0; i <= ImHub::kMaxReceiptBatch; ++i) tooMany.append(m->msgId());
  for (const QJsonArray &ids : {QJsonArray{}, tooMany, QJsonArray{m->msgId(), "../x"}})
    EXPECT_EQ(outsider.request({{"op", "receipt"}, {"ids", ids}}).value("code").toString(), "badRequest") << ids.size();
  // Confirming another account's queue entries removes nothing of theirs.
  clients.back()->chatService().signOut(false);
  sendAndWait(a, "1002417", ImMessageBody::createWith(ImTextContent::create("排队")));
  const int queued = standin->hub().hubStore().queuedCount("1002417");
  // With an empty queue the comparison after the ack would hold whatever the host did.
  ASSERT_GT(queued, 0);
  QJsonArray all;
  for (const auto &q : standin->hub().hubStore().queued("1002417")) all.append(q.qid);
  // The reply is ok even though nothing is removed, so the outcome has to be read from the store.
  EXPECT_TRUE(outsider.request({{"op", "ack"}, {"qids", all}}).value("ok").toBool());
  EXPECT_EQ(standin->hub().hubStore().queuedCount("1002417"), queued);
  // There is no event to wait for when nothing should happen, so a forged receipt gets some time
  // to reach the sender before the log is checked.
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_FALSE(aLog->has("receipt:" + m->msgId()));
}

// One HTTP exchange on a plain socket: the request as given (headers only, or
// a body short of what they announce), then everything the host sends until it
// closes the connection or timeoutMs pass. *closed: the host closed it.
std::string imRawHttp(quint16 port, const std::string &request, int timeoutMs, bool *closed) {
  *closed = false;
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
    ::close(fd);
    // An empty answer with *closed still false: no connection was made.
    return {};
  }
  // Splits milliseconds into seconds and microseconds: 1500 gives 1 and 500000. The limit applies
  // to each recv, so a host that keeps sending can hold the call for longer in total.
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string got;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    // Zero is the host's orderly close. A negative result, such as a timeout, also ends the loop
    // but leaves *closed false.
    if (n == 0) *closed = true;
    if (n <= 0) break;
    got.append(buf, size_t(n));
  }
  ::close(fd);
  return got;
}

// Gives complete headers without a body, so the host can decide from them alone. A declared size
// of 60ll << 20 is written as 62914560.
std::string imUploadHead(const QString &path, qint64 declared) {
  return QStringLiteral("POST %1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                        "Content-Length: %2\r\n\r\n")
      .arg(path)
      .arg(declared)
      .toStdString();
}

// Drops the file type and keeps the permission bits: 0100600 becomes 0600. If stat fails the
// result is -1, which equals no mode.
int imMode(const QString &path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

TEST_F(ImHostHostile, UploadBodiesWithoutAFittingTicketAreRefusedUnread) {
  RawPeer peer(standin->wsPort());
  ASSERT_TRUE(peer.login("10025839", kImPw, imseed::apiToken(standin->httpPort(), imseed::kWang)).value("ok").toBool());
  // Asks for a ticket over the WebSocket and keeps only the path of its address, since the tests
  // post to the HTTP port themselves.
  auto ticket = [&](qint64 bytes) {
    return QUrl(peer.request({{"op", "upload"}, {"bytes", bytes}}).value("uploadUrl").toString()).path();
  };
  // Five bytes, the length of "hello". The successful post below uses the ticket up, which the
  // second case relies on.
  const QString used = ticket(5);
  {
    httplib::Client http("127.0.0.1", standin->httpPort());
    const auto res = http.Post(used.toStdString(), std::string("hello"), "application/octet-stream");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
  }
  struct Case {
    const char *name;
    QString path;
    const char *status;
  };
  // 60 MB announced and not a byte sent: the answer comes at once, and the
  // connection ends (the unread body is never taken for a request).
  const Case cases[] = {
      {"no ticket", QStringLiteral("/im/upload/%1").arg(QString(32, QLatin1Char('a'))), "HTTP/1.1 403"},
      {"a used ticket", used, "HTTP/1.1 403"},
      {"more than the ticket announced", ticket(1000), "HTTP/1.1 413"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool closed = false;
    // A host that waited for the announced body would send nothing within the three seconds, and
    // the status check would fail on an empty answer.
    const std::string answer = imRawHttp(standin->httpPort(), imUploadHead(c.path, 60ll << 20), 3000, &closed);
    // rfind from position 0 matches only at the start, so this is a test for the prefix.
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer;
    EXPECT_TRUE(closed);
  }
  // A fitting ticket stores the bytes as sent, the host's alone.
  const QString fitting = ticket(3);
  httplib::Client http("127.0.0.1", standin->httpPort());
  const auto res = http.Post(fitting.toStdString(), std::string("abc"), "application/octet-stream");
  ASSERT_TRUE(res && res->status == 200);
  // The host picks the stored name; it is the last part of the address in its answer.
  const QString name = QUrl(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("url").toString()).fileName();
  QFile stored(QDir(standin->hub().fileDirectory()).filePath(name));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), "abc");
  // Read and write for the owner alone; the directory adds the search bit, 0700.
  EXPECT_EQ(imMode(stored.fileName()), 0600);
  EXPECT_EQ(imMode(standin->hub().fileDirectory()), 0700);
}

// A client's frames must come masked (RFC 6455, 5.1), among other rules: the
// host closes a connection that breaks one, and answers the same request sent
// well, whole or in pieces.
TEST_F(ImHostHostile, AFrameAgainstTheWebSocketRulesClosesTheConnection) {
  // Builds one frame by hand: first holds the final flag, reserved bits and opcode, the next byte
  // the mask flag and length. Payloads must stay below 126 bytes, as 126 and 127 announce a longer
  // length field. The 21-byte ping, masked, gets 0x80 | 21 = 0x95.
  auto frameOf = [](quint8 first, const QByteArray &payload, bool masked) {
    QByteArray f;
    f.append(char(first));
    f.append(char((masked ? 0x80 : 0) | payload.size()));
    if (!masked) return f + payload;
    const char key[4] = {0x12, 0x34, 0x56, 0x78};
    f.append(key, 4);
    // The receiver undoes this with the same XOR. The first byte, '{' or 0x7B, goes out as 0x7B ^
    // 0x12 = 0x69.
    for (int i = 0; i < payload.size(); ++i) f.append(char(payload[i] ^ key[i % 4]));
    return f;
  };
  const QByteArray ping = R"({"op":"ping","seq":1})";
  struct Case {
    const char *name;
    QByteArray frames;
    bool answered;
  };
  // 0x81 is a whole text frame, 0x01 an unfinished one and 0x80 a final continuation; 0xC1 adds a
  // reserved bit to 0x81, and 0x09 is a ping not marked final. The last case sends a good ping
  // after the bad text, so a host that merely skipped the bad frame would answer and fail.
  const Case cases[] = {
      {"masked", frameOf(0x81, ping, true), true},
      {"in two pieces", frameOf(0x01, ping.left(9), true) + frameOf(0x80, ping.mid(9), true), true},
      {"unmasked", frameOf(0x81, ping, false), false},
      {"reserved bit", frameOf(0xC1, ping, true), false},
      {"fragmented ping", frameOf(0x09, "x", true), false},
      {"stray continuation", frameOf(0x80, ping, true), false},
      {"not UTF-8", frameOf(0x81, "\xff\xfe", true) + frameOf(0x81, ping, true), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new connection for each case, since a broken rule ends the one it was sent on.
    QTcpSocket tcp;
    tcp.connectToHost(QHostAddress::LocalHost, standin->wsPort());
    ASSERT_TRUE(tcp.waitForConnected(5000));
    // The upgrade is written by hand because QWebSocket would send only well-formed frames
    // afterwards.
    tcp.write("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
              "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    QByteArray got;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      got += tcp.readAll();
      return got.contains("\r\n\r\n");
    }, 5000));
    ASSERT_TRUE(got.startsWith("HTTP/1.1 101")) << got.toStdString();
    // Drops the upgrade's answer, so that what follows is frames only.
    got.clear();
    tcp.write(c.frames);
    // The host's frames are unmasked, so a reply's JSON can be found as plain text in the raw
    // bytes.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      got += tcp.readAll();
      return got.contains("\"reply\"") || tcp.state() != QAbstractSocket::ConnectedState;
    }, 3000)) << "a reply or the connection's end";
    // Picks up bytes that came in just before the connection ended, so a reply among them isn't
    // missed.
    got += tcp.readAll();
    EXPECT_EQ(got.contains("\"reply\""), c.answered) << got.toStdString();
    if (!c.answered) {
      // The wait above also ends while the socket is still closing; this one wants it fully
      // closed.
      EXPECT_TRUE(QTest::qWaitFor([&] { return tcp.state() == QAbstractSocket::UnconnectedState; }, 3000));
    }
  }
}

// A request waiting for its answer comes with every sign-in: the second copy
// of the addressee lists it, though the first had it and confirmed it.
TEST(ImContactRequests, AWaitingRequestComesWithEverySignIn) {
  QTemporaryDir dir;
  Standin host(dir.path());
  ASSERT_TRUE(host.start());
  const QString li = imseed::apiToken(host.httpPort(), imseed::kLi);
  const QString wang = imseed::apiToken(host.httpPort(), imseed::kWang);
  // Lists the sender of each contact request, whether it came as a live frame or within an offline
  // batch. Repeats stay in the list, so comparing with a one-element list also proves that it came
  // once.
  auto requestsIn = [](const QList<QJsonObject> &frames) {
    QStringList from;
    for (const QJsonObject &f : frames) {
      QJsonArray items = f.value("items").toArray();
      // A live frame is wrapped as a list of one, so both kinds go through the same loop.
      if (f.value("op") != "offline") items = QJsonArray{f};
      for (const QJsonValue &v : items)
        if (v.toObject().value("op") == "contactRequest") from << v.toObject().value("from").toString();
    }
    return from;
  };
  RawPeer first(host.wsPort());
  ASSERT_TRUE(first.login("10025839", kImPw, wang).value("ok").toBool());
  RawPeer asker(host.wsPort());
  ASSERT_TRUE(asker.login("1002417", kImPw, li).value("ok").toBool());
  ASSERT_TRUE(asker.request({{"op", "contactRequest"}, {"opId", "ask1"}, {"account", "10025839"}, {"message", "你好"}}).value("ok").toBool());
  ASSERT_TRUE(QTest::qWaitFor([&] { return requestsIn(first.frames).contains("1002417"); }, 5000));
  // The first copy confirms it, as the app does.
  for (const QJsonObject &f : first.frames)
    if (f.value("op") == "contactRequest" && f.contains("qid"))
      first.request({{"op", "ack"}, {"qids", QJsonArray{f.value("qid")}}});
  RawPeer second(host.wsPort());
  ASSERT_TRUE(second.login("10025839", kImPw, wang).value("ok").toBool());
  // Waits for the batch marked last, since the offline frames may come in several and the list
  // must be complete before it is compared.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const QJsonObject &f : second.frames)
      if (f.value("op") == "offline" && f.value("last").toBool()) return true;
    return false;
  }, 5000));
  EXPECT_EQ(requestsIn(second.frames), QStringList{"1002417"});
  // Once answered it is gone.
  ASSERT_TRUE(second.request({{"op", "contactReject"}, {"opId", "no1"}, {"account", "1002417"}, {"reason", "1"}}).value("ok").toBool());
  RawPeer third(host.wsPort());
  ASSERT_TRUE(third.login("10025839", kImPw, wang).value("ok").toBool());
  // Without this wait the empty list below could just mean that nothing had arrived yet.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    for (const QJsonObject &f : third.frames)
      if (f.value("op") == "offline" && f.value("last").toBool()) return true;
    return false;
  }, 5000)) << "the third sign-in's last offline frame";
  EXPECT_TRUE(requestsIn(third.frames).isEmpty());
}

TEST(ImGroupControl, RenameMuteAndRemoveReachTheMembersWithTheirEvents) {
  auto clock = std::make_shared<VirtualClock>();
  Clock::install(clock);
  // Outlives both hosts below, which is how the second one finds what the first one wrote.
  QTemporaryDir dir;
  {
    // The inner block ends the hosts and the client before the virtual clock is taken away and the
    // directory removed.
    Standin host(dir.path());
    ASSERT_TRUE(host.start());
    ImClient b(QStringLiteral("groupControl"));
    b.setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
    b.startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    b.chatService().setSessionToken(imseed::apiToken(host.httpPort(), imseed::kLi));
    ImEventLog log;
    b.chatService().attachListener(&log);
    ImMessagingSuite::signIn(b, "1002417");
    httplib::Client http("127.0.0.1", host.httpPort());
    auto res = http.Post("/standin/im/group/rename", httplib::Params{{"groupId", "1445330000001"}, {"title", "诚信商友总会"}});
    ASSERT_TRUE(res && res->status == 200);
    // The HTTP answer only says that the host took the change; the member's client hears of it
    // separately, so its event has to be awaited.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.updated.isEmpty(); }, 5000));
    EXPECT_EQ(log.updated.last().title, "诚信商友总会");
    res = http.Post("/standin/im/group/mute", httplib::Params{{"groupId", "1445330000001"}, {"user", "1002417"}, {"muted", "1"}});
    ASSERT_TRUE(res && res->status == 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.chatService().mutedGroupIds() == QStringList{"1445330000001"}; }, 5000));
    res = http.Post("/standin/im/group/remove", httplib::Params{{"groupId", "1445330000001"}, {"user", "1002417"}});
    ASSERT_TRUE(res && res->status == 200);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.left.isEmpty(); }, 5000));
    EXPECT_TRUE(b.chatService().joinedGroups().isEmpty());
    // Unknown groups, members and malformed ids.
    EXPECT_EQ(http.Post("/standin/im/group/remove", httplib::Params{{"groupId", "1445330000001"}, {"user", "1002417"}})->status, 404);
    // A malformed id is 400, while a well-formed one that names no group is 404, as in the next
    // line. The repeated removal above is 404 because that member is already gone.
    EXPECT_EQ(http.Post("/standin/im/group/mute", httplib::Params{{"groupId", "../x"}, {"user", "1"}, {"muted", "1"}})->status, 400);
    EXPECT_EQ(http.Post("/standin/im/group/rename", httplib::Params{{"groupId", "1"}, {"title", "x"}})->status, 404);
    // Kept across a restart of the host.
    host.stop();
    // Not started: making it on the same directory is enough to load the stored groups.
    Standin again(dir.path());
    EXPECT_EQ(again.hub().hubStore().group("1445330000001")->title, "诚信商友总会");
    // Only 100231 is left, so the removal was kept as well as the new title.
    EXPECT_EQ(again.hub().hubStore().group("1445330000001")->members, QStringList{"100231"});
  }
  Clock::install(nullptr);
}

}  // namespace
