// The overlay login view after "Result" 1: the messaging sign-in (registering
// first only for "HXstate" 0), the group fetch, what is stored and posted,
// the push options and alias, and the view closing itself. The API host is a
// scripted test host; the messaging host is the in-process stand-in, or a
// scripted one that refuses the group list.
#include <gtest/gtest.h>
#include "AccountTestKit.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>

#include "BuildConfig.h"
#include "ImAccountBook.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "JsonText.h"
#include "LoginManagerTestSeam.h"
#include "LoginView.h"
#include "ProfileRecoveryFixture.h"
#include "PushService.h"
#include "SecurityUtil.h"
#include "SessionStore.h"
#include "ImSeedSession.h"
#include "Standin.h"
#include "Util.h"
#include "Value.h"

namespace {
const QString kOverlayLoginMessagingPhone = QStringLiteral("13800138001");
// Eleven characters long, matching the "pl" header that scriptRecord sends.
const QString kOverlayLoginMessagingPassword = QStringLiteral("zhangwei123");

// A messaging host that signs anyone in and refuses every other request.
class RefusingImHost {
 public:
  RefusingImHost() : server_("refusing", QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      QWebSocket *socket = server_.nextPendingConnection();
      QObject::connect(socket, &QWebSocket::textMessageReceived, [socket](const QString &text) {
        const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
        // Registration and sign-in succeed and whatever follows fails, so the member is already
        // signed in to messaging when the group list is refused.
        const bool signIn = request.value("op") == "login" || request.value("op") == "register";
        QJsonObject answer{{"op", "reply"}, {"seq", request.value("seq")}, {"ok", signIn}};
        if (!signIn) answer.insert("code", "serverError");
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
      });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort())); }

 private:
  QWebSocketServer server_;
};

// A messaging host that keeps every request and accepts it.
class RecordingImHost {
 public:
  RecordingImHost() : server_("recording", QWebSocketServer::NonSecureMode) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QWebSocketServer::newConnection, [this] {
      QWebSocket *socket = server_.nextPendingConnection();
      QObject::connect(socket, &QWebSocket::textMessageReceived, [this, socket](const QString &text) {
        const QJsonObject request = QJsonDocument::fromJson(text.toUtf8()).object();
        // Kept before the answer goes out, in order of arrival. Server and test share one thread,
        // so the list changes only while the test runs the event loop.
        requests.append(request);
        const QJsonObject answer{{"op", "reply"}, {"seq", request.value("seq")}, {"ok", true}};
        socket->sendTextMessage(QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Compact)));
      });
    });
  }
  QUrl url() const { return QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(server_.serverPort())); }
  QList<QJsonObject> requests;

 private:
  QWebSocketServer server_;
};
}  // namespace

