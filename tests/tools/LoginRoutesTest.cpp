// The stand-in API host's sign-in and the dating host's province list, spoken
// to as the app speaks: form fields, identity headers and the session coding.
#include "AccountRoutes.h"
#include "ImAccountBook.h"
#include "SecurityUtil.h"
#include "SeedData.h"
#include "Standin.h"
#include "StandinLogin.h"
#include "StandinSeed.h"
#include "UnservedRequests.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <optional>

namespace {

using namespace standinlogin;

// What a login request carries; each field can be bent by a case.
struct LoginRequest {
  // An empty optional leaves the field out of the form, while an empty string sends it with no
  // value. The failure cases cover both for the user name.
  std::optional<std::string> userName;
  std::optional<std::string> password;  // coded text to send as is
  // Kept as a plain list, so a case can drop or swap one header before post() turns it into the
  // library's header map.
  std::vector<std::pair<std::string, std::string>> headers;
};

// A well-formed login of `phone` with `password`, coded with cut start `bt`.
LoginRequest goodLogin(const QString &phone, const QString &password, int bt = 5) {
  // The same phone and cut start go into the coding and into the headers below, because the host
  // has to rebuild the key from those headers. With bt 5 the headers say bt 5 and at 13, an
  // eight-character cut, and pl is the length of the password before coding.
  const QString coded = *codedPassword(phone, password, bt);
  return {phone.toStdString(),
          coded.toStdString(),
          {{"pu", phone.toStdString()},
           {"cct", kCct.toStdString()},
           {"bt", std::to_string(bt)},
           {"at", std::to_string(bt + 8)},
           {"pl", std::to_string(password.size())},
           {"cu", ""},
           {"lt", "1"}}};
}

// Sets one header to a single value, or removes it when `value` is nullopt.
void setHeader(LoginRequest &r, const std::string &name, std::optional<std::string> value) {
  // Old entries go first. The list allows repeated names, so appending alone would send the header
  // twice.
  std::erase_if(r.headers, [&](const auto &h) { return h.first == name; });
  if (value) r.headers.emplace_back(name, *value);
}

// Starts a fresh host with four seeded members for each test, since gtest builds a new fixture
// object every time. post() sends a login as a form, and replyOf() adds the checks for transport
// and HTTP status and parses the JSON.
class LoginRoutes : public ::testing::Test {
 protected:
  void SetUp() override {
    // Members of every login state, in this test's own fixture file.
    QJsonArray members;
    // One member per login state. The cruID doubles as the messaging account name and as the value
    // a session token resolves to, so later tests compare against these literals.
    const struct {
      const char *phone, *password, *status, *cruID;
    } seeds[] = {{"13800138001", "zhangwei123", "active", "100231"},
                 {"13900000002", "pass000002", "unactivated", "100232"},
                 {"13900000003", "pass000003", "incomplete", "100233"},
                 {"13900000004", "pass000004", "unverified", "100234"}};
    for (const auto &s : seeds)
      members.append(QJsonObject{{"phone", s.phone},
                                 {"password", s.password},
                                 {"status", s.status},
                                 {"record", QJsonObject{{"cruID", s.cruID}, {"sName", "张伟"}, {"isOver", 1},
                                                        {"sProvicne", QJsonValue::Null}}}});
    // A fatal failure here makes gtest skip the test body, so the tests can use `host` without
    // checking it again.
    host = StandinSeed::start(fixtures, state.path(), members);
    ASSERT_TRUE(host);
  }

  httplib::Result post(const LoginRequest &r) {
    httplib::Client http("127.0.0.1", host->httpPort());
    httplib::Headers headers(r.headers.begin(), r.headers.end());
    httplib::Params form;
    // Absent optionals add no form entry at all, which is how the NoUserName and NoPassword cases
    // reach the host.
    if (r.userName) form.emplace("UserName", *r.userName);
    if (r.password) form.emplace("Password", *r.password);
    form.emplace("RememberMe", "false");
    return http.Post("/Account/App_Login1", headers, form);
  }

  // Login refusals also travel with HTTP 200, and the outcome is in the JSON's Result. This
  // returns a value, so it can't use ASSERT. After a transport failure it gives an empty object,
  // whose Result reads as 0, a code no case expects.
  QJsonObject replyOf(const LoginRequest &r) {
    auto res = post(r);
    EXPECT_TRUE(res);
    if (!res) return {};
    EXPECT_EQ(res->status, 200);
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }

