// The group fetch of the messaging client: against the stand-in host with its
// seed groups, and against a scripted host whose "groups" replies are broken.
#include "BuildConfig.h"
#include "Clock.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImHub.h"
#include "ImSeedSession.h"
#include "Standin.h"
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWebSocket>
#include <QWebSocketServer>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>

// Each test gets its own host and client, signs in over a local socket and calls fetchGroups,
// which records the list, the error and the thread of the completion. ImGroupsTest talks to the
// full Standin, while ImGroupsBrokenReplyTest swaps in a client pointed at ScriptedGroupsHost,
// which sends back the JSON of the case. Lists are compared as ImGroup values or as "id:title"
// texts. PrintTo makes gtest print groups in that same form, and it stays outside the unnamed
// namespace because gtest finds it by the namespace of ImGroup.
void PrintTo(const ImGroup &g, std::ostream *os) { *os << g.groupId.toStdString() << ":" << g.title.toStdString(); }

namespace {

const QString kImGroupsPassword = QString::fromUtf8(BuildConfig::kImPassword);

struct Fetched {
  ImGroupList groups;
  ImError error;
  bool onMainThread = false;
};

// The result is empty only when no completion came in time, so callers assert on it before they
// dereference it.
std::optional<Fetched> fetchGroups(ImChatService &chat) {
  std::optional<Fetched> out;
  chat.fetchMyGroupsAsync([&](const ImGroupList &groups, const ImError &e) {
    out = Fetched{groups, e, QThread::currentThread() == QCoreApplication::instance()->thread()};
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 5000)) << "the groups fetched";
  return out;
}

// "id:title" of each group, in order.
QStringList idsAndTitles(const ImGroupList &groups) {
  QStringList out;
  for (const ImGroup &g : groups) out << g.groupId + ":" + g.title;
  return out;
}

[[nodiscard]] bool signIn(ImChatService &chat, const QString &account, const QString &token = QString()) {
  // Set before signIn so that the token is in place when the request goes out. The scripted host
  // needs none, hence the empty default.
  chat.setSessionToken(token);
  bool done = false, ok = false;
  chat.signIn(account, kImGroupsPassword, [&](const QVariantMap &, const ImError &e) {
    ok = !e.isError();
    done = true;
  });
  EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000)) << "an answer to the sign-in of " << account.toStdString();
  return done && ok;
}

std::unique_ptr<ImClient> makeClient(const QString &url) {
  auto c = std::make_unique<ImClient>(QStringLiteral("groupsTest"));
  // The address comes before the start, so the client never starts without knowing its host.
  c->setHostAddress(QUrl(url));
  c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  return c;
}

// A client on the virtual clock, signed out, talking to a fresh stand-in.
class ImGroupsTest : public ::testing::Test {
 protected:
  // The body runs after the member initialisers, so the clock object exists by now, and it is
  // installed before SetUp starts the host and the client.
  ImGroupsTest() { Clock::install(clock); }
  ~ImGroupsTest() override {
    // The client goes before the host it talks to, and both go while the virtual clock is still
    // installed.
    client.reset();
    host.reset();
    Clock::install(nullptr);
  }
  void SetUp() override {
    ASSERT_TRUE(host->start());
    // The port is read after start() has succeeded, and the address is built from it.
    client = makeClient(QStringLiteral("ws://127.0.0.1:%1/").arg(host->wsPort()));
  }

  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>();
  // Declared before the host, which keeps its data here, so the folder exists first and is removed
  // last.
  QTemporaryDir dir;
  std::unique_ptr<Standin> host = std::make_unique<Standin>(dir.path());
  std::unique_ptr<ImClient> client;
  bool signInAs(const imseed::Member &m) {
    // The token is asked of the host's HTTP port and then used for the sign-in on its socket.
    return signIn(client->chatService(), m.cruID, imseed::apiToken(host->httpPort(), m));
  }
};

TEST_F(ImGroupsTest, SeedMembersGetTheirOwnGroupsOnly) {
  struct Case {
    imseed::Member member;
    QStringList expected;
  };
  const Case cases[] = {
      {imseed::kZhang, {"1445330000001:诚信商友会", "1445330000002:北京创业交流群"}},
      {imseed::kLi, {"1445330000001:诚信商友会"}},
      {imseed::kLiu, {"1445330000003:诚信圈·北京"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.member.cruID);
    // One client serves all the rows, so the member of the previous row has to be signed out
    // first.
    client->chatService().signOut(false);
    ASSERT_TRUE(signInAs(c.member));
    const auto got = fetchGroups(client->chatService());
    ASSERT_TRUE(got);
    EXPECT_FALSE(got->error.isError()) << got->error.description().toStdString();
    EXPECT_EQ(idsAndTitles(got->groups), c.expected);
    EXPECT_TRUE(got->onMainThread);
    // The joined groups stay known for the screens that ask without waiting.
    EXPECT_EQ(idsAndTitles(client->chatService().joinedGroups()), c.expected);
  }
  // Owner, members and the public flag come along.
  client->chatService().signOut(false);
  ASSERT_TRUE(signInAs(imseed::kLi));
  const auto got = fetchGroups(client->chatService());
  // The size is part of the assertion because the lines below index the first entry.
  ASSERT_TRUE(got && got->groups.size() == 1);
  EXPECT_EQ(got->groups[0].ownerAccount, "100231");
  EXPECT_EQ(got->groups[0].memberAccounts, QStringList({"100231", "1002417"}));
  EXPECT_TRUE(got->groups[0].isPublicGroup);
  EXPECT_TRUE(got->groups[0].pushEnabled);
}

TEST_F(ImGroupsTest, SignedOutFailsWithoutAskingTheHost) {
  // Nobody has signed in. The failure still has to come through the completion, on the main
  // thread, and not be dropped.
  const auto got = fetchGroups(client->chatService());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->error.code(), ImError::NotLoggedIn);
  EXPECT_TRUE(got->groups.isEmpty());
  EXPECT_TRUE(got->onMainThread);
}

