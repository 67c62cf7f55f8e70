// The stand-in's position report: a signed-in member's own point is kept;
// other members' ids, missing sessions and impossible numbers are refused.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <cstring>
#include <memory>
#include <optional>

#include "SecurityUtil.h"
#include "Standin.h"
#include "StandinLogin.h"
#include "StandinSeed.h"
#include "StandinStore.h"

namespace {
using namespace standinlogin;

using Form = std::vector<std::pair<std::string, std::string>>;

// Drives the position-report route over real HTTP against a host running on a temporary state
// folder, then reads that host's "points" document to see what was kept. SetUp() starts the host
// and signs a member in, and the tests send reports under that member's session token or another
// one. They begin with a form the host accepts as it stands, so a refusal can be put down to the
// one thing a test has altered. A refusal still arrives with HTTP status 200; the "Result" number
// in the JSON body tells the outcome.
Form goodReport(const std::string &cruid) {
  return {{"CRUID", cruid},          {"IPAddress", "天安门"},     {"Point", "116.397500,39.908700"},
          {"PointProvince", "北京市"}, {"PointCity", "北京市"},      {"PointCountry", "东城区"},
          {"sType", "1"},            {"lat", "39.908700"},        {"lng", "116.397500"},
          {"yl3", "张伟"}};
}

// Changes a field the form already has. A key that is not there adds nothing and reports nothing,
// so a misspelt key in a case table would send the good report unchanged.
void set(Form &f, const std::string &key, const std::string &value) {
  for (auto &[k, v] : f)
    if (k == key) v = value;
}

class PointRoutes : public ::testing::Test {
 protected:
  // Seeds two members because the session tests need a second, equally valid one to stand against
  // the first. The token kept is that of 100231. A failed ASSERT here makes GoogleTest skip the
  // test body, so the tests may use host and token unchecked.
  void SetUp() override {
    QJsonArray members;
    for (const auto &[phone, password, cruID] : {std::tuple{"13800138001", "zhangwei123", "100231"},
                                                 std::tuple{"13912345672", "lina888888", "1002417"}})
      members.append(QJsonObject{{"phone", phone},
                                 {"password", password},
                                 {"record", QJsonObject{{"cruID", cruID}, {"isOver", 1}}}});
    host = StandinSeed::start(fixtures, state.path(), members);
    ASSERT_TRUE(host);
    token = signIn("13800138001", "zhangwei123");
    ASSERT_FALSE(token.empty());
  }

  // A real sign-in; the session token it hands out.
  std::string signIn(const char *phoneText, const char *passwordText) {
    const QString phone = QString::fromLatin1(phoneText);
    const QString password = QString::fromLatin1(passwordText);
    // The same number must code the password and go out in the "bt" header; "at" follows from it,
    // here 3 + 8 = 11.
    const int bt = 3;
    const std::optional<QString> coded = codedPassword(phone, password, bt);
    // Failures come back as an empty token, which callers must check before they rely on the
    // session.
    if (!coded) return {};
    httplib::Client http("127.0.0.1", host->httpPort());
    const httplib::Headers headers{{"pu", phoneText},
                                   {"cct", kCct.toStdString()},
                                   {"bt", std::to_string(bt)},
                                   {"at", std::to_string(bt + 8)},
                                   {"pl", std::to_string(std::strlen(passwordText))}};
    const httplib::Params form{{"UserName", phoneText}, {"Password", coded->toStdString()}};
    httplib::Result res = http.Post(Standin::apiPrefix() + "Account/App_Login1", headers, form);
    if (!res || !res->has_header("Token")) return {};
    return res->get_header_value("Token");
  }

  QJsonObject report(const Form &form, const std::string &withToken) {
    httplib::Client http("127.0.0.1", host->httpPort());
    httplib::Headers headers;
    // An empty token sends no header at all, so the "no token" case covers a missing header and
    // not a blank one.
    if (!withToken.empty()) headers.emplace("token", withToken);
    const httplib::Params params(form.begin(), form.end());
    auto res = http.Post(Standin::apiPrefix() + "API/RefrshUserPoint", headers, params);
    EXPECT_TRUE(res);
    // A function that returns a value cannot use ASSERT, hence the EXPECT and this early return.
    // The empty object reads as "Result" 0, which matches none of the results expected here (1,
    // -1, -44), so a lost reply cannot pass for an answer.
    if (!res) return {};
    EXPECT_EQ(res->status, 200);
    return QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object();
  }

  // A member without a stored point gives an empty object, which is what the refusal tests look
  // for.
  QJsonObject pointOf(const QString &cruID) { return host->store().document("points").value(cruID).toObject(); }

