// The silent sign-in against a real stand-in host (HTTP and WebSocket), or a
// scripted test host where the reply must come at a chosen moment or in a
// chosen form.
#include "ApiHttpClient.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "HostConfig.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "JsonText.h"
#include "LoginManager.h"
#include "LoginManagerTestSeam.h"
#include "NetworkIdle.h"
#include "NotificationCenter.h"
#include "Preferences.h"
#include "PushService.h"
#include "SecureStore.h"
#include "SecurityUtil.h"
#include "SeedData.h"
#include "SessionStore.h"
#include "SessionTestState.h"
#include "ShownAlerts.h"
#include "SharedClientReset.h"
#include "ImSeedSession.h"
#include "StandinSuite.h"
#include "TestHost.h"
#include "TestSupport.h"
#include "Util.h"
#include "Value.h"
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kPhone = QStringLiteral("13800138001");
// Eleven characters, the same length that the scripted replies announce in "pl".
const QString kPassword = QStringLiteral("zhangwei123");
const QString kMember = QStringLiteral("100231");

ImChatService &chat() { return ImClient::shared().chatService(); }

class LoginManagerTest : public StandinSuite {
 protected:
  void SetUp() override {
    // Signed out first: signing out writes to the store the session start clears.
    chat().signOut(false);
    // The returned virtual clock lets tests reach retry delays without real waiting.
    clock = SessionTestState::begin(1700000000.0);
    resetClient();
    useStandinForApi();
    SessionTestState::useMessagingPort(standin->wsPort());
    ImClient::shared().startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), QString::fromUtf8(BuildConfig::kImPushCert));
    // With automatic login on, userLogin() reports "login" without a messaging sign-in of its own.
    // It is off by default here so that the sign-in really takes place.
    chat().setAutoLoginEnabled(false);
    PushService::shared().startWithLaunchOptions({});
    PushService::shared().setTagsAndAlias(std::nullopt, QString());
    // Names and senders go into two parallel lists, so a test can check the order of the posts,
    // their number and who sent them.
    for (const char *name : {"login", "failLogin"}) {
      NotificationCenter::defaultCenter().addObserver(&observer, name, [this](const Notification &n) {
        posted << n.name;
        objects << n.object;
      });
    }
  }

  void TearDown() override {
    // The observer goes before the sign-out, so nothing posted during the clean-up is recorded,
    // and no callback is left holding a pointer to a finished test.
    NotificationCenter::defaultCenter().removeObserver(&observer);
    chat().signOut(false);
    chat().setAutoLoginEnabled(false);
    // A refused start says why; a case's alert stays with it.
    ShownAlerts::dismissAll();
    SessionTestState::end();
    host.stop();
  }

  static void resetClient() { TestSupport::resetSharedClient(); }
  void useStandinForApi() { HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(standin->httpPort())); }
  void useTestHostForApi() { HostConfig::setApiHost(host.baseUrl()); }

  // What the login screen leaves behind after a login.
  static void saveLogin(const QVariantMap &record = {{"cruID", kMember}, {"sName", "张伟"}},
                        const QString &phone = kPhone, const QString &password = kPassword) {
    // The phone is stored twice, as "tempPhone" and within the saved credentials. A token is added
    // only if the record names a member; a record without "cruID" leaves the token as it was.
    Preferences::standard().setObject("userInfo", record);
    Preferences::standard().setObject("tempPhone", phone);
    SessionStore::setSavedCredentials(phone, password);
    // The session of that last login, which the messaging host asks for.
    if (standin && record.contains("cruID"))
      Preferences::standard().setObject("token", imseed::mintToken(*standin, record.value("cruID").toString()));
  }
  static QVariant stored(const QString &key) { return Preferences::standard().objectForKey(key); }
  [[nodiscard]] static bool wait(const std::function<bool()> &pred) { return TestSupport::waitUntil(pred); }
  // Signs in to messaging without LoginManager, so that a test can start from a member already
  // signed in. True needs both an answer in time and no error in it.
  [[nodiscard]] bool signInImDirectly(const QString &account = kMember) {
    Preferences::standard().setObject("token", imseed::mintToken(*standin, account));
    bool done = false;
    ImError error;
    chat().signIn(account, QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &e) {
      error = e;
      done = true;
    });
    return wait([&] { return done; }) && !error.isError();
  }
  // Scripts a successful login reply whose record is coded with the host's pieces.
  void scriptCodedReply(const QVariant &record, bool hold = false) {
    // The reply's key is derived from the phone plus the "cct" and "bt" chosen here, and the IV is
    // that key reversed. Both pieces also travel as reply headers, since the client can only
    // decode "Data" by deriving the same key from them.
    const QString serverCct = QStringLiteral("-6140372958812345678");
    const int serverBt = 9;
    const QString key = Util::sessionKey(kPhone, serverCct, serverBt);
    const QString data = *SecurityUtil::encryptAESData(QString::fromUtf8(JsonText::toJson(record)), key,
                                                       Util::reversed(key));
    // The session the messaging host asks for, as the real API host would hand it out.
    const QString token = imseed::mintToken(*standin, record.toMap().value("cruID").toString());
    scriptRawReply(QString::fromUtf8(JsonText::toJson(QVariantMap{{"Result", 1}, {"Data", data}, {"Message", ""}})),
                   {{"cct", serverCct.toStdString()}, {"bt", std::to_string(serverBt)}, {"pl", "11"}, {"Token", token.toStdString()}},
                   hold);
  }
  // With hold set the host keeps the reply back until release() is called, so a test can look at
  // the state between request and answer.
  void scriptRawReply(const QString &body, std::vector<std::pair<std::string, std::string>> headers = {},
                      bool hold = false) {
    TestHost::Reply reply;
    reply.body = body.toStdString();
    reply.headers = std::move(headers);
    reply.hold = hold;
    host.on("/Account/App_Login1", reply);
  }

  std::shared_ptr<VirtualClock> clock;
  TestHost host;
  QObject observer;
  QStringList posted;
  // The sender at an index belongs to the name at the same index in posted.
  QList<QObject *> objects;
};

