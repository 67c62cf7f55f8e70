// The stand-in hosts: state across restarts, HTTP routes, and the messaging host's frames.
#include "BuildConfig.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "ImSeedSession.h"
#include "SeedData.h"
#include "Standin.h"
#include "UnservedRequests.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// A raw messaging peer: sends frames, keeps everything it receives.
class WsPeer {
 public:
  // The handlers are connected before the socket opens, so no early frame is missed. Waiting runs
  // the event loop, which is also what delivers frames later on. Text that is not a JSON object is
  // kept as an empty object.
  explicit WsPeer(quint16 port) {
    QObject::connect(&socket_, &QWebSocket::textMessageReceived, [this](const QString &t) {
      frames.append(QJsonDocument::fromJson(t.toUtf8()).object());
    });
    QObject::connect(&socket_, &QWebSocket::disconnected, [this] { closed = true; });
    socket_.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
    EXPECT_TRUE(QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::ConnectedState; }, 5000))
        << "a link to the messaging port " << port;
  }
  void sendRaw(const QString &text) { socket_.sendTextMessage(text); }
  // Numbers the frame itself, replacing any "seq" the caller gave, and picks the reply by that
  // number, so other frames may arrive in between. After five seconds without a reply the test is
  // marked as failed and an empty object is returned, in which the caller's checks find no fields.
  QJsonObject request(QJsonObject frame) {
    const int seq = ++seq_;
    frame.insert("seq", seq);
    sendRaw(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
    QJsonObject reply;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (const QJsonObject &f : frames) {
        if (f.value("op") == "reply" && f.value("seq").toInt() == seq) {
          reply = f;
          return true;
        }
      }
      return false;
    }, 5000)) << "the reply to " << frame.value("op").toString().toStdString();
    return reply;
  }
  // Searches from the oldest frame and removes nothing, so a frame that arrived before the call
  // counts, and a second call for the same op returns the same frame.
  QJsonObject waitFor(const QString &op) {
    QJsonObject found;
    EXPECT_TRUE(QTest::qWaitFor([&] {
      for (const QJsonObject &f : frames) {
        if (f.value("op") == op) {
          found = f;
          return true;
        }
      }
      return false;
    }, 5000)) << "a frame " << op.toStdString();
    return found;
  }
  // The extra fields go in last and can therefore replace the defaults. The appKey is always sent
  // because a login without one is refused as badRequest, as the frame cases at the end show.
  QJsonObject login(const QString &account, const QString &password, const QString &token = QString(),
                    const QJsonObject &extra = {}) {
    QJsonObject frame{{"op", "login"}, {"account", account}, {"password", password}, {"appKey", "a#b"}, {"token", token}};
    for (auto it = extra.begin(); it != extra.end(); ++it) frame.insert(it.key(), it.value());
    return request(frame);
  }
  // The items of the offline batch that follows a sign-in, once its last frame came.
  QList<QJsonObject> offlineItems() {
    // The batch may span several frames, so it waits for the one marked "last" and then gathers
    // the items of all of them in order of arrival. An empty list is thus a real answer and not
    // one that came too early.
    QList<QJsonObject> items;
    const bool last = QTest::qWaitFor([&] {
      for (const QJsonObject &f : frames)
        if (f.value("op") == "offline" && f.value("last").toBool()) return true;
      return false;
    }, 5000);
    EXPECT_TRUE(last) << "the offline batch's last frame";
    for (const QJsonObject &f : frames)
      if (f.value("op") == "offline")
        for (const QJsonValue &v : f.value("items").toArray()) items.append(v.toObject());
    return items;
  }

  QList<QJsonObject> frames;
  bool closed = false;

 private:
  // Declared after frames and closed, so it is destroyed before them: a disconnect signalled while
  // the socket goes away still finds both members alive.
  QWebSocket socket_;
  int seq_ = 0;
};

// Used for the accounts these tests register themselves; the seeded members sign in with the
// password from the build configuration.
const QString kPw = QStringLiteral("s3cret-pw");
const QString kImPw = QString::fromUtf8(BuildConfig::kImPassword);