class OverlayLoginMessagingTest : public ProfileRecoveryFixture {
 protected:
  // One messaging stand-in for the suite; its accounts outlive single tests.
  struct ImStandin {
    // Declared before the host, which works in this folder: members are destroyed in reverse
    // order, so the host is gone before its folder is removed.
    QTemporaryDir dir;
    Standin host{dir.path()};
  };
  static inline std::unique_ptr<ImStandin> im;
  static void SetUpTestSuite() {
    im = std::make_unique<ImStandin>();
    ASSERT_TRUE(im->host.start());
  }
  static void TearDownTestSuite() { im.reset(); }
  void SetUp() override {
    // The base goes first, because the root view and the API host used below belong to it.
    ProfileRecoveryFixture::SetUp();
    Preferences::standard().clear();
    LoginManagerTestSeam::reset();
    ImClient::shared().startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), QString::fromUtf8(BuildConfig::kImPushCert));
    ImClient::shared().setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(im->host.wsPort())));
    chat().signOut(false);
    PushService::shared().startWithLaunchOptions({});
    // Clears the alias, so that the check after a sign-in cannot be met by one left from an
    // earlier test.
    PushService::shared().setTagsAndAlias(std::nullopt, QString());
    host.on("/mobile/InstantMessaging/UpdateIMStates", {.body = "1"});
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("login"), [this](const Notification &n) {
      ++logins;
      loginHadObject = n.object != nullptr;
    });
    // Comes last, when the stores are empty and both hosts are in place.
    openView();
  }
  // The shared view over the root, made again once it has closed itself.
  void openView() {
    // The pointer turns null once a closed view has been deleted, so a loop gets a new view after
    // a success and keeps the old one after a failure. Pending deletes must have run before this
    // is called.
    if (view) return;
    view = LoginView::defaultLoginView();
    view->setParent(root->view());
    // setParent hides a widget, so show has to come after it.
    view->show();
  }
  void TearDown() override {
    NotificationCenter::defaultCenter().removeObserver(&observer);
    // Null if the view has already closed itself, and deleting null does nothing.
    delete view.data();
    chat().signOut(false);
    // Puts the build's own address back, since the client is shared and would otherwise still
    // point at a test host.
    ImClient::shared().setHostAddress(QUrl(QString::fromUtf8(BuildConfig::kImHost)));
    LoginManagerTestSeam::reset();
    ProfileRecoveryFixture::TearDown();
  }

  // "Result" 1 with the record coded with the host's own pieces for kOverlayLoginMessagingPhone.
  void scriptRecord(const QVariantMap &record) {
    const QString serverCct = QStringLiteral("-6140372958812345678");
    // The key is made from the phone, "cct" and 5, and the headers below must carry the same two
    // pieces, or the view could not decode the record.
    const QString key = Util::sessionKey(kOverlayLoginMessagingPhone, serverCct, 5);
    const QString data = *SecurityUtil::encryptAESData(QString::fromUtf8(JsonText::toJson(record)), key, Util::reversed(key));
    // The session the messaging host asks for, as the real API host would hand it out.
    const QString token = imseed::mintToken(im->host, record.value("cruID").toString());
    handedOut = token;
    host.on("/Account/App_Login1", {.body = JsonText::toJson(QVariantMap{{"Result", 1}, {"Data", data}}).toStdString(),
                                    .headers = {{"cct", serverCct.toStdString()}, {"bt", "5"}, {"pl", "11"}, {"Token", token.toStdString()}}});
  }
  // Signs in through the view; true once it has closed or shown an alert.
  [[nodiscard]] bool signIn() {
    type(view->telephoneNumber(), kOverlayLoginMessagingPhone);
    type(view->password(), kOverlayLoginMessagingPassword);
    click(view->loginButton());
    // A count above zero ends this wait at once, so a test that signs in more than once must set
    // logins back to 0 first.
    return TestSupport::waitUntil([&] { return logins > 0 || !ShownAlerts::messages().isEmpty(); }, 10000);
  }
  QList<TestHost::Request> imStateRequests() const {
    QList<TestHost::Request> out;
    for (const auto &r : host.requests())
      if (r.path == "/mobile/InstantMessaging/UpdateIMStates") out << r;
    return out;
  }

  // The session tokens the view ended at the API host.
  QStringList endedSessions() const {
    QStringList out;
    for (const auto &r : host.requests())
      if (r.path == "/Account/App_Logout") out << r.header("token");
    return out;
  }

  QPointer<LoginView> view;
  QString handedOut;  // the token of the last scripted record
  QObject observer;
  int logins = 0;
  // Starts as true, so the check for a post without an object holds only if the post really came.
  bool loginHadObject = true;
};