TEST_F(ImGroupsTest, GroupsSetOnTheHostAreListedWithTheirIdsAsTexts) {
  // The two ids are equal as numbers and differ only as texts. 刘洋 is in "0123" alone, so losing
  // the leading zero anywhere on the way would show in the listed id.
  host->hub().setGroups({{"0123", "零开头", {"100264"}}, {"123", "不是同一个", {"100231"}}});
  ASSERT_TRUE(signInAs(imseed::kLiu));
  const auto got = fetchGroups(client->chatService());
  ASSERT_TRUE(got);
  EXPECT_EQ(idsAndTitles(got->groups), QStringList{"0123:零开头"});
}

TEST_F(ImGroupsTest, AFetchFromAWorkerThreadCompletesOnTheMainThread) {
  ASSERT_TRUE(signInAs(imseed::kLi));
  std::optional<Fetched> out;
  // The worker only issues the fetch and does not wait for it. The completion writes out on the
  // main thread, the same one that polls it, so no atomic is needed here.
  QThread *worker = QThread::create([&] {
    client->chatService().fetchMyGroupsAsync([&](const ImGroupList &groups, const ImError &e) {
      out = Fetched{groups, e, QThread::currentThread() == QCoreApplication::instance()->thread()};
    });
  });
  worker->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return out.has_value(); }, 5000));
  worker->wait();
  delete worker;
  EXPECT_TRUE(out->onMainThread);
  EXPECT_EQ(out->groups.size(), 1);
}

// Signs anyone in, then answers "groups" with a scripted reply carrying the request's seq.
class ScriptedGroupsHost {
 public:
  explicit ScriptedGroupsHost(QJsonObject groupsReply)
      : reply_(std::move(groupsReply)), server_("scripted", QWebSocketServer::NonSecureMode) {
    // Port 0 lets the system pick a free one, which url() reads back from the server.
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      QWebSocket *s = server_.nextPendingConnection();
      QObject::connect(s, &QWebSocket::textMessageReceived, [this, s](const QString &text) {
        const QJsonObject frame = QJsonDocument::fromJson(text.toUtf8()).object();
        // Anything but "groups" is answered as a successful sign-in. The case's reply is copied,
        // so the inserts below leave reply_ as it was for a later request.
        QJsonObject answer = frame.value("op") == "groups" ? reply_ : QJsonObject{{"ok", true}, {"loginTime", 1}};
        answer.insert("op", "reply");
        answer.insert("seq", frame.value("seq"));
        s->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
      });
    });
  }
  QString url() const { return QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort()); }

 private:
  QJsonObject reply_;
  QWebSocketServer server_;
};

struct BrokenCase {
  const char *name;
  QJsonObject reply;
  ImError::Code code;
  ImGroupList groups;
};

class ImGroupsBrokenReplyTest : public ImGroupsTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(ImGroupsBrokenReplyTest, EndsInAnErrorOrTheReadableEntries) {
  ScriptedGroupsHost scripted(GetParam().reply);
  client = makeClient(scripted.url());
  ASSERT_TRUE(signIn(client->chatService(), "100231"));
  const auto got = fetchGroups(client->chatService());
  ASSERT_TRUE(got);
  EXPECT_EQ(got->error.code(), GetParam().code);
  EXPECT_EQ(got->groups, GetParam().groups);
}

// The first three cases say ok but bring no array, which is BadReply, while a refusal keeps the
// host's own code. In badEntriesLeftOut two of seven entries survive: a number, a text, and
// objects whose id is absent, not a text or empty are dropped. Entry "88" stays although its title
// is a number, and the title is read as empty, so a bad title alone does not cost a group its
// place.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImGroupsBrokenReplyTest,
    ::testing::Values(
        BrokenCase{"noList", {{"ok", true}}, ImError::BadReply, {}},
        BrokenCase{"listIsText", {{"ok", true}, {"groups", "1445330000001"}}, ImError::BadReply, {}},
        BrokenCase{"listIsObject", {{"ok", true}, {"groups", QJsonObject{{"groupId", "1"}}}}, ImError::BadReply, {}},
        BrokenCase{"refused", {{"ok", false}, {"code", "notLoggedIn"}}, ImError::NotLoggedIn, {}},
        BrokenCase{"badEntriesLeftOut",
                   {{"ok", true},
                    {"groups", QJsonArray{7, "x", QJsonObject{{"title", "无编号"}}, QJsonObject{{"groupId", 42}},
                                          QJsonObject{{"groupId", ""}}, QJsonObject{{"groupId", "88"}, {"title", 5}},
                                          QJsonObject{{"groupId", "99"}, {"title", "好友群"}}}}},
                   ImError::None,
                   {{"88", "", {}, {}}, {"99", "好友群", {}, {}}}}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