TEST(Standin, AccountsSurviveARestartWithoutTheirPasswords) {
  QTemporaryDir dir;
  {
    // The block ends the first host before its file is read and before a second host opens the
    // same folder.
    Standin host(dir.path());
    ASSERT_TRUE(host.start());
    EXPECT_EQ(host.accounts().registerAccount("10001", kPw), ImAccountBook::Result::Ok);
  }
  QFile file(QDir(dir.path()).filePath("im_accounts.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains(kPw.toUtf8()));

  Standin again(dir.path());
  ASSERT_TRUE(again.start());
  // The wrong password is tried first, so the Ok that follows shows a comparison and not a book
  // that accepts anything. Registering the account again is refused even with the right password.
  EXPECT_EQ(again.accounts().verify("10001", "wrong"), ImAccountBook::Result::BadPassword);
  EXPECT_EQ(again.accounts().verify("10001", kPw), ImAccountBook::Result::Ok);
  EXPECT_EQ(again.accounts().registerAccount("10001", kPw), ImAccountBook::Result::Exists);
}

TEST(Standin, UnreadableStateIsSetAsideNotLost) {
  QTemporaryDir dir;
  QFile bad(QDir(dir.path()).filePath("im_accounts.json"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // JSON cut off in the middle, as an interrupted write might leave it.
  bad.write("{\"accounts\": {trunc");
  bad.close();
  Standin host(dir.path());
  // The host has not been started: the account book alone must cope with the damaged file and
  // still take a new account.
  EXPECT_EQ(host.accounts().registerAccount("10001", kPw), ImAccountBook::Result::Ok);
  const QStringList aside = QDir(dir.path()).entryList({"im_accounts.json.corrupt-*"});
  ASSERT_EQ(aside.size(), 1);
  QFile kept(QDir(dir.path()).filePath(aside.first()));
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  // The copy has to match byte for byte, so whatever could still be recovered by hand is there.
  EXPECT_EQ(kept.readAll(), QByteArray("{\"accounts\": {trunc"));
}

// What scripts/run reads to know the hosts on its ports: the folder as an
// absolute path, both ports, the process.
TEST(Standin, AboutNamesItsFolderPortsAndProcess) {
  QTemporaryDir dir;
  // The host is given a relative path, so the absolute one expected below must be worked out by
  // the host.
  const QString relative = QDir::current().relativeFilePath(dir.path());
  Standin host(relative);
  ASSERT_TRUE(host.start());
  httplib::Client http("127.0.0.1", host.httpPort());
  auto res = http.Get("/standin/about");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const QJsonObject about = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  EXPECT_EQ(about.value("standin"), true);
  EXPECT_EQ(about.value("data").toString(), QDir(dir.path()).absolutePath());
  EXPECT_EQ(about.value("httpPort").toInt(), host.httpPort());
  EXPECT_EQ(about.value("wsPort").toInt(), host.wsPort());
  // The host runs inside the test program, so the process it names is this one.
  EXPECT_EQ(about.value("pid").toInteger(), QCoreApplication::applicationPid());
}

struct RouteCase {
  const char *name;
  const char *method;
  const char *path;
  int status;
  const char *bodyContains;
  bool unserved = false;  // no route serves it: recorded for the test runner
};

class StandinRoutes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(StandinRoutes, Answer) {
  const RouteCase &c = GetParam();
  QTemporaryDir dir;
  Standin host(dir.path());
  // Registered but never signed in: kicking 10001 answers 200 with "online" false, whereas 20002,
  // which nobody registered, gives 404.
  host.accounts().registerAccount("10001", kPw);
  ASSERT_TRUE(host.start());
  httplib::Client http("127.0.0.1", host.httpPort());
  // The method is wrapped in std::string because comparing two const char pointers would compare
  // addresses.
  auto res = std::string(c.method) == "GET" ? http.Get(c.path) : http.Post(c.path);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, c.status);
  EXPECT_NE(res->body.find(c.bodyContains), std::string::npos) << res->body;
  const std::vector<std::string> unserved = UnservedRequests::take();
  // Refused kicks are served requests, even with 400 or 404. Only the two unknown paths expect an
  // entry, written as the method, a space and the path, such as "POST /API/NoSuchThing".
  EXPECT_EQ(unserved, c.unserved ? std::vector<std::string>{std::string(c.method) + " " + c.path}
                                 : std::vector<std::string>{});
}

// In the malformed case %2F decodes to a slash, so the user is "../x". The names become part of
// the test names, where GoogleTest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandinRoutes,
    ::testing::Values(RouteCase{"help", "GET", "/dl/Help", 200, "帮助中心"},
                      RouteCase{"kickWithoutUser", "POST", "/standin/kick", 400, "\"ok\":false"},
                      RouteCase{"kickMalformedUser", "POST", "/standin/kick?user=..%2Fx", 400, "\"ok\":false"},
                      RouteCase{"kickUnknownUser", "POST", "/standin/kick?user=20002", 404, "no such account"},
                      RouteCase{"kickOfflineUser", "POST", "/standin/kick?user=10001", 200, "\"online\":false"},
                      RouteCase{"unknownPath", "GET", "/nothing/here", 404, "", true},
                      RouteCase{"unknownPostPath", "POST", "/API/NoSuchThing", 404, "", true}),
    [](const auto &info) { return std::string(info.param.name); });

class StandinMessaging : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<Standin>(dir.path());
    // The host must be listening before the tokens are fetched, because they are asked for over
    // its HTTP port.
    ASSERT_TRUE(host->start());
    zhang = imseed::apiToken(host->httpPort(), imseed::kZhang);
    li = imseed::apiToken(host->httpPort(), imseed::kLi);
    ASSERT_FALSE(zhang.isEmpty() || li.isEmpty());
  }
  // Declared before the host, so the folder outlives it. A test can also drop the host and build
  // another on the same state.
  QTemporaryDir dir;
  std::unique_ptr<Standin> host;
  QString zhang, li;  // API sessions of 100231 and 1002417
};