TEST_F(LoginManagerTest, CreationStartsFromTheStoredProfileFlagOnly) {
  struct Case {
    const char *name;
    QVariant flag;
    bool isOver;
  } cases[] = {{"one", QString("1"), true},      {"one and blank", QString("1 "), false},
               {"true", QString("true"), false}, {"zero", QString("0"), false},
               {"number", qint64(1), false},     {"missing", QVariant(), false}};
  // The member id is stored as a number here, and the flag is still looked up under the text key
  // "100231_isOver".
  Preferences::standard().setObject("userInfo", QVariantMap{{"cruID", qint64(100231)}});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Preferences::standard().setObject("100231_isOver", c.flag);
    Preferences::standard().setObject("999_isOver", QString("1"));  // another member's flag counts for nothing
    // The flag is read when the manager is created. Without this reset, the one made for the first
    // case would answer for all the others.
    LoginManagerTestSeam::reset();
    LoginManager *m = LoginManager::sharedManager();
    EXPECT_EQ(m, LoginManager::sharedManager());
    // Only the exact text "1" counts: "1 " with a blank and the number 1 both read as false.
    EXPECT_EQ(m->isOver(), c.isOver);
    EXPECT_FALSE(m->isLogin());
    EXPECT_TRUE(m->canShowLoginViewControllerView());
    EXPECT_FALSE(m->isAllowed());
    EXPECT_FALSE(m->isAllowed_());
    EXPECT_FALSE(m->isShow());
    EXPECT_TRUE(m->cityNames().isEmpty());
  }
  EXPECT_EQ(LoginManager::sharedManager()->HTTPRequest(), LoginManager::sharedManager()->HTTPRequest());
}