  // Members are destroyed in reverse order, so the host goes before the two folders are removed.
  // Declaring `host` above them would delete its files while it still runs.
  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> host;
};

// A case starts from a valid login, changes it through `bend` and names the expected Result. The
// name becomes part of the gtest test name, so it must be unique and hold only letters and digits.
struct FailureCase {
  const char *name;
  std::function<void(LoginRequest &)> bend;
  int result;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which LoginRoutes
// already brings.
class LoginFailures : public LoginRoutes, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LoginFailures, AnswerTheLoginScreensCode) {
  LoginRequest r = goodLogin("13800138001", "zhangwei123");
  // Some bends alter one part of the request. Others replace it with another well-formed login, so
  // that the coding passes and the member lookup or password check decides.
  GetParam().bend(r);
  const QJsonObject reply = replyOf(r);
  EXPECT_EQ(reply.value("Result").toInt(), GetParam().result);
  EXPECT_EQ(reply.value("Data").toString(), "");
  EXPECT_FALSE(reply.value("Message").toString().isEmpty());
}

// -1 marks a missing or empty form field, -44 headers and coded text that do not agree, -7 an
// unknown phone or wrong password, and -9, -8 and -16 member states. The base request cuts from 5
// to 13, so a 9-character cct ends too early, and a cut from 13 to 21 passes the end of a
// 20-character one. StatusNeedsThePassword expects -7 for an unactivated member, so the password
// is judged before the state is told.
INSTANTIATE_TEST_SUITE_P(
    Cases, LoginFailures,
    ::testing::Values(
        FailureCase{"NoUserName", [](LoginRequest &r) { r.userName.reset(); }, -1},
        FailureCase{"NoPassword", [](LoginRequest &r) { r.password.reset(); }, -1},
        FailureCase{"EmptyUserName", [](LoginRequest &r) { r.userName = ""; }, -1},
        FailureCase{"NoIdentityHeaders", [](LoginRequest &r) { r.headers.clear(); }, -44},
        FailureCase{"NoPhoneHeader", [](LoginRequest &r) { setHeader(r, "pu", std::nullopt); }, -44},
        FailureCase{"PhoneHeaderOfAnother", [](LoginRequest &r) { setHeader(r, "pu", "13800138002"); }, -44},
        FailureCase{"ShortPhone",
                    [](LoginRequest &r) { r = goodLogin("1380013800", "zhangwei123"); }, -44},
        FailureCase{"NoCct", [](LoginRequest &r) { setHeader(r, "cct", std::nullopt); }, -44},
        FailureCase{"CctTooShortForTheCut", [](LoginRequest &r) { setHeader(r, "cct", "-52783940"); }, -44},
        FailureCase{"CutPastTheEnd", [](LoginRequest &r) { setHeader(r, "bt", "13"); setHeader(r, "at", "21"); }, -44},
        FailureCase{"NegativeCut", [](LoginRequest &r) { setHeader(r, "bt", "-1"); setHeader(r, "at", "7"); }, -44},
        FailureCase{"HugeCut", [](LoginRequest &r) { setHeader(r, "bt", "99999999999999999999"); }, -44},
        FailureCase{"CutNotANumber", [](LoginRequest &r) { setHeader(r, "bt", "abc"); }, -44},
        FailureCase{"EndNotStartPlusEight", [](LoginRequest &r) { setHeader(r, "at", "12"); }, -44},
        FailureCase{"PasswordNotBase64", [](LoginRequest &r) { r.password = "%%%not base64%%%"; }, -44},
        FailureCase{"CodedWithAnotherKey",
                    [](LoginRequest &r) { r.password = goodLogin("13800138001", "zhangwei123", 6).password; }, -44},
        FailureCase{"CodedTextOfAnotherPhone",
                    [](LoginRequest &r) {
                      // This is the key that matches the request's own headers, so the text
                      // decodes properly. What must cause the refusal is the phone at its front,
                      // which ends in 2 while the pu header ends in 1.
                      const QString key = clientKey("13800138001", kCct, 5);
                      r.password = SecurityUtil::encryptAESData("13800138002zhangwei123", key, reversedText(key))
                                       ->toStdString();
                    },
                    -44},
        FailureCase{"PasswordLengthDisagrees", [](LoginRequest &r) { setHeader(r, "pl", "3"); }, -44},
        FailureCase{"UnknownPhone", [](LoginRequest &r) { r = goodLogin("13812345678", "zhangwei123"); }, -7},
        FailureCase{"WrongPassword", [](LoginRequest &r) { r = goodLogin("13800138001", "zhangwei124"); }, -7},
        FailureCase{"EmptyPassword", [](LoginRequest &r) { r = goodLogin("13800138001", ""); }, -7},
        FailureCase{"Unactivated", [](LoginRequest &r) { r = goodLogin("13900000002", "pass000002"); }, -9},
        FailureCase{"Incomplete", [](LoginRequest &r) { r = goodLogin("13900000003", "pass000003"); }, -8},
        FailureCase{"Unverified", [](LoginRequest &r) { r = goodLogin("13900000004", "pass000004"); }, -16},
        FailureCase{"StatusNeedsThePassword", [](LoginRequest &r) { r = goodLogin("13900000002", "wrong000"); }, -7}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(LoginRoutes, SuccessCodesTheRecordWithTheHostsOwnPieces) {
  // Covers the first start, a middle one and 12, the last at which eight characters still fit in a
  // 20-character piece.
  for (int bt : {0, 7, 12}) {
    SCOPED_TRACE(bt);
    auto res = post(goodLogin("13800138001", "zhangwei123", bt));
    ASSERT_TRUE(res);
    const QJsonObject reply = QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
    ASSERT_EQ(reply.value("Result").toInt(), 1);
    EXPECT_EQ(reply.value("Message").toString(), "");

    const QString serverCct = QString::fromStdString(res->get_header_value("cct"));
    const QString serverBt = QString::fromStdString(res->get_header_value("bt"));
    // A minus and 19 digits make 20 characters, which is why the start checked below may not
    // exceed 12.
    EXPECT_TRUE(QRegularExpression("^-\\d{19}$").match(serverCct).hasMatch()) << serverCct.toStdString();
    // The reply must carry a piece of the host's own, not an echo of the request's.
    EXPECT_NE(serverCct, kCct);
    // toInt() gives 0 for unreadable text, and 0 is also a valid start, so `ok` has to tell the
    // two apart.
    bool ok = false;
    const int start = serverBt.toInt(&ok);
    ASSERT_TRUE(ok && start >= 0 && start <= 12);
    EXPECT_EQ(res->get_header_value("pl"), "11");

    // The reply is decoded with the cct and bt from the response headers. The pieces sent in the
    // request would give a different key.
    const QString key = clientKey("13800138001", serverCct, start);
    const std::optional<QString> text =
        SecurityUtil::decryptAESData(reply.value("Data").toString(), key, reversedText(key));
    // The decoded text is the record's JSON alone, without the phone that precedes the password in
    // a request.
    ASSERT_TRUE(text);
    const QJsonObject record = QJsonDocument::fromJson(text->toUtf8()).object();
    EXPECT_EQ(record.value("cruID").toString(), "100231");
    EXPECT_EQ(record.value("sName").toString(), "张伟");
    // isNull() is false for a missing key, so the seeded null has to survive the trip as an
    // explicit null.
    EXPECT_TRUE(record.value("sProvicne").isNull());
    const QString token = QString::fromStdString(res->get_header_value("Token"));
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(token).hasMatch());
    EXPECT_EQ(AccountRoutes::memberForToken(host->store(), token), "100231");
  }
  // Unknown and blank tokens resolve to an empty cruID, so callers can treat empty as no session.
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), "not-a-token"), "");
  EXPECT_EQ(AccountRoutes::memberForToken(host->store(), " "), "");
}

