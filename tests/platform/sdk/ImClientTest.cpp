// The messaging client against the stand-in messaging host on ephemeral ports.
#include "BuildConfig.h"
#include "Clock.h"
#include "ImAccountBook.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImHub.h"
#include "Preferences.h"
#include "ImSeedSession.h"
#include "Standin.h"
#include "StandinStore.h"
#include <QJsonObject>
#include "Value.h"
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <httplib.h>

namespace {

// Turns callbacks into short strings in arrival order, so a test can compare a whole sequence or
// look for one entry.
struct Recorder : ImChatListener {
  QStringList events;
  bool offMainThread = false;
  // The thread flag latches: one callback off the application's thread leaves it true for good, so
  // a single check at the end of a test covers every event recorded before it.
  void add(const QString &e) {
    events << e;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) offMainThread = true;
  }
  bool has(const QString &e) const { return events.contains(e); }
  // A failure carries its description after the same prefix, so looking up "login:ok" matches a
  // successful sign-in only.
  void onLoginCompleted(const QVariantMap &, const ImError &e) override { add(e.isError() ? "login:" + e.description() : "login:ok"); }
  void onLogoffCompleted(const ImError &) override { add("logoff"); }
  void onLoggedInElsewhere() override { add("elsewhere"); }
  void onAccountRemoved() override { add("removed"); }
  void onReconnecting() override { add("reconnecting"); }
  void onReconnected() override { add("reconnected"); }
  void onAccountRegistered(const QString &a, const QString &, const ImError &e) override {
    add("registered:" + a + (e.isError() ? ":" + e.description() : QString()));
  }
};

const QString kPassword = QString::fromUtf8(BuildConfig::kImPassword);