TEST_F(LoginManagerTest, WithoutAStoredRecordFailsAtOnceSendingAndWritingNothing) {
  useTestHostForApi();
  // No record, a text and a list all count as no record, because only a map can name the member.
  for (const QVariant &record : {QVariant(), QVariant(QString("not a record")), QVariant(QVariantList{1})}) {
    Preferences::standard().clear();
    if (record.isValid()) Preferences::standard().setObject("userInfo", record);
    Preferences::standard().setObject("tempPhone", kPhone);
    // Phone and password are there, so the missing record is the sole reason for the failure.
    SessionStore::setSavedCredentials(kPhone, kPassword);
    const QStringList keysBefore = Preferences::standard().keys();
    posted.clear();
    // Set beforehand, so that the false found afterwards must come from userLogin() itself.
    LoginManager::sharedManager()->setIsLogin(true);

    LoginManager::sharedManager()->userLogin();
    // Checked before any event is processed: the failure has to be posted within the call.
    EXPECT_EQ(posted, QStringList{"failLogin"});
    EXPECT_EQ(objects.last(), LoginManager::sharedManager());
    EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
    // Gives queued work a chance to run, so that a late write or request would show in the checks
    // that follow.
    QCoreApplication::processEvents();
    EXPECT_EQ(Preferences::standard().keys(), keysBefore);
    EXPECT_FALSE(SecureStore::hasSecret("pw"));
    EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
  }
  EXPECT_EQ(host.requestCount(), 0);
}

TEST_F(LoginManagerTest, StoredPhoneTooShortForTheKeyFailsWithoutSending) {
  useTestHostForApi();
  // Seven digits do not suffice to derive the session key. The sign-in has to stop before any
  // session piece is stored, as the check on "cct" shows.
  saveLogin({{"cruID", kMember}}, QStringLiteral("1380013"));
  LoginManager::sharedManager()->userLogin();
  EXPECT_EQ(posted, QStringList{"failLogin"});
  QCoreApplication::processEvents();
  EXPECT_FALSE(stored("cct").isValid());
  EXPECT_EQ(host.requestCount(), 0);
  EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
}

TEST_F(LoginManagerTest, SavedLoginSignsInToBothHostsAndRefreshesTheRecord) {
  saveLogin();
  Preferences::standard().setObject("tongzhi", QString("1"));
  LoginManager *m = LoginManager::sharedManager();
  m->userLogin();
  // The messaging answer arrives through the event loop, so directly after the call the manager
  // cannot yet be signed in.
  EXPECT_FALSE(m->isLogin());  // nothing is known yet
  // The two hosts answer independently, so both results are awaited. "sPhone" is not in the record
  // that saveLogin() stores; its presence proves that the API host's record has replaced it.
  ASSERT_TRUE(wait([&] { return posted.contains("login") && SessionStore::userInfoRecord().contains("sPhone"); }));

  EXPECT_EQ(posted, QStringList{"login"});
  EXPECT_EQ(objects, QList<QObject *>{m});
  EXPECT_TRUE(m->isLogin());
  EXPECT_TRUE(m->isOver());
  EXPECT_EQ(chat().currentLogin().value("username").toString(), kMember);
  EXPECT_TRUE(chat().autoLoginEnabled());
  EXPECT_TRUE(chat().isLocalDataLoaded());
  EXPECT_EQ(PushService::shared().alias(), kMember);
  // The name is the record's "sName", and the 2 is the quiet mode that goes with "tongzhi" being
  // "1".
  EXPECT_EQ(chat().pushOptions(), (ImPushOptions{"张伟", 0, 2}));

  // The record as the host keeps it, decoded with the host's own pieces.
  SeedData::Member member;
  ASSERT_TRUE(SeedData::findByPhone(standin->store(), kPhone, &member));
  const QVariantMap record = SessionStore::userInfoRecord();
  // The host's record may hold nulls, which are replaced at the top level before storing, so the
  // expected record goes through the same replacement.
  EXPECT_EQ(record, SessionStore::replacingTopLevelNulls(member.record.toVariantMap()));
  EXPECT_EQ(stored("100231_isOver"), QVariant(QString("1")));
  for (const auto &[key, field] : SessionStore::privacyFlagTable())
    EXPECT_EQ(stored(key), member.record.value(field).toVariant()) << key.toStdString();
  EXPECT_EQ(stored("tempPhone"), QVariant(kPhone));
  EXPECT_EQ(SecureStore::secret("pw"), kPassword);
  // The password must be found in the secure store only, not in the preferences.
  EXPECT_FALSE(Preferences::standard().contains("pw"));
  EXPECT_EQ(stored("token").toString().size(), 64);
  // "lastCount" is the login screen's; the silent sign-in leaves it alone.
  EXPECT_EQ(SessionStore::savedCredentials(), (QVariantMap{{"username", kPhone}, {"password", kPassword}}));
  // One more turn of the event loop would bring out a second "login", for instance one posted for
  // the API reply.
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, QStringList{"login"});
}

