// The stand-in's registration as the app speaks it: a captcha picture with
// its code in "cuser", the registration bringing that header back, and a
// login of the new member afterwards. Also the rules pages.
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <functional>
#include <optional>

#include "BuildConfig.h"
#include "CaptchaPicture.h"
#include "Clock.h"
#include "ImAccountBook.h"
#include "RegistrationRoutes.h"
#include "SecurityUtil.h"
#include "SeedData.h"
#include "Standin.h"
#include "StandinLogin.h"
#include "StandinSeed.h"

namespace {

// Registers members over HTTP the way the app does: fetch a captcha, send the form with the
// captcha's header, then log in or inspect the store. The fixture runs a fresh host per test under
// a virtual clock, so a captcha can expire without waiting. Most refusals come from a table whose
// cases each bend one acceptable form; longer tests cover reuse and expiry, what is stored, a
// clash of messaging accounts and a restart. A second small table, on the same fixture, checks the
// rules pages.
struct Captcha {
  std::string cuser;
  QString code;
};

// The defaults make a registration that is accepted. Unset has two meanings here: for the first
// three fields it leaves the parameter out of the request, while for code and cuser it means "use
// what the captcha just issued". Tests fill this with designated initializers, so the order of the
// members must be kept.
struct RegistrationForm {
  std::optional<std::string> userName = "13711112222";
  std::optional<std::string> password = "secret123";
  std::optional<std::string> confirm = "secret123";
  std::optional<std::string> code = {};   // the typed captcha; the issued code when unset
  std::optional<std::string> cuser = {};  // the header; the issued one when unset
  // A flag of its own, because an unset cuser already stands for the issued header and cannot also
  // say "send none".
  bool sendCuser = true;
};

class RegistrationRoutesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<VirtualClock>(1.7e9);
    // Installed before the host starts, and taken out in TearDown() only after the host is gone,
    // so that the host lives its whole life on one clock.
    Clock::install(clock);
    host = StandinSeed::start(fixtures, state.path(),
                              QJsonArray{QJsonObject{{"phone", "13800138001"},
                                                     {"password", "zhangwei123"},
                                                     {"record", QJsonObject{{"cruID", "100231"}, {"isOver", 1}}}}});
    ASSERT_TRUE(host);
  }
  void TearDown() override {
    // The host goes first: it must not outlive the clock it runs on.
    host.reset();
    Clock::install(nullptr);
  }

  // A new client for each call, with the port read anew. This is why the same helpers still work
  // after a test has replaced the host.
  httplib::Client client() { return httplib::Client("127.0.0.1", host->httpPort()); }

  Captcha captcha() {
    auto res = client().Post("/Home/GetValidateCode");
    EXPECT_TRUE(res);
    if (!res) return {};
    const std::string cuser = res->get_header_value("cuser");
    // The header is the code in Base64, so the tests can answer the captcha without reading the
    // picture. The raw header is kept as well, because the registration has to bring it back
    // unchanged.
    return {cuser, QString::fromLatin1(QByteArray::fromBase64(QByteArray::fromStdString(cuser)))};
  }

  // Fetches a captcha of its own on every call, since one serves only once. Tests that reuse,
  // delay or alter an issued captcha therefore have to post their form by hand.
  int registerWith(RegistrationForm form) {
    const Captcha c = captcha();
    httplib::Headers headers;
    if (form.sendCuser) headers.emplace("cuser", form.cuser.value_or(c.cuser));
    httplib::Params params;
    if (form.userName) params.emplace("UserName", *form.userName);
    if (form.password) params.emplace("Password", *form.password);
    if (form.confirm) params.emplace("ConfirmPassword", *form.confirm);
    // Sent in every case, even when empty: the "EmptyTypedCode" case needs a blank field and not a
    // missing one.
    params.emplace("ValidateCode", form.code.value_or(c.code.toStdString()));
    auto res = client().Post("/Account/RegisterMobile", headers, params);
    EXPECT_TRUE(res);
    if (!res) return 0;
    EXPECT_EQ(res->status, 200);
    // The body is a bare integer. toInt() gives 0 for anything else, as does the missing reply
    // above, and no test expects 0.
    return QByteArray::fromStdString(res->body).toInt();
  }

  // A login as the app sends it, coded with the member's phone and password.
  int login(const QString &phone, const QString &password) {
    const int bt = 3;
    const QString coded = *standinlogin::codedPassword(phone, password, bt);
    httplib::Headers headers{{"pu", phone.toStdString()},
                             {"cct", standinlogin::kCct.toStdString()},
                             {"bt", std::to_string(bt)},
                             {"at", std::to_string(bt + 8)},
                             {"pl", std::to_string(password.size())}};
    httplib::Params form{{"UserName", phone.toStdString()}, {"Password", coded.toStdString()}, {"RememberMe", "false"}};
    auto res = client().Post("/Account/App_Login1", headers, form);
    EXPECT_TRUE(res);
    // The reply's "Result"; 0 stands for no reply or no such field.
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() : 0;
  }

  QTemporaryDir fixtures, state;
  std::shared_ptr<VirtualClock> clock;
  std::unique_ptr<Standin> host;
};