TEST_F(LoginRoutes, SeedMembersGetMessagingAccountsAndNoPasswordReachesTheStateFolder) {
  // Accounts exist for the members who cannot log in yet as well, not just for the active one.
  for (const char *account : {"100231", "100232", "100233", "100234"}) EXPECT_TRUE(host->accounts().exists(account));
  // The login has to come before the scan, so that whatever it writes to the state folder is
  // searched too.
  ASSERT_EQ(replyOf(goodLogin("13800138001", "zhangwei123")).value("Result").toInt(), 1);
  QDirIterator it(state.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // Searches the raw bytes of each file found, whatever its format. The fixture file lies in a
    // separate folder and is not scanned.
    for (const char *pw : {"zhangwei123", "pass000002", "pass000003", "pass000004"})
      EXPECT_FALSE(bytes.contains(pw)) << f.fileName().toStdString();
  }
}

TEST(LoginSeeds, ShippedFixtureHoldsTheDocumentedLogins) {
  QTemporaryDir state;
  // Built without a fixture folder, unlike LoginRoutes, so the members come from the host's
  // default seed.
  Standin host(state.path());
  ASSERT_TRUE(host.start());
  const struct {
    const char *phone, *password, *cruID;
    int result;
  } logins[] = {{"13800138001", "zhangwei123", "100231", 1},
                {"13912345672", "lina888888", "1002417", 1},
                {"15012345673", "wangfang66", "10025839", 1},
                {"18612345674", "liuyang2024", "100264", 1},
                {"17712345675", "chenjing99", "100275", -16}};
  int incomplete = 0;
  for (const auto &l : logins) {
    SCOPED_TRACE(l.phone);
    SeedData::Member m;
    ASSERT_TRUE(SeedData::findByPhone(host.store(), l.phone, &m));
    EXPECT_EQ(m.record.value("cruID").toString(), l.cruID);
    EXPECT_TRUE(QRegularExpression("^\\d{6,8}$").match(l.cruID).hasMatch());
    // contains() accepts a key whose value is null. The record has to name every one of these
    // fields, even those without a value.
    for (const char *key : {"cruID", "sName", "isOver", "yl2", "yl3", "SUID", "CUID", "sCode", "sPhone", "sProvicne",
                            "createTime", "currentIntegral", "currentLevel", "currentTitle", "goldMedalNum",
                            "silverMedalNum", "isPhoneSearch", "isCodeSearch", "isShowCredit", "isFaceSearch",
                            "isNewMsgAlert", "isPeopleNearby"})
      EXPECT_TRUE(m.record.contains(key)) << key;
    // A missing or non-numeric isOver reads as 0 and counts as incomplete. Exactly one of the five
    // logins may do so.
    if (m.record.value("isOver").toInt() != 1) ++incomplete;
    EXPECT_TRUE(host.accounts().exists(l.cruID));
    httplib::Client http("127.0.0.1", host.httpPort());
    const LoginRequest r = goodLogin(l.phone, l.password);
    auto res = http.Post("/Account/App_Login1", httplib::Headers(r.headers.begin(), r.headers.end()),
                         httplib::Params{{"UserName", *r.userName}, {"Password", *r.password}});
    ASSERT_TRUE(res);
    EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt(), l.result);
  }
  EXPECT_EQ(incomplete, 1);
}