TEST_F(OverlayLoginMessagingTest, SuccessStoresTheRecordWithItsGroupsAndClosesTheView) {
  struct Case {
    const char *name;
    QVariant yl2;
    const char *newMessageAlert;
    int quietMode;
  };
  // The picture decides "yl2" and "sPhone", and the alert setting decides the quiet mode: "1"
  // gives 2 and "0" gives 0.
  const Case cases[] = {{"picture and alerts on", "Upload/Head/100231.jpg", "1", 2},
                        {"no picture, alerts off", Value::null(), "0", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().clear();
    // The state report is expected exactly once per case, so requests from the case before must
    // not be counted.
    host.clearRequests();
    logins = 0;
    LoginManagerTestSeam::reset();
    openView();
    scriptRecord({{"cruID", "100231"}, {"sName", "张伟"}, {"HXstate", 1}, {"yl2", c.yl2}, {"sCode", Value::null()},
                  {"isCodeSearch", "1"}, {"isFaceSearch", "0"}, {"isNewMsgAlert", c.newMessageAlert},
                  {"isPhoneSearch", "1"}, {"isShowCredit", "0"}, {"isPeopleNearby", "1"}});
    ASSERT_TRUE(signIn());
    EXPECT_TRUE(ShownAlerts::messages().isEmpty());
    ASSERT_EQ(logins, 1);
    // The login screen passes itself as the object; this view passes none.
    EXPECT_FALSE(loginHadObject);

    // Sent before the group fetch; its reply is not waited for.
    ASSERT_TRUE(TestSupport::waitUntil([&] { return !imStateRequests().isEmpty(); }));
    const auto states = imStateRequests();
    ASSERT_EQ(states.size(), 1);
    EXPECT_EQ(states.first().form("hxid"), QStringLiteral("100231"));
    EXPECT_EQ(states.first().form("s"), QStringLiteral("1"));

    const QVariantMap info = SessionStore::userInfoRecord();
    // The record sent above has no "groups". The view adds them from the messaging host's list,
    // and their order counts in the comparison.
    const QVariantList expectedGroups{QVariantMap{{"groupName", "诚信商友会"}, {"groupID", "1445330000001"}},
                                      QVariantMap{{"groupName", "北京创业交流群"}, {"groupID", "1445330000002"}}};
    EXPECT_EQ(info.value("groups").toList(), expectedGroups);
    // Only "yl2" has its null turned into an empty string here, unlike on the login screen, where
    // "sCode" is changed too.
    EXPECT_EQ(info.value("yl2"), Value::isNull(c.yl2) ? QVariant(QString("")) : c.yl2);
    // Stored whole: other nulls stay.
    EXPECT_TRUE(Value::isNull(info.value("sCode")));
    // The phone goes under "sPhone" only when the record has a picture.
    EXPECT_EQ(stored("sPhone").isValid(), !Value::isNull(c.yl2));
    if (!Value::isNull(c.yl2)) EXPECT_EQ(stored("sPhone").toString(), kOverlayLoginMessagingPhone);
    const QPair<const char *, QVariant> flags[] = {{"sousuo_code", "1"}, {"shibie", "0"}, {"tongzhi", c.newMessageAlert},
                                                   {"sousuo", "1"}, {"chakan", "0"}, {"YS", "1"}};
    for (const auto &[key, value] : flags) EXPECT_EQ(stored(key), value) << key;
    EXPECT_EQ(SessionStore::savedCredentials().value("username").toString(), kOverlayLoginMessagingPhone);
    EXPECT_EQ(SessionStore::savedCredentials().value("password").toString(), kOverlayLoginMessagingPassword);
    EXPECT_FALSE(stored(SessionStore::profileFlagKey("100231")).isValid());

    EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
    EXPECT_TRUE(chat().isLoggedIn());
    EXPECT_TRUE(chat().isLocalDataLoaded());
    EXPECT_EQ(chat().pushOptions().pushNickname, QStringLiteral("张伟"));
    EXPECT_EQ(chat().pushOptions().alertStyle, 0);
    EXPECT_EQ(chat().pushOptions().quietMode, c.quietMode);
    EXPECT_EQ(PushService::shared().alias(), QStringLiteral("100231"));
    EXPECT_FALSE(ui::StatusHud::isVisible());
    // The view is deleted later, not during its own call, so the pending deletes have to run
    // before the pointer can show that it has gone.
    flushDeletes();
    EXPECT_TRUE(view.isNull());
    chat().signOut(false);
  }
}

TEST_F(OverlayLoginMessagingTest, AFailedGroupFetchSignsOutAndLetsTheMemberRetry) {
  RefusingImHost refusing;
  // Replaces the address set in SetUp and must come before the sign-in, which connects to whatever
  // address is set.
  ImClient::shared().setHostAddress(refusing.url());
  scriptRecord({{"cruID", "100231"}, {"sName", "张伟"}, {"HXstate", 1}, {"yl2", ""}});
  ASSERT_TRUE(signIn());
  EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("登录失败，请重试")});
  EXPECT_EQ(logins, 0);
  EXPECT_FALSE(chat().isLoggedIn());
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
  EXPECT_FALSE(stored("userInfo").isValid());
  EXPECT_FALSE(stored("lastCount").isValid());
  EXPECT_TRUE(view->isEnabled());
  EXPECT_FALSE(view->isHidden());
  EXPECT_FALSE(ui::StatusHud::isVisible());
  // The member is not in: the session the API host handed out ends there.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return !endedSessions().isEmpty(); }));
  // Exactly one session is ended, and it is the one from the last scripted reply.
  EXPECT_EQ(endedSessions(), QStringList{handedOut});
}