TEST_F(StandinMessaging, AdminKickTellsTheSocketAndClosesIt) {
  WsPeer peer(host->wsPort());
  ASSERT_TRUE(peer.login("100231", kImPw, zhang).value("ok").toBool());
  httplib::Client http("127.0.0.1", host->httpPort());
  auto res = http.Post("/standin/kick?user=100231");
  ASSERT_TRUE(res);
  EXPECT_NE(res->body.find("\"online\":true"), std::string::npos);
  // The HTTP call above blocks without running the event loop, so the peer only sees the frame and
  // the closing once these waits run it.
  EXPECT_EQ(peer.waitFor("kicked").value("reason").toString(), "otherDevice");
  EXPECT_TRUE(QTest::qWaitFor([&] { return peer.closed; }, 5000));
  EXPECT_FALSE(host->hub().isOnline("100231"));
}

TEST_F(StandinMessaging, SecondSignInEndsTheFirst) {
  WsPeer first(host->wsPort()), second(host->wsPort());
  ASSERT_TRUE(first.login("100231", kImPw, zhang).value("ok").toBool());
  ASSERT_TRUE(second.login("100231", kImPw, zhang).value("ok").toBool());
  EXPECT_FALSE(first.waitFor("kicked").isEmpty());
  // Gives a close wrongly sent to the second socket a chance to arrive; without it, closed could
  // be false merely because no event had been handled yet.
  QCoreApplication::processEvents();
  EXPECT_FALSE(second.closed);
  EXPECT_TRUE(host->hub().isOnline("100231"));
}

TEST_F(StandinMessaging, TheSenderIsTheSignedInAccountWhateverTheFrameSays) {
  WsPeer alice(host->wsPort()), bob(host->wsPort()), stranger(host->wsPort());
  ASSERT_TRUE(alice.login("100231", kImPw, zhang).value("ok").toBool());
  ASSERT_TRUE(bob.login("1002417", kImPw, li).value("ok").toBool());
  // The frame claims to come from 99999, while the receiver must see 100231, the account that
  // signed in on the socket.
  const QJsonObject msg{{"op", "msg"}, {"id", "m-1"}, {"to", "1002417"}, {"chatType", 0}, {"from", "99999"}, {"body", QJsonObject{{"kind", 1}, {"text", "你好"}}}};
  const QJsonObject sent = alice.request(msg);
  EXPECT_TRUE(sent.value("delivered").toBool());
  const QJsonObject got = bob.waitFor("msg");
  EXPECT_EQ(got.value("from").toString(), "100231");
  EXPECT_EQ(got.value("body").toObject().value("text").toString(), QStringLiteral("你好"));
  // The id is compared with the one in the sender's reply and not with "m-1", so both sides must
  // agree on whatever id the host settles on.
  EXPECT_EQ(got.value("id"), sent.value("id"));
  // The same frame from a connected peer that never signed in is refused.
  EXPECT_EQ(stranger.request(msg).value("code").toString(), "notLoggedIn");
}