TEST(DatingRoutes, ProvinceListIsABareListUnderBothPathForms) {
  QTemporaryDir state;
  Standin host(state.path());
  ASSERT_TRUE(host.start());
  httplib::Client http("127.0.0.1", host.httpPort());
  // The doubled slash has to reach the same list as the plain path.
  for (const char *path : {"/dating/Province/GetProvince", "/dating//Province/GetProvince"}) {
    SCOPED_TRACE(path);
    auto res = http.Post(path, httplib::Params{});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(res->body));
    // The reply is the array itself, with no Result and Data wrapper as in the login reply.
    ASSERT_TRUE(doc.isArray());
    const QJsonArray provinces = doc.array();
    EXPECT_EQ(provinces.size(), 34);
    // The set drops repeats, so 34 names from 34 entries proves that no province appears twice.
    QSet<QString> names;
    QStringList guangdong;
    for (const QJsonValue &p : provinces) {
      const QJsonObject province = p.toObject();
      names.insert(province.value("Name").toString());
      // Ids must be JSON numbers; a numeric string would fail isDouble().
      EXPECT_TRUE(province.value("id").isDouble());
      const QJsonArray cities = province.value("Data").toArray();
      EXPECT_FALSE(cities.isEmpty()) << province.value("Name").toString().toStdString();
      for (const QJsonValue &c : cities) {
        EXPECT_FALSE(c.toObject().value("Name").toString().isEmpty());
        EXPECT_TRUE(c.toObject().value("id").isDouble());
        if (province.value("Name") == "广东省") guangdong << c.toObject().value("Name").toString();
      }
    }
    EXPECT_EQ(names.size(), 34);
    EXPECT_TRUE(guangdong.contains("深圳市"));
  }
  EXPECT_EQ(http.Get("/dating/Province/GetProvince")->status, 404);
  // The list must hold the GET and nothing else, which also shows that both POSTs above found a
  // route.
  EXPECT_EQ(UnservedRequests::take(), std::vector<std::string>{"GET /dating/Province/GetProvince"});
}

}  // namespace