TEST_F(RegistrationRoutesTest, CaptchaIsAPictureWithItsCodeInTheHeader) {
  auto res = client().Post("/Home/GetValidateCode");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
  QImage img;
  ASSERT_TRUE(img.loadFromData(QByteArray::fromStdString(res->body), "PNG"));
  EXPECT_EQ(img.size(), QSize(CaptchaPicture::kWidth, CaptchaPicture::kHeight));

  const QString code = QString::fromLatin1(QByteArray::fromBase64(QByteArray::fromStdString(res->get_header_value("cuser"))));
  ASSERT_EQ(code.size(), RegistrationRoutes::kCodeLength);
  for (QChar c : code) {
    // The code may use only characters of the alphabet, and the picture must have a glyph for
    // each, or the user could not read what to type.
    EXPECT_TRUE(QString::fromLatin1(RegistrationRoutes::kAlphabet).contains(c)) << code.toStdString();
    EXPECT_TRUE(CaptchaPicture::canDraw(c));
  }
  // Dark strokes are drawn in every character's quarter of the picture.
  for (int cell = 0; cell < RegistrationRoutes::kCodeLength; ++cell) {
    int dark = 0;
    // Multiplying before dividing lets the quarters meet without gap or overlap even when the
    // width is not a multiple of 4: at a width of 90, cell 0 covers x 0 to 21 and cell 1 covers 22
    // to 44. Each pixel with a grey value below 110 adds one to the count.
    for (int x = cell * img.width() / 4; x < (cell + 1) * img.width() / 4; ++x)
      for (int y = 0; y < img.height(); ++y) dark += qGray(img.pixel(x, y)) < 110;
    EXPECT_GT(dark, 20) << "cell " << cell;
  }
}

TEST(CaptchaPicture, EveryCharacterOfTheAlphabetHasAGlyph) {
  for (const char *c = RegistrationRoutes::kAlphabet; *c; ++c) EXPECT_TRUE(CaptchaPicture::canDraw(QLatin1Char(*c))) << *c;
  // The look-alikes 0 and O have no glyph. With the loop above this also keeps them out of the
  // alphabet, as every character in it must be drawable.
  EXPECT_FALSE(CaptchaPicture::canDraw(QLatin1Char('0')));
  EXPECT_FALSE(CaptchaPicture::canDraw(QLatin1Char('O')));
}

// One row of the table: bend changes the acceptable form, and code is the integer the host must
// answer. The name becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
struct RegisterCase {
  const char *name;
  std::function<void(RegistrationForm &)> bend;
  int code;
};

class RegisterCases : public RegistrationRoutesTest, public ::testing::WithParamInterface<RegisterCase> {};

TEST_P(RegisterCases, AnswerTheScreensCode) {
  RegistrationForm form;
  GetParam().bend(form);
  EXPECT_EQ(registerWith(form), GetParam().code);
}