// GoogleTest builds a new fixture for each test, so directory, host, clock and clients are not
// shared between tests.
class ImClientTest : public ::testing::Test {
 protected:
  // The order matters: the clock is installed before anything that may read it is built, the host
  // must run before its ports can be read, and the token must exist before makeClient hands it to
  // a client. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    clock = std::make_shared<VirtualClock>();
    Clock::install(clock);
    host = std::make_unique<Standin>(dir.path());
    ASSERT_TRUE(host->start());
    token = imseed::apiToken(host->httpPort(), imseed::kZhang);
    ASSERT_FALSE(token.isEmpty());
    a = makeClient("devA");
    a->chatService().attachListener(&recA);
  }
  // Clients go before the host, so that stopping the host is not seen by a live client as a
  // dropped connection. The clock is uninstalled last, once nothing built on it remains.
  void TearDown() override {
    a.reset();
    b.reset();
    host.reset();
    Clock::install(nullptr);
  }
  // Needs a running host, because the socket port is read at the time of the call. The name stands
  // for a device: a second client made with the same name finds what the first one kept, which the
  // auto-login and push-option tests depend on. Every client gets the same session token, and no
  // listener is attached here.
  std::unique_ptr<ImClient> makeClient(const QString &name) {
    auto c = std::make_unique<ImClient>(name);
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host->wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(token);
    return c;
  }
  // Makes the asynchronous call look synchronous by running the event loop until the callback
  // fires, for up to 5 seconds. A timeout is recorded as a non-fatal failure and the
  // default-constructed error is returned.
  ImError registerSync(ImClient &c, const QString &account, const QString &password) {
    ImError result;
    bool done = false;
    c.chatService().registerAccount(account, password, [&](const QString &, const QString &, const ImError &e) {
      result = e;
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    return result;
  }
  ImError signInSync(ImClient &c, const QString &account, const QString &password) {
    ImError result;
    bool done = false;
    c.chatService().signIn(account, password, [&](const QVariantMap &, const ImError &e) {
      result = e;
      done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
    return result;
  }
  // The fatal assertion returns from this helper only; the calling test goes on with the failure
  // recorded.
  void signedIn(ImClient &c, const QString &account = "100231") {
    ASSERT_FALSE(signInSync(c, account, kPassword).isError());
  }

  QTemporaryDir dir;
  QString token;  // 张伟's (100231) API session
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> host;
  // The second client stays null except in the two-device test.
  std::unique_ptr<ImClient> a, b;
  Recorder recA, recB;
};

TEST_F(ImClientTest, RegisterCreatesTheAccountOnceAndTellsListeners) {
  // A member whose messaging account is missing may make it, with a session of their own.
  host->store().update("im_accounts", [](QJsonObject &doc) {
    QJsonObject accounts = doc.value("accounts").toObject();
    accounts.remove("100231");
    // QJsonObject has value semantics, so the edited accounts object is a copy and must be put
    // back for the removal to reach the document.
    doc.insert("accounts", accounts);
    return true;
  });
  ASSERT_FALSE(host->accounts().exists("100231"));
  EXPECT_FALSE(registerSync(*a, "100231", kPassword).isError());
  EXPECT_TRUE(host->accounts().exists("100231"));
  EXPECT_EQ(registerSync(*a, "100231", kPassword).code(), ImError::AccountExists);
  // Listener events are awaited separately from the completion callbacks. Once both are in, the
  // exact list also proves their order: success first, then the duplicate.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recA.events.size() == 2; }, 5000));
  EXPECT_EQ(recA.events, QStringList({"registered:100231", "registered:100231:帐号已存在"}));
  EXPECT_FALSE(recA.offMainThread);
}

// The name becomes the suffix of the generated test, so it must be unique and hold only letters,
// digits or underscores.
struct SignInCase {
  const char *name;
  bool started;
  QString account;
  QString password;
  ImError::Code expected;
};

class ImSignInTest : public ImClientTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(ImSignInTest, OutcomeArrivesLaterOnTheMainThread) {
  const SignInCase &c = GetParam();
  // This replacement client gets no host address, no key and no token, and it is never started.
  if (!c.started) a = std::make_unique<ImClient>("fresh");
  bool returned = false, calledEarly = false, offMain = false, done = false;
  ImError error;
  a->chatService().signIn(c.account, c.password, [&](const QVariantMap &info, const ImError &e) {
    // If the callback ran inside signIn, returned would still be false and calledEarly would
    // become true. Coming later from the event loop, it finds returned already set.
    calledEarly = !returned;
    offMain = QThread::currentThread() != QCoreApplication::instance()->thread();
    error = e;
    done = true;
    if (!e.isError()) {
      EXPECT_EQ(info.value("username").toString(), c.account);
    }
  });
  returned = true;
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_FALSE(calledEarly);
  EXPECT_FALSE(offMain);
  EXPECT_EQ(error.code(), c.expected) << error.description().toStdString();
  EXPECT_EQ(a->chatService().isLoggedIn(), c.expected == ImError::None);
  // The hub is asked about the token's own account in every case, even when the sign-in named
  // another one, so no refused attempt may bring it online.
  EXPECT_EQ(host->hub().isOnline("100231"), c.expected == ImError::None);
}

// The someoneElsesAccount case differs from ok in the account alone, so its refusal comes from the
// session belonging to 100231 and not from the password.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImSignInTest,
    ::testing::Values(SignInCase{"ok", true, "100231", kPassword, ImError::None},
                      SignInCase{"wrongPassword", true, "100231", "not-the-password", ImError::WrongPassword},
                      SignInCase{"someoneElsesAccount", true, "1002417", kPassword, ImError::Unauthorized},
                      SignInCase{"malformedAccount", true, "../10000001", kPassword, ImError::InvalidArgument},
                      SignInCase{"emptyPassword", true, "100231", "", ImError::InvalidArgument},
                      SignInCase{"notStarted", false, "100231", kPassword, ImError::NotStarted}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(ImClientTest, SecondSignInReportsAlreadyLoggedInWithTheExactText) {
  signedIn(*a);
  const ImError e = signInSync(*a, "100231", kPassword);
  EXPECT_EQ(e.description(), QStringLiteral("Already logged in."));
  EXPECT_TRUE(a->chatService().isLoggedIn());
}

TEST_F(ImClientTest, AutoLoginSignsInAtTheNextLaunchUntilSignOut) {
  signedIn(*a);
  a->chatService().setAutoLoginEnabled(true);
  // The password is kept in the secure store, never in the preferences file.
  for (const QString &k : Preferences::standard().keys()) {
    EXPECT_FALSE(Value::str(Preferences::standard().objectForKey(k)).contains(kPassword)) << k.toStdString();
  }
  a->appWillTerminate();
  a.reset();

  // The same device name is what lets the new client find the saved login.
  a = makeClient("devA");
  Recorder rec;
  // Attached before the launch call, because an automatic sign-in has no callback of its own and
  // its outcome is seen through the listener.
  a->chatService().attachListener(&rec);
  EXPECT_TRUE(a->chatService().autoLoginEnabled());
  a->appDidFinishLaunching({});
  ASSERT_TRUE(QTest::qWaitFor([&] { return rec.has("login:ok"); }, 5000));
  EXPECT_EQ(a->chatService().currentLogin().value("username").toString(), "100231");

  EXPECT_FALSE(a->chatService().signOut(false).isError());
  EXPECT_FALSE(a->chatService().autoLoginEnabled());
  a.reset();
  a = makeClient("devA");
  a->appDidFinishLaunching({});
  EXPECT_EQ(a->chatService().state(), ImChatService::State::LoggedOut);
}

TEST_F(ImClientTest, SignOutEndsTheSessionOnTheHostAndMayBeRepeated) {
  signedIn(*a);
  EXPECT_FALSE(a->chatService().signOut(true).isError());
  EXPECT_FALSE(a->chatService().isLoggedIn());
  EXPECT_TRUE(a->chatService().currentLogin().isEmpty());
  // The client's state is checked at once above, but the host learns of the sign-out over the
  // connection and needs time.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host->hub().isOnline("100231"); }, 5000));
  EXPECT_FALSE(a->chatService().signOut(false).isError());
  ASSERT_TRUE(QTest::qWaitFor([&] { return recA.has("logoff"); }, 5000));
  // The second sign-out succeeds without telling listeners again.
  EXPECT_EQ(recA.events.count("logoff"), 1);
}

TEST_F(ImClientTest, SignOutAsyncCompletesAfterTheHostLetGo) {
  signedIn(*a);
  bool done = false;
  // The flag is set even on an error, so a failed sign-out shows up as the failed expectation and
  // not as a timeout.
  a->chatService().signOutAsync(true, [&](const ImError &e) {
    EXPECT_FALSE(e.isError());
    done = true;
  });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_FALSE(a->chatService().isLoggedIn());
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host->hub().isOnline("100231"); }, 5000));
}

TEST_F(ImClientTest, SignInOnASecondDeviceSignsTheFirstOutForGood) {
  signedIn(*a);
  b = makeClient("devB");
  b->chatService().attachListener(&recB);
  ASSERT_FALSE(signInSync(*b, "100231", kPassword).isError());
  ASSERT_TRUE(QTest::qWaitFor([&] { return recA.has("elsewhere"); }, 5000));
  EXPECT_FALSE(recA.offMainThread);
  EXPECT_FALSE(a->chatService().isLoggedIn());
  // Unlike a dropped connection, being replaced by another device must not schedule a retry.
  EXPECT_FALSE(a->chatService().isReconnectScheduled());
  // No reconnection fight: after a long while the second device still holds the account.
  clock->advance(120);
  // Runs whatever the clock jump made due, so a wrongly kept retry would have its chance to show.
  QCoreApplication::processEvents();
  EXPECT_FALSE(a->chatService().isLoggedIn());
  EXPECT_TRUE(b->chatService().isLoggedIn());
  EXPECT_FALSE(recB.has("elsewhere"));
  EXPECT_FALSE(a->chatService().signOut(false).isError());  // the hub's forced log-off
}

TEST_F(ImClientTest, AdminKickDeliversLoggedInElsewhere) {
  signedIn(*a);
  httplib::Client http("127.0.0.1", host->httpPort());
  auto res = http.Post("/standin/kick?user=100231");
  // The result is empty when the request itself fails, so it must be tested before the status is
  // read.
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recA.has("elsewhere"); }, 5000));
  EXPECT_FALSE(recA.offMainThread);
  EXPECT_FALSE(a->chatService().isLoggedIn());
}