TEST_F(LoginManagerTest, RequestCarriesTheCodedPasswordAndFreshSessionPieces) {
  useTestHostForApi();
  scriptRawReply(R"({"Result":-7,"Data":"","Message":""})");
  chat().setAutoLoginEnabled(true);  // keeps the messaging side quiet
  saveLogin();
  QStringList ccts;
  // Two sign-ins are needed to see that the pieces are made afresh; in a single one, a reused
  // "cct" would go unnoticed.
  for (int round = 1; round <= 2; ++round) {
    LoginManager::sharedManager()->userLogin();
    ASSERT_TRUE(host.waitForRequests(round));
    const TestHost::Request r = host.requests().last();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/Account/App_Login1");
    EXPECT_EQ(r.form("UserName"), kPhone);
    EXPECT_EQ(r.form("RememberMe"), "false");
    const QString key = stored("keyValue").toString();
    ASSERT_EQ(key.size(), 16);
    // The encrypted field holds phone and password joined, here "13800138001zhangwei123", and the
    // IV is the key reversed.
    EXPECT_EQ(SecurityUtil::decryptAESData(r.form("Password"), key, Util::reversed(key)), kPhone + kPassword);
    EXPECT_EQ(r.header("pu"), kPhone);
    EXPECT_EQ(r.header("cu"), kMember);
    EXPECT_EQ(r.header("pl"), QString::number(kPassword.size()));
    for (const char *piece : {"cct", "bt", "at"}) EXPECT_EQ(r.header(piece), stored(piece).toString()) << piece;
    // The key itself is not a header, but the host can derive it from the phone and the "cct" and
    // "bt" it receives. Stored key and sent pieces therefore have to belong together.
    EXPECT_EQ(key, Util::sessionKey(kPhone, r.header("cct"), r.header("bt").toInt()));
    ccts << r.header("cct");
  }
  EXPECT_NE(ccts[0], ccts[1]);
}

TEST_F(LoginManagerTest, AutomaticMessagingLoginPostsLoginSynchronously) {
  useTestHostForApi();
  // The API reply is held, so the "login" found below cannot depend on it.
  scriptRawReply(R"({"Result":1})", {}, /*hold=*/true);
  chat().setAutoLoginEnabled(true);
  saveLogin();
  LoginManager::sharedManager()->userLogin();
  // No wait comes before this check: with automatic login on, the post has to happen inside
  // userLogin().
  EXPECT_EQ(posted, QStringList{"login"});
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
  ASSERT_TRUE(host.waitForRequests(1));
}

// The API host cannot be reached: "failLogin" brings the login screen, and
// the member is told why, in the login screen's own words for it.
TEST_F(LoginManagerTest, TransportFailurePostsFailLoginSaysSoAndKeepsThePieces) {
  useTestHostForApi();
  host.stop();
  // Automatic login makes "login" come first and at once, which fixes the order of the two posts:
  // the API failure can only follow.
  chat().setAutoLoginEnabled(true);
  saveLogin();
  LoginManager::sharedManager()->userLogin();
  ASSERT_TRUE(wait([&] { return posted.size() == 2; }));
  EXPECT_EQ(posted, (QStringList{"login", "failLogin"}));
  EXPECT_EQ(ShownAlerts::messages(), QStringList{"与服务器断开连接"});
  ShownAlerts::dismissAll();
  EXPECT_EQ(stored("tempPhone"), QVariant(kPhone));
  // Unlike a refusal of the input up front, this attempt got as far as storing its pieces, and the
  // failure does not take them away again.
  for (const char *piece : {"cct", "bt", "at"}) EXPECT_TRUE(stored(piece).isValid()) << piece;
  EXPECT_EQ(SecureStore::secret("pw"), kPassword);
  EXPECT_EQ(SessionStore::userInfoRecord(), (QVariantMap{{"cruID", kMember}, {"sName", "张伟"}}));
}