TEST_F(StandinMessaging, GroupsListTheSeedGroupsOfTheSignedInAccountOnly) {
  WsPeer peer(host->wsPort());
  // Asked before the login on purpose: being connected is not enough to list groups.
  EXPECT_EQ(peer.request({{"op", "groups"}}).value("code").toString(), "notLoggedIn");
  ASSERT_TRUE(peer.login("1002417", kImPw, li).value("ok").toBool());
  const QJsonObject reply = peer.request({{"op", "groups"}});
  EXPECT_TRUE(reply.value("ok").toBool());
  EXPECT_EQ(reply.value("groups").toArray(),
            (QJsonArray{QJsonObject{{"groupId", "1445330000001"},
                                    {"title", QStringLiteral("诚信商友会")},
                                    {"owner", "100231"},
                                    {"isPublic", true},
                                    {"members", QJsonArray{"100231", "1002417"}},
                                    {"muted", false}}}));
  // A member of no group gets an empty list, not an error.
  host->hub().setGroups({{"9", "别的群", {"1002417"}}});
  // Group 9 has 1002417 as its only member, so 100231 now belongs to none.
  WsPeer other(host->wsPort());
  ASSERT_TRUE(other.login("100231", kImPw, zhang).value("ok").toBool());
  const QJsonObject none = other.request({{"op", "groups"}});
  EXPECT_TRUE(none.value("ok").toBool());
  // toArray() also gives an empty array when the key is missing, so the type is checked
  // separately.
  EXPECT_TRUE(none.value("groups").isArray());
  EXPECT_TRUE(none.value("groups").toArray().isEmpty());
}

// The robot greets a member once: his first sign-in brings its menu, queued
// and confirmed as any message; a copy that keeps no chats of his yet gets the
// kept menu again (no qid), under the same id; any other sign-in gets nothing,
// after a restart too, so a member who deleted the robot's chat does not get
// it back.
TEST_F(StandinMessaging, TheRobotGreetsAMemberOnceAndOnlyNewCopiesAgain) {
  // Set before the first sign-in, and set again on the host built after the restart below.
  host->hub().setRobotGreetings(true);
  const QString robot = QStringLiteral("robot_xiaocheng");
  const QJsonObject fresh{{"freshStore", true}};
  auto greetings = [&](WsPeer &peer) {
    QList<QJsonObject> found;
    for (const QJsonObject &item : peer.offlineItems())
      if (item.value("from").toString() == robot) found.append(item);
    return found;
  };
  QString firstId;
  {
    WsPeer first(host->wsPort());
    ASSERT_TRUE(first.login("100231", kImPw, zhang, fresh).value("ok").toBool());
    const QList<QJsonObject> got = greetings(first);
    ASSERT_EQ(got.size(), 1);
    firstId = got.first().value("id").toString();
    EXPECT_EQ(got.first().value("body").toObject().value("text").toString(), QStringLiteral("您好，请选择您要了解的内容"));
    // A qid marks an item that waits in the queue for confirmation; isDouble() is how Qt tells a
    // JSON number.
    ASSERT_TRUE(got.first().value("qid").isDouble());
    // The confirmation has to come before the steps below, whose first one expects that nothing is
    // left to deliver.
    EXPECT_TRUE(first.request({{"op", "ack"}, {"qids", QJsonArray{got.first().value("qid")}}}).value("ok").toBool());
  }
  struct Step {
    const char *name;
    bool freshStore;
    bool restartFirst;
    int greetings;
  };
  // The steps run in order on the same state. Only the third restarts the host, and the fourth
  // goes on with that restarted one.
  const Step steps[] = {{"the same copy again", false, false, 0},
                        {"a new copy", true, false, 1},
                        {"the same copy after a restart", false, true, 0},
                        {"a new copy after a restart", true, false, 1}};
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    if (step.restartFirst) {
      // The old host is destroyed first. With the assignment alone, the new host would be built on
      // the folder while the old one was still using it.
      host.reset();
      host = std::make_unique<Standin>(dir.path());
      host->hub().setRobotGreetings(true);
      ASSERT_TRUE(host->start());
    }
    WsPeer peer(host->wsPort());
    ASSERT_TRUE(peer.login("100231", kImPw, zhang, step.freshStore ? fresh : QJsonObject()).value("ok").toBool());
    const QList<QJsonObject> got = greetings(peer);
    ASSERT_EQ(got.size(), step.greetings);
    if (step.greetings) {
      // The kept menu comes under its first id and without a qid, so it was not queued a second
      // time.
      EXPECT_EQ(got.first().value("id").toString(), firstId);
      EXPECT_FALSE(got.first().contains("qid"));
    }
  }
}