// Removes another listener from inside a notification, while the service is still going through
// its listeners. Both pointers must be set before the event arrives.
struct Detacher : Recorder {
  ImChatService *service = nullptr;
  ImChatListener *victim = nullptr;
  void onLoggedInElsewhere() override {
    Recorder::onLoggedInElsewhere();
    service->detachListener(victim);
  }
};

TEST_F(ImClientTest, DetachedAndDestroyedListenersHearNothing) {
  signedIn(*a);
  // The login event must be delivered before the listeners are changed; otherwise it could land in
  // one attached below and spoil the empty-list checks.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recA.has("login:ok"); }, 5000));
  Recorder detached, second;
  a->chatService().attachListener(&detached);
  a->chatService().detachListener(&detached);
  Detacher first;
  first.service = &a->chatService();
  first.victim = &second;
  a->chatService().detachListener(&recA);
  // Attached ahead of second on purpose: the test counts on first being called earlier, so that
  // second is gone before its turn.
  a->chatService().attachListener(&first);
  a->chatService().attachListener(&second);
  auto gone = std::make_unique<Recorder>();
  a->chatService().attachListener(gone.get());
  gone.reset();  // leaves the service by itself

  host->hub().kick("100231");
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.has("elsewhere"); }, 5000));
  // One more pass of the event loop lets any stray notification arrive before the lists are
  // checked for being empty.
  QCoreApplication::processEvents();
  EXPECT_TRUE(detached.events.isEmpty());
  EXPECT_TRUE(second.events.isEmpty());
}