// A way in which the API host can turn the sign-in down, or answer with something that cannot be
// used. The script receives the base class, because the test class that uses these cases is only
// declared afterwards.
struct RefusedCase {
  const char *name;
  std::function<void(LoginManagerTest &)> script;
  bool sessionHandedOut;  // "Result" 1: the host opened a session for it
};

// The using declarations make the protected helpers public, so that the lambdas in the case table
// can call them. Their downcast is valid because the running test object is an ApiRefusal.
class ApiRefusal : public LoginManagerTest, public ::testing::WithParamInterface<RefusedCase> {
 public:
  using LoginManagerTest::scriptCodedReply;
  using LoginManagerTest::scriptRawReply;
};

// The messaging side has signed in; the API host's answer then takes it back.
TEST_P(ApiRefusal, SignsTheMessagingSideOutAndStoresNothing) {
  useTestHostForApi();
  GetParam().script(*this);
  saveLogin();
  Preferences::standard().setObject("100231_isOver", QString("1"));
  Preferences::standard().setObject("tongzhi", QString("1"));
  const QVariantMap before = SessionStore::userInfoRecord();
  LoginManager::sharedManager()->userLogin();
  // The held API reply makes sure that messaging finishes first, so the refusal meets a member who
  // is already signed in.
  ASSERT_TRUE(wait([&] { return posted.contains("login"); }));
  EXPECT_TRUE(chat().isLoggedIn());

  ASSERT_TRUE(host.waitForRequests(1));  // a reply can only be let go once it is held
  host.release();
  ASSERT_TRUE(wait([&] { return posted.contains("failLogin"); }));
  EXPECT_EQ(posted, (QStringList{"login", "failLogin"}));
  EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
  EXPECT_EQ(SessionStore::userInfoRecord(), before);
  EXPECT_EQ(stored("100231_isOver"), QVariant(QString("1")));
  EXPECT_EQ(stored("tongzhi"), QVariant(QString("1")));
  // No value was stored for "shibie" beforehand, so a valid one would mean that flags of the
  // refused reply were written.
  EXPECT_FALSE(stored("shibie").isValid());
  // A session the host handed out for the sign-in given up ends there, under
  // the token the copy holds now.
  ASSERT_TRUE(wait([] { return TestSupport::networkIdle(); }));
  // Collects the token of each logout request, which shows both how many sessions were ended and
  // which ones.
  QStringList ends;
  for (const TestHost::Request &r : host.requests())
    if (r.path == "/Account/App_Logout") ends << r.header("token");
  // "Result" 1 means a session was opened, even if "Data" then proves unusable, so exactly one
  // logout with the stored token is expected. For other results there is no session to end.
  EXPECT_EQ(ends, GetParam().sessionHandedOut ? QStringList{stored("token").toString()} : QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApiRefusal,
    ::testing::Values(
        RefusedCase{"WrongPassword", [](LoginManagerTest &t) {
                      // All the replies are held, because the test has to see the messaging
                      // sign-in before the refusal.
                      static_cast<ApiRefusal &>(t).scriptRawReply(R"({"Result":-7,"Data":"","Message":""})", {}, true);
                    }, false},
        RefusedCase{"ResultZero", [](LoginManagerTest &t) {
                      static_cast<ApiRefusal &>(t).scriptRawReply(R"({"Result":0})", {}, true);
                    }, false},
        RefusedCase{"ReplyNotAnObject", [](LoginManagerTest &t) {
                      static_cast<ApiRefusal &>(t).scriptRawReply(R"([1])", {}, true);
                    }, false},
        RefusedCase{"DataNotBase64", [](LoginManagerTest &t) {
                      static_cast<ApiRefusal &>(t).scriptRawReply(R"({"Result":1,"Data":"%%%"})",
                                                                  {{"cct", "-6140372958812345678"}, {"bt", "3"}}, true);
                    }, true},
        RefusedCase{"DataCodedWithAnotherKey", [](LoginManagerTest &t) {
                      // The data is coded with a "bt" of 2 while the headers announce 3, so the
                      // client derives another key and cannot decode it.
                      const QString key = Util::sessionKey(kPhone, "-6140372958812345678", 2);
                      const QString data = *SecurityUtil::encryptAESData(R"({"cruID":"1"})", key, Util::reversed(key));
                      static_cast<ApiRefusal &>(t).scriptRawReply(
                          QString(R"({"Result":1,"Data":"%1"})").arg(data),
                          {{"cct", "-6140372958812345678"}, {"bt", "3"}}, true);
                    }, true},
        RefusedCase{"NoServerPieces", [](LoginManagerTest &t) {
                      // "AAAA" is valid Base64, but without "cct" and "bt" in the headers there is
                      // no host key to decode it with.
                      static_cast<ApiRefusal &>(t).scriptRawReply(R"({"Result":1,"Data":"AAAA"})", {}, true);
                    }, true},
        RefusedCase{"DataIsAList", [](LoginManagerTest &t) {
                      // This one decodes properly; it is refused because the content is a list and
                      // not a record.
                      static_cast<ApiRefusal &>(t).scriptCodedReply(QVariantList{1, 2}, true);
                    }, true},
        // A record without keys cannot sign anybody in.
        RefusedCase{"DataIsEmptyRecord", [](LoginManagerTest &t) {
                      static_cast<ApiRefusal &>(t).scriptCodedReply(QVariantMap(), true);
                    }, true}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LoginManagerTest, CodedRecordIsStoredWithTopLevelNullsEmptiedAndFlagsUnderTheNewMember) {
  useTestHostForApi();
  chat().setAutoLoginEnabled(true);
  saveLogin();
  Preferences::standard().setObject("100231_isOver", QString("1"));
  // The record belongs to another member than the stored one, which shows under whose id the flag
  // is kept. Nulls appear at the top level and one level down, since the two are treated
  // differently.
  const QVariantMap record{{"cruID", "200300"},
                           {"sName", "新名字"},
                           {"isOver", "0"},
                           {"sCode", Value::null()},
                           {"nested", QVariantMap{{"a", Value::null()}, {"b", "x"}}},
                           {"isCodeSearch", "1"},
                           {"isFaceSearch", "0"},
                           {"isNewMsgAlert", Value::null()},
                           {"isPhoneSearch", "0"},
                           {"isShowCredit", "1"},
                           {"isPeopleNearby", "0"}};
  scriptCodedReply(record);
  LoginManager *m = LoginManager::sharedManager();
  // Starts from true, so that the false expected later has to come from the record's "isOver" of
  // "0".
  m->setIsOver(true);
  m->userLogin();
  ASSERT_TRUE(wait([&] { return SessionStore::memberId() == "200300"; }));

  const QVariantMap kept = SessionStore::userInfoRecord();
  EXPECT_EQ(kept.value("sCode"), QVariant(QString("")));
  // Only top-level nulls become empty texts; a nested one stays a null.
  EXPECT_TRUE(Value::isNull(kept.value("nested").toMap().value("a")));
  EXPECT_EQ(kept.value("sName"), QVariant(QString("新名字")));
  // Emptied entries are kept as keys, so the stored record has as many as the one sent.
  EXPECT_EQ(kept.size(), record.size());
  EXPECT_FALSE(m->isOver());
  EXPECT_EQ(stored("200300_isOver"), QVariant(QString("0")));
  EXPECT_EQ(stored("100231_isOver"), QVariant(QString("1")));  // the previous member's flag is not touched
  // Privacy settings are stored under their own keys: "isCodeSearch" goes to "sousuo_code" and
  // "isFaceSearch" to "shibie". The null "isNewMsgAlert" arrives as an empty text in "tongzhi".
  const QVariantMap flags{{"sousuo_code", "1"}, {"shibie", "0"}, {"tongzhi", ""},
                          {"sousuo", "0"},      {"chakan", "1"}, {"YS", "0"}};
  for (auto it = flags.begin(); it != flags.end(); ++it) EXPECT_EQ(stored(it.key()), it.value()) << it.key().toStdString();
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, QStringList{"login"});  // the reply itself posts nothing

  // The next process starts from the new member's flag.
  LoginManagerTestSeam::reset();
  // A manager created anew reads "200300_isOver", which is "0", and not the "1" still stored for
  // the previous member.
  EXPECT_FALSE(LoginManager::sharedManager()->isOver());
}

TEST_F(LoginManagerTest, RecordWithoutMemberIdKeepsTheFlagUnderThePreviousMember) {
  useTestHostForApi();
  chat().setAutoLoginEnabled(true);
  saveLogin();
  // The record has no "cruID", so the flag goes under the id known before the reply. The number 1
  // sent here is stored as the text "1", the form that the next start recognises.
  scriptCodedReply(QVariantMap{{"sName", "无编号"}, {"isOver", 1}});
  LoginManager::sharedManager()->userLogin();
  ASSERT_TRUE(wait([&] { return SessionStore::userInfoRecord().value("sName") == "无编号"; }));
  EXPECT_EQ(stored("100231_isOver"), QVariant(QString("1")));
  EXPECT_TRUE(LoginManager::sharedManager()->isOver());
}

TEST_F(LoginManagerTest, NewMessageSwitchChoosesThePushQuietMode) {
  useTestHostForApi();
  // The reply is held throughout, so no record from the API host can change "tongzhi" while the
  // cases run.
  scriptRawReply("{}", {}, /*hold=*/true);
  // A missing switch reads as alerts on (2), as the settings row shows it.
  const struct {
    QVariant tongzhi;
    // "0" and the empty text give 0, the other values give 2. An empty text is therefore not the
    // same as a missing switch.
    int quietMode;
  } cases[] = {{QString("0"), 0}, {QString("1"), 2}, {QString(""), 0}, {QString("2"), 2}, {QVariant(), 2}};
  for (const auto &c : cases) {
    SCOPED_TRACE(Value::str(c.tongzhi).toStdString());
    // The round before has left the member signed in with automatic login on. Without undoing
    // both, the next round would not do a fresh messaging sign-in.
    chat().signOut(false);
    chat().setAutoLoginEnabled(false);
    saveLogin();
    Preferences::standard().setObject("tongzhi", c.tongzhi);
    posted.clear();
    LoginManager::sharedManager()->userLogin();
    ASSERT_TRUE(wait([&] { return posted.contains("login"); }));
    EXPECT_EQ(chat().pushOptions().quietMode, c.quietMode);
    EXPECT_EQ(chat().pushOptions().alertStyle, 0);
  }
}

// A messaging host that cannot be reached fails nothing: the member is in,
// the service keeps trying as for a dropped link, and signs in once it
// answers. If it then refuses the saved sign-in (the member's session ended
// meanwhile), that is said as a refused first sign-in is: "failLogin", the
// messaging side signed out.
struct LaterAnswerCase {
  // sessionEnded decides whether the token is still good when the host finally answers.
  const char *name;
  bool sessionEnded;
};

class UnreachableAtStart : public LoginManagerTest, public ::testing::WithParamInterface<LaterAnswerCase> {};

TEST_P(UnreachableAtStart, PostsLoginAndKeepsTryingUntilTheHostAnswers) {
  useTestHostForApi();
  scriptRawReply("{}", {}, /*hold=*/true);
  // A port that was just free refuses the connection.
  TestHost closed;
  // The port is read while the host runs and reused after it has stopped, so nothing should be
  // listening there.
  const int port = closed.port();
  closed.stop();
  ImClient::shared().setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(port)));
  saveLogin();
  LoginManager::sharedManager()->userLogin();
  ASSERT_TRUE(wait([&] { return !posted.isEmpty(); }));
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, QStringList{"login"});
  EXPECT_TRUE(LoginManager::sharedManager()->isLogin());
  // The manager already counts as signed in although the service has no connection. The scheduled
  // retry is what closes that gap later.
  EXPECT_EQ(chat().state(), ImChatService::State::Reconnecting);
  EXPECT_TRUE(chat().isReconnectScheduled());
  EXPECT_TRUE(chat().autoLoginEnabled());
  EXPECT_TRUE(chat().isLocalDataLoaded());

  // The token is swapped before the host can be reached, so the retry is the first to present it
  // and is refused.
  if (GetParam().sessionEnded) Preferences::standard().setObject("token", QStringLiteral("a-session-that-ended"));
  ImClient::shared().setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(standin->wsPort())));
  // Moves the virtual clock on by exactly the first retry delay, which sets off the scheduled
  // attempt.
  clock->advance(ImChatService::kFirstRetrySeconds);
  if (GetParam().sessionEnded) {
    ASSERT_TRUE(wait([&] { return posted.size() == 2; }));
    EXPECT_EQ(posted, (QStringList{"login", "failLogin"}));
    EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
    // A refusal also switches automatic login off and leaves no retry scheduled, so the service
    // does not go on with a token that was turned down.
    EXPECT_FALSE(chat().autoLoginEnabled());
    EXPECT_FALSE(chat().isReconnectScheduled());
    return;
  }
  ASSERT_TRUE(wait([&] { return chat().state() == ImChatService::State::LoggedIn; }));
  EXPECT_EQ(chat().currentLogin().value("username").toString(), kMember);
  // The late sign-in posts nothing of its own, since "login" was already posted when the host
  // could not be reached.
  EXPECT_EQ(posted, QStringList{"login"});
}