// Reading the codes: 1 is success, -7 a bad field, -4 a captcha problem and -5 a phone already
// taken. The password cases sit on both sides of the bounds: 6 and 18 characters pass, 5 and 19 do
// not. Several cases register the same default phone; they do not clash because each one runs on
// its own host and state folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterCases,
    ::testing::Values(
        RegisterCase{"Good", [](RegistrationForm &) {}, 1},
        RegisterCase{"PasswordOfSix", [](RegistrationForm &f) { f.password = f.confirm = "abc123"; }, 1},
        RegisterCase{"PasswordOfEighteen", [](RegistrationForm &f) { f.password = f.confirm = std::string(18, 'a'); }, 1},
        RegisterCase{"NoUserName", [](RegistrationForm &f) { f.userName.reset(); }, -7},
        RegisterCase{"ShortPhone", [](RegistrationForm &f) { f.userName = "1371111222"; }, -7},
        RegisterCase{"PhoneWithALetter", [](RegistrationForm &f) { f.userName = "1371111222a"; }, -7},
        RegisterCase{"PhoneNotStartingWithOne", [](RegistrationForm &f) { f.userName = "23711112222"; }, -7},
        RegisterCase{"PasswordOfFive", [](RegistrationForm &f) { f.password = f.confirm = "abc12"; }, -7},
        RegisterCase{"PasswordOfNineteen", [](RegistrationForm &f) { f.password = f.confirm = std::string(19, 'a'); }, -7},
        RegisterCase{"ConfirmationDiffers", [](RegistrationForm &f) { f.confirm = "secret124"; }, -7},
        RegisterCase{"NoConfirmation", [](RegistrationForm &f) { f.confirm.reset(); }, -7},
        RegisterCase{"NoCaptchaHeader", [](RegistrationForm &f) { f.sendCuser = false; }, -4},
        RegisterCase{"EmptyTypedCode", [](RegistrationForm &f) { f.code = ""; }, -4},
        RegisterCase{"WrongTypedCode", [](RegistrationForm &f) { f.code = "0000"; }, -4},
        RegisterCase{"HeaderNotBase64", [](RegistrationForm &f) { f.cuser = "%%%"; }, -4},
        // A header the host never handed out, even with the code matching it.
        RegisterCase{"ForgedHeader", [](RegistrationForm &f) { f.cuser = "MDAwMA=="; f.code = "0000"; }, -4},
        RegisterCase{"PhoneTaken", [](RegistrationForm &f) { f.userName = "13800138001"; }, -5}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RegistrationRoutesTest, TypedCodeCountsWithoutRegardToCase) {
  // Fetched here and not through registerWith(), which would issue another captcha that this typed
  // code does not belong to.
  const Captcha c = captcha();
  httplib::Params params{{"UserName", "13711112223"}, {"Password", "secret123"}, {"ConfirmPassword", "secret123"},
                         {"ValidateCode", c.code.toLower().toStdString()}};
  auto res = client().Post("/Account/RegisterMobile", httplib::Headers{{"cuser", c.cuser}}, params);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "1");
}

TEST_F(RegistrationRoutesTest, ACaptchaServesOnceAndOnlyWithinItsTime) {
  const Captcha used = captcha();
  httplib::Params params{{"UserName", "13711112224"}, {"Password", "secret123"}, {"ConfirmPassword", "secret123"},
                         {"ValidateCode", used.code.toStdString()}};
  auto first = client().Post("/Account/RegisterMobile", httplib::Headers{{"cuser", used.cuser}}, params);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->body, "1");
  // Another phone, still free, so that the refusal can only concern the used captcha; the first
  // phone is taken by now.
  params = {{"UserName", "13711112225"}, {"Password", "secret123"}, {"ConfirmPassword", "secret123"},
            {"ValidateCode", used.code.toStdString()}};
  auto again = client().Post("/Account/RegisterMobile", httplib::Headers{{"cuser", used.cuser}}, params);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, "-4");

  const Captcha late = captcha();
  // One second beyond the captcha's lifetime. The captcha is new and unused and the phone is still
  // free, as its earlier attempt was refused, which leaves age as the reason for the -4.
  clock->advance(RegistrationRoutes::kCaptchaSeconds + 1);
  params = {{"UserName", "13711112225"}, {"Password", "secret123"}, {"ConfirmPassword", "secret123"},
            {"ValidateCode", late.code.toStdString()}};
  auto expired = client().Post("/Account/RegisterMobile", httplib::Headers{{"cuser", late.cuser}}, params);
  ASSERT_TRUE(expired);
  EXPECT_EQ(expired->body, "-4");
}