TEST_F(ImClientTest, DroppedConnectionReconnectsWithBackOff) {
  signedIn(*a);
  ImChatService &chat = a->chatService();
  // Saved because the client keeps dialling the address it was given, so the restarted host must
  // listen on the same port.
  const quint16 wsPort = host->wsPort();
  host->stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return recA.has("reconnecting") && chat.isReconnectScheduled(); }, 5000));
  // A lost connection does not end the login: the client still counts as logged in while it is
  // reconnecting.
  EXPECT_TRUE(chat.isLoggedIn());
  EXPECT_EQ(chat.state(), ImChatService::State::Reconnecting);

  clock->advance(ImChatService::kFirstRetrySeconds);  // first attempt: host still down
  // The failed attempt must have scheduled the next one before the clock moves again, or the
  // advance would have nothing to trigger.
  ASSERT_TRUE(QTest::qWaitFor([&] { return chat.isReconnectScheduled(); }, 5000));
  EXPECT_FALSE(recA.has("reconnected"));

  ASSERT_TRUE(host->start(0, wsPort));
  // The wait doubles after a failure: with a first delay of d, the attempts fall at d and at d +
  // 2d = 3d of virtual time after the drop.
  clock->advance(ImChatService::kFirstRetrySeconds * 2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return recA.has("reconnected"); }, 5000));
  EXPECT_EQ(chat.state(), ImChatService::State::LoggedIn);
  EXPECT_TRUE(host->hub().isOnline("100231"));
  EXPECT_FALSE(recA.offMainThread);
}

TEST_F(ImClientTest, ReconnectRefusedByTheHostSignsOut) {
  signedIn(*a);
  ImChatService &chat = a->chatService();
  // Another host state where the account no longer exists.
  const quint16 wsPort = host->wsPort();
  host.reset();
  QTemporaryDir other;
  host = std::make_unique<Standin>(other.path());
  ASSERT_TRUE(QTest::qWaitFor([&] { return chat.isReconnectScheduled(); }, 5000));
  ASSERT_TRUE(host->start(0, wsPort));
  clock->advance(ImChatService::kFirstRetrySeconds);
  // A refusal by a reachable host ends the login, where an unreachable host only leads to another
  // retry.
  ASSERT_TRUE(QTest::qWaitFor([&] { return recA.has("removed"); }, 5000));
  EXPECT_FALSE(chat.isLoggedIn());
  EXPECT_FALSE(chat.isReconnectScheduled());
}

TEST_F(ImClientTest, PushOptionsAreKeptOnTheDeviceAndTheHostNamesTheSenderFromHisRecord) {
  signedIn(*a);
  ImPushOptions o;
  o.pushNickname = QStringLiteral("张三");
  o.alertStyle = 0;
  o.quietMode = 0;
  bool done = false;
  // The flag turns true on success only, so an error here appears as a timeout.
  a->chatService().updatePushOptionsAsync(o, [&](const ImError &e) { done = !e.isError(); });
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  EXPECT_EQ(a->chatService().pushOptions(), o);
  // This client never signs in, so the options it reports come from what the device kept and not
  // from the host.
  auto again = makeClient("devA");
  EXPECT_EQ(again->chatService().pushOptions(), o);
  // The host keeps the name of the sender's own record, not the one the frame carried.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !host->accounts().pushOptions("100231").isEmpty(); }, 5000));
  EXPECT_EQ(host->accounts().pushOptions("100231").value("pushNickname").toString(), QStringLiteral("张伟"));
}

TEST_F(ImClientTest, CallsFromAWorkerThreadCompleteOnTheMainThread) {
  // Starts as true so that the final check cannot pass unless the callback really ran on the main
  // thread.
  bool done = false, offMain = true;
  // The worker runs just this function and no event loop, so the completion has to be carried over
  // to the main thread.
  QThread *worker = QThread::create([&] {
    a->chatService().signIn("100231", kPassword, [&](const QVariantMap &, const ImError &e) {
      offMain = QThread::currentThread() != QCoreApplication::instance()->thread();
      done = !e.isError();
    });
  });
  worker->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 5000));
  // The callback may arrive before the worker has finished, and a QThread must not be destroyed
  // while it is still running.
  worker->wait();
  delete worker;
  EXPECT_FALSE(offMain);
}

}  // namespace