  // Declared before the host so that they are destroyed after it: the folders must outlast the
  // host working in them.
  QTemporaryDir fixtures, state;
  std::unique_ptr<Standin> host;
  std::string token;
};

TEST_F(PointRoutes, KeepsTheMembersLastPosition) {
  QJsonObject reply = report(goodReport("100231"), token);
  EXPECT_EQ(reply.value("Result").toInt(), 1);
  EXPECT_TRUE(reply.contains("Message"));
  EXPECT_TRUE(reply.contains("Data"));
  QJsonObject p = pointOf("100231");
  EXPECT_DOUBLE_EQ(p.value("lat").toDouble(), 39.9087);
  EXPECT_DOUBLE_EQ(p.value("lng").toDouble(), 116.3975);
  EXPECT_EQ(p.value("PointCity").toString(), QStringLiteral("北京市"));
  EXPECT_EQ(p.value("PointCountry").toString(), QStringLiteral("东城区"));
  EXPECT_EQ(p.value("IPAddress").toString(), QStringLiteral("天安门"));
  EXPECT_EQ(p.value("sType").toString(), "1");

  // The next report replaces it; near the equator is a real place too.
  Form next = goodReport("100231");
  set(next, "Point", "0.600000,0.600000");
  set(next, "lat", "0.600000");
  set(next, "lng", "0.600000");
  set(next, "PointCity", "");
  set(next, "sType", "3");
  EXPECT_EQ(report(next, token).value("Result").toInt(), 1);
  p = pointOf("100231");
  EXPECT_DOUBLE_EQ(p.value("lat").toDouble(), 0.6);
  // The emptied city must displace 北京市 from the first report; the new report replaces the old one
  // and is not merged into it. A missing key would read as empty here too.
  EXPECT_EQ(p.value("PointCity").toString(), "");
  EXPECT_EQ(p.value("sType").toString(), "3");
}

TEST_F(PointRoutes, RefusesReportsWithoutTheMembersOwnSession) {
  // A live session of the second member, so that the last case fails on whose session it is and
  // not on a dead token.
  const std::string other = signIn("13912345672", "lina888888");
  ASSERT_FALSE(other.empty());
  struct Case {
    const char *name;
    std::string cruid, token;
  };
  // The last two cases mirror each other: 100231's session with id 1002417, then 1002417's session
  // with id 100231. Both ids exist and both sessions are valid, so only the pairing is wrong.
  const Case cases[] = {
      {"no token", "100231", ""},
      {"unknown token", "100231", std::string(64, 'a')},
      {"someone else's id", "1002417", token},
      {"another member moving me", "100231", other},
  };
  for (const Case &c : cases) {
    const QJsonObject reply = report(goodReport(c.cruid), c.token);
    EXPECT_EQ(reply.value("Result").toInt(), -44) << c.name;
    EXPECT_FALSE(reply.value("Message").toString().isEmpty()) << c.name;
  }
  // Looks at the whole document and not at one member's entry, so a point stored under either id
  // would show.
  EXPECT_TRUE(host->store().document("points").isEmpty());
}

TEST_F(PointRoutes, RefusesImpossibleNumbers) {
  struct Case {
    const char *name;
    const char *key, *value;
  };
  // "Point" holds longitude first, then latitude, and has to agree with "lng" and "lat": 38.000000
  // is a fine latitude but not the 39.908700 sent beside it. "inf" and "3e1" are texts that common
  // number parsers accept, so they need refusing by form. The line-break cases hold the check to
  // the very end of the text.
  const Case cases[] = {
      {"latitude beyond the pole", "lat", "91.000000"},
      {"longitude beyond the date line", "lng", "-180.500000"},
      {"not a number", "lat", "abc"},
      {"infinity", "lng", "inf"},
      {"exponent", "lat", "3e1"},
      {"empty", "lng", ""},
      {"point not matching lat", "Point", "116.397500,38.000000"},
      {"point with one number", "Point", "116.397500"},
      {"point with three numbers", "Point", "116.397500,39.908700,1"},
      {"unknown type", "sType", "4"},
      {"latitude with a final line break", "lat", "39.908700\n"},
      {"longitude with a final carriage return", "lng", "116.397500\r\n"},
      {"point with a final line break", "Point", "116.397500,39.908700\n"},
  };
  for (const Case &c : cases) {
    // A fresh form for each case, so that one bad value does not carry over and hide the next.
    Form f = goodReport("100231");
    set(f, c.key, c.value);
    const QJsonObject reply = report(f, token);
    EXPECT_EQ(reply.value("Result").toInt(), -1) << c.name;
    EXPECT_EQ(reply.value("Message").toString(), QStringLiteral("位置信息无效")) << c.name;
  }
  // One look after the loop is enough: a point stored by any of the cases would still be there.
  EXPECT_TRUE(pointOf("100231").isEmpty());
}

// A place name beyond its bound is refused whole, never cut to fit.
TEST_F(PointRoutes, OverlongAddressTextsAreRefusedNotCut) {
  Form f = goodReport("100231");
  set(f, "IPAddress", std::string(5000, 'x'));
  // Only the address differs from a good report, so its length is the reason for the refusal; the
  // message names the bound of 200.
  const QJsonObject refused = report(f, token);
  EXPECT_EQ(refused.value("Result").toInt(), -1);
  EXPECT_EQ(refused.value("Message").toString(), QStringLiteral("位置信息不能超过200字"));
  EXPECT_TRUE(pointOf("100231").isEmpty());
  set(f, "IPAddress", std::string(200, 'x'));
  EXPECT_EQ(report(f, token).value("Result").toInt(), 1);
  // Exactly 200 characters still fit, and the stored length shows that none were lost.
  EXPECT_EQ(pointOf("100231").value("IPAddress").toString().size(), 200);
}

}  // namespace