TEST_F(OverlayLoginMessagingTest, OnlyHXstateZeroRegistersTheMessagingAccountFirst) {
  struct Case {
    const char *account;
    QVariant hxState;
    bool signsIn;
  };
  // Accounts the messaging host does not know yet: only a registration lets them in.
  const Case cases[] = {{"9300001", 0, true}, {"9300002", "0", true}, {"9300003", 1, false}, {"9300004", QVariant(), true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.account);
    QVariantMap record{{"cruID", c.account}, {"sName", "测试"}, {"yl2", ""}};
    if (c.hxState.isValid()) record.insert("HXstate", c.hxState);
    scriptRecord(record);
    // Drops the recorded requests but not the scripted reply, which the sign-in below still needs.
    host.clearRequests();
    logins = 0;
    openView();
    ASSERT_TRUE(signIn());
    EXPECT_EQ(im->host.accounts().exists(c.account), c.signsIn);
    EXPECT_EQ(logins, c.signsIn ? 1 : 0);
    if (c.signsIn) EXPECT_TRUE(TestSupport::waitUntil([&] { return imStateRequests().size() == 1; }));
    if (!c.signsIn) {
      EXPECT_EQ(ShownAlerts::messages(), QStringList{QStringLiteral("登录失败，请重试")});
      EXPECT_TRUE(view->isEnabled());
      EXPECT_FALSE(ui::StatusHud::isVisible());
      EXPECT_FALSE(chat().isLoggedIn());
      EXPECT_TRUE(imStateRequests().isEmpty());
      // Closes the alert, whose text would otherwise end the next case's wait straight away.
      ShownAlerts::tapFirstButtons();
    }
    chat().signOut(false);
    // Lets a view that has closed itself be deleted, so that openView makes a new one for the next
    // case.
    flushDeletes();
  }
}

TEST_F(OverlayLoginMessagingTest, RegisteringAccountTwoUsesTheSharedPasswordAndChangesNothingElse) {
  RecordingImHost recording;
  ImClient::shared().setHostAddress(recording.url());
  // Called directly, without a sign-in through the view, so what the host records comes from this
  // call.
  view->checkHXYesOrNo_2();
  ASSERT_TRUE(TestSupport::waitUntil([&] {
    for (const QJsonObject &r : recording.requests)
      if (r.value("op") == "register") return true;
    return false;
  }));
  QJsonObject frame;
  for (const QJsonObject &r : recording.requests)
    if (r.value("op") == "register") frame = r;
  EXPECT_EQ(frame.value("account").toString(), QStringLiteral("2"));
  // Never an empty password: the build setting's shared one.
  EXPECT_FALSE(frame.value("password").toString().isEmpty());
  EXPECT_EQ(frame.value("password").toString(), QString::fromUtf8(BuildConfig::kImPassword));
  // A few turns of the event loop give a sign-in that might follow the registration time to reach
  // the host before its absence is checked.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  // No completion: no sign-in follows, the view stays as it was.
  for (const QJsonObject &r : recording.requests) EXPECT_NE(r.value("op"), "login");
  EXPECT_FALSE(chat().isLoggedIn());
  EXPECT_TRUE(ShownAlerts::messages().isEmpty());
  EXPECT_TRUE(view->isEnabled());
  EXPECT_EQ(logins, 0);
}