TEST(StandinSeedGroups, UnreadableOrBrokenEntriesGiveNoGroups) {
  QTemporaryDir dir;
  struct Case {
    const char *name;
    const char *content;  // nullptr: no file
    int groups;
  };
  // In the last case the first entry has no groupId and the 3 is no object, so both are dropped.
  // Group 7 stays, but of its members "1", the number 2 and an empty string only "1" is kept.
  const Case cases[] = {{"missing", nullptr, 0},
                        {"notJson", "{{", 0},
                        {"object", R"({"groupId":"1"})", 0},
                        {"entries", R"([{"title":"无编号","members":["1"]},{"groupId":"7","members":["1",2,""]},3])", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QString::fromLatin1(c.name) + ".json");
    if (c.content) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(c.content);
    }
    const QList<SeedData::Group> groups = SeedData::loadGroups(path);
    // An assertion and not an expectation, because first() below must not be called on an empty
    // list.
    ASSERT_EQ(groups.size(), c.groups);
    if (c.groups) EXPECT_EQ(groups.first().members, QStringList{"1"});
  }
  // The shipped fixture names members of the member fixture.
  EXPECT_EQ(SeedData::loadGroups().size(), 3);
}

struct FrameCase {
  const char *name;
  QString text;
  const char *code;
};

// Takes only the parameter interface, because StandinMessaging already derives from Test and
// TestWithParam would bring in a second Test base.
class StandinFrames : public StandinMessaging, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(StandinFrames, MalformedFramesAreRefusedAndTheSocketStaysUsable) {
  WsPeer peer(host->wsPort());
  // Sent raw, because request() would add a "seq" and so repair one of the faults being tested.
  peer.sendRaw(GetParam().text);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !peer.frames.isEmpty(); }, 5000)) << "the refusal";
  ASSERT_EQ(peer.frames.size(), 1);
  // The default of true makes a refusal without an "ok" field fail here.
  EXPECT_FALSE(peer.frames.first().value("ok").toBool(true));
  EXPECT_EQ(peer.frames.first().value("code").toString(), GetParam().code);
  // The ping goes over the same socket, which shows that the refusal did not close it.
  EXPECT_TRUE(peer.request({{"op", "ping"}}).value("ok").toBool());
}

// Each text is wrong in one way: no JSON, no object, no seq, an op nobody knows, a login without
// its appKey, or an account name with a slash in it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandinFrames,
    ::testing::Values(FrameCase{"notJson", "hello", "badRequest"},
                      FrameCase{"array", "[1]", "badRequest"},
                      FrameCase{"noSeq", R"({"op":"ping"})", "badRequest"},
                      FrameCase{"unknownOp", R"({"op":"explode","seq":7})", "unknownOp"},
                      FrameCase{"loginWithoutAppKey", R"({"op":"login","seq":100,"account":"10001","password":"s3cret-pw"})", "badRequest"},
                      FrameCase{"registerBadAccount", R"({"op":"register","seq":100,"account":"a/b","password":"x","appKey":"a#b"})", "badRequest"}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