INSTANTIATE_TEST_SUITE_P(Cases, UnreachableAtStart,
                         ::testing::Values(LaterAnswerCase{"SignsIn", false}, LaterAnswerCase{"Refuses", true}),
                         [](const auto &info) { return std::string(info.param.name); });

// arrange runs before the login is saved and prepares the messaging side; account becomes the
// "cruID" of the saved record.
struct ImFailureCase {
  const char *name;
  std::function<void(LoginManagerTest &)> arrange;
  QString account;
};

// Opens the protected helper to the case table, as ApiRefusal does for its scripts.
class ImFailure : public LoginManagerTest, public ::testing::WithParamInterface<ImFailureCase> {
 public:
  using LoginManagerTest::signInImDirectly;
};

TEST_P(ImFailure, SignsOutAndPostsFailLogin) {
  useTestHostForApi();
  // The API host gives no answer here, so "failLogin" can only stem from the messaging side.
  scriptRawReply("{}", {}, /*hold=*/true);
  GetParam().arrange(*this);
  saveLogin({{"cruID", GetParam().account}, {"sName", "张伟"}});
  LoginManager::sharedManager()->userLogin();
  ASSERT_TRUE(wait([&] { return !posted.isEmpty(); }));
  // Queued posts get their turn, so that a "login" following the failure would be noticed.
  QCoreApplication::processEvents();
  EXPECT_EQ(posted, QStringList{"failLogin"});
  EXPECT_FALSE(LoginManager::sharedManager()->isLogin());
  EXPECT_EQ(chat().state(), ImChatService::State::LoggedOut);
  EXPECT_FALSE(chat().autoLoginEnabled());
  // The push alias is empty afterwards, so no member stays tied to push messages after the failed
  // sign-in.
  EXPECT_EQ(PushService::shared().alias(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ImFailure,
    ::testing::Values(
        ImFailureCase{"UnknownAccount", [](LoginManagerTest &) {}, "99999999"},
        // The messaging SDK words a second sign-in "Already logged in." with a
        // full stop; only the text without it is let pass silently.
        ImFailureCase{"AlreadySignedIn",
                      [](LoginManagerTest &t) { ASSERT_TRUE(static_cast<ImFailure &>(t).signInImDirectly()); },
                      kMember}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