TEST_F(RegistrationRoutesTest, NewMemberIsStoredHashedWithAMessagingAccountAndCanLogIn) {
  ASSERT_EQ(registerWith({.userName = "13711112222", .password = "secret123", .confirm = "secret123"}), 1);

  SeedData::Member member;
  ASSERT_TRUE(SeedData::findByPhone(host->store(), "13711112222", &member));
  EXPECT_EQ(member.status, SeedData::Status::Unactivated);
  const QString cruID = member.record.value("cruID").toString();
  EXPECT_FALSE(cruID.isEmpty());
  EXPECT_NE(cruID, "100231");
  EXPECT_EQ(member.record.value("sPhone").toString(), "13711112222");
  EXPECT_EQ(member.record.value("isOver").toInt(), 0);
  // Named in every list from the start: the guest name with the public id.
  const QString suid = member.record.value("SUID").toString();
  EXPECT_FALSE(suid.isEmpty());
  EXPECT_EQ(member.record.value("yl3").toString(), QStringLiteral("游客_") + suid);
  // Registration also opens a messaging account under the new cruID, with the password from the
  // build configuration and not the one the member typed.
  EXPECT_EQ(host->accounts().verify(cruID, QString::fromUtf8(BuildConfig::kImPassword)), ImAccountBook::Result::Ok);

  // The password reaches the state folder only as a hash.
  QDirIterator it(state.path(), QDir::Files, QDirIterator::Subdirectories);
  // Goes through every file below the state folder, whatever its name or format, so a password
  // written to a new place would be noticed too.
  while (it.hasNext()) {
    QFile f(it.next());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("secret123")) << f.fileName().toStdString();
  }

  // The new member's login: right password gets "not activated yet", a wrong one is refused.
  EXPECT_EQ(login("13711112222", "secret123"), -9);
  EXPECT_EQ(login("13711112222", "secret124"), -7);

  // The number is taken now; a second new member gets a fresh id.
  EXPECT_EQ(registerWith({.userName = "13711112222"}), -5);
  // Both the internal id and the public one must be new, as the comparisons with the first member
  // show.
  ASSERT_EQ(registerWith({.userName = "13711113333"}), 1);
  SeedData::Member second;
  ASSERT_TRUE(SeedData::findByPhone(host->store(), "13711113333", &second));
  EXPECT_NE(second.record.value("cruID").toString(), cruID);
  EXPECT_NE(second.record.value("SUID").toString(), suid);
}

TEST_F(RegistrationRoutesTest, AMessagingAccountTakenAheadOfTheMemberFailsTheRegistration) {
  ASSERT_EQ(registerWith({.userName = "13711112222", .password = "secret123", .confirm = "secret123"}), 1);
  SeedData::Member first;
  ASSERT_TRUE(SeedData::findByPhone(host->store(), "13711112222", &first));
  // Someone made the next member's messaging account before that member existed.
  const QString next = QString::number(first.record.value("cruID").toString().toLongLong() + 1);
  ASSERT_EQ(host->accounts().registerAccount(next, "squatter-pw"), ImAccountBook::Result::Ok);
  // The whole registration has to fail. Going on would leave a member whose messaging account
  // opens with someone else's password.
  EXPECT_EQ(registerWith({.userName = "13711113333", .password = "secret123", .confirm = "secret123"}), -1);
  SeedData::Member none;
  EXPECT_FALSE(SeedData::findByPhone(host->store(), "13711113333", &none));  // the number is free again
  // The account made beforehand keeps its password, so the failed registration has neither taken
  // it over nor removed it.
  EXPECT_EQ(host->accounts().verify(next, "squatter-pw"), ImAccountBook::Result::Ok);  // nothing shared with them
}

TEST_F(RegistrationRoutesTest, MembersSurviveARestartOfTheHost) {
  ASSERT_EQ(registerWith({.userName = "13711112299"}), 1);
  // The old host is destroyed before the new one opens the same state folder, so the two never
  // work on it at once.
  host.reset();
  // Built directly and without seed members, so what the new host knows of this member must come
  // from the state folder.
  host = std::make_unique<Standin>(state.path());
  ASSERT_TRUE(host->start());
  EXPECT_EQ(login("13711112299", "secret123"), -9);
  // The phone still counts as taken, which shows that the check for duplicates also works on
  // members read back from disk.
  EXPECT_EQ(registerWith({.userName = "13711112299"}), -5);
}

// One row of the table: the text after the "?" of the address, the expected HTTP status, and a
// phrase the page must contain.
struct PageCase {
  const char *query;
  int status;
  const char *text;
};

class RulesPages : public RegistrationRoutesTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(RulesPages, ServeChineseHtml) {
  auto res = client().Get(std::string("/helper/index?") + GetParam().query);
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, GetParam().status);
  // Holds for the 404 pages as well: an unknown topic gets a readable Chinese page and not an
  // empty error.
  EXPECT_EQ(res->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_TRUE(QString::fromStdString(res->body).contains(QString::fromUtf8(GetParam().text)));
}

// The last two rows differ: one names an unknown topic, the other sends no "t" at all, and both
// must end in the same 404 page. Without a naming function the cases are numbered from 0 in the
// test names.
INSTANTIATE_TEST_SUITE_P(Pages, RulesPages,
                         ::testing::Values(PageCase{"t=MemberRegistrationRules", 200, "会员注册规则"},
                                           PageCase{"t=ReleaseRules", 200, "发布规则"},
                                           PageCase{"t=Other", 404, "页面不存在"},
                                           PageCase{"", 404, "页面不存在"}));

}  // namespace
