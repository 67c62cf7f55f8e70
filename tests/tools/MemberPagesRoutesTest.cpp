// Routes the app calls for a signed-in member: the credit query page, the
// report and the messaging state. Each acts only for the member of the
// session token, keeps what it takes across a restart and refuses bad fields;
// one member's reports never push out another's.
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <map>

#include "Clock.h"
#include "SeedData.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"
#include "UnservedRequests.h"

namespace {

httplib::Params reportForm(const char *cruid) {
  return {{"type", "1"}, {"content", ""}, {"cruid", cruid}, {"ztType", "2"}, {"ztID", "8812"}};
}

void setField(httplib::Params &form, const std::string &key, const std::string &value) {
  form.erase(key);
  form.emplace(key, value);
}

// The reports the host keeps, by whom: how many each.
std::map<QString, int> reportsBy(const QJsonArray &list) {
  std::map<QString, int> out;
  for (const QJsonValue &v : list) ++out[v.toObject().value("by").toString()];
  return out;
}

constexpr int kReportsKept = 10000;
constexpr int kReportsADay = 50;
const QString kReportsRefusal = QStringLiteral("今天举报次数已达上限，请明天再试");

}  // namespace

using MemberPagesRoutes = SignedInRoutes;

TEST_F(MemberPagesRoutes, CreditQueryShowsTheAskingMembersStandingOnly) {
  struct Case {
    const char *name;
    std::string token;
    std::vector<const char *> shows, hides;
  };
  const std::vector<Case> cases = {
      {"no session", "", {"信用查询", "查询说明", "信用等级"}, {"张伟", "1280"}},
      {"stale token", std::string(64, 'a'), {"查询说明"}, {"张伟"}},
      {"zhang", zhangToken, {"张伟的信用", "1280", "诚信之星", "已认证"}, {"查询说明"}},
      // A name from a form is shown as text, never as markup.
      {"li", liToken, {"&lt;b&gt;李娜&lt;/b&gt;的信用", "860"}, {"<b>李娜"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Headers headers;
    if (!c.token.empty()) headers.emplace("token", c.token);
    // The app's web view may add "?External=true"; the page is the same.
    httplib::Result res = client().Get(Standin::apiPrefix() + "app/home/index?External=true", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(res->body.find("width=device-width"), std::string::npos);
    for (const char *text : c.shows) EXPECT_NE(res->body.find(text), std::string::npos) << text;
    for (const char *text : c.hides) EXPECT_EQ(res->body.find(text), std::string::npos) << text;
  }
}

TEST_F(MemberPagesRoutes, TheCreditPagesHostAnswersItsIconAsAnImage) {
  UnservedRequests::take();
  httplib::Result res = client().Get("/favicon.ico");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const std::string type = res->get_header_value("Content-Type");
  EXPECT_TRUE(type == "image/x-icon" || type == "image/png") << type;
  const QImage icon = QImage::fromData(QByteArray::fromStdString(res->body));
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(UnservedRequests::take(), std::vector<std::string>{});
}

TEST_F(MemberPagesRoutes, ReportIsKeptForTheSessionMemberOnly) {
  struct Case {
    const char *name;
    std::string token;
    httplib::Params form;
    int result;
  };
  auto with = [](const char *key, const char *value) {
    httplib::Params f = reportForm(kZhang);
    setField(f, key, value);
    return f;
  };
  auto without = [](const char *key) {
    httplib::Params f = reportForm(kZhang);
    f.erase(key);
    return f;
  };
  const std::vector<Case> cases = {
      {"table reason", zhangToken, reportForm(kZhang), 1},
      {"window reason 0, circle", zhangToken, [&] { auto f = with("type", "0"); setField(f, "ztType", "3"); return f; }(), 1},
      {"no session", "", reportForm(kZhang), -44},
      {"in another member's name", liToken, reportForm(kZhang), -44},
      {"reason out of range", zhangToken, with("type", "5"), -1},
      {"no reason", zhangToken, without("type"), -1},
      {"unknown item kind", zhangToken, with("ztType", "9"), -1},
      {"no item", zhangToken, without("ztID"), -1},
      {"item id with a path in it", zhangToken, with("ztID", "../members"), -1},
      {"reason with a final line break", zhangToken, with("type", "1\n"), -1},
      {"item id with a final line break", zhangToken, with("ztID", "8812\n"), -1},
      {"overlong content", zhangToken, with("content", std::string(501, 'x').c_str()), -1},
  };
  int kept = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The app's path starts with "/" after a base address ending in one.
    const QJsonObject reply = post("/API/ReportInfo", c.form, c.token);
    EXPECT_EQ(reply.value("Result").toInt(), c.result);
    if (c.result == 1) ++kept;
    else EXPECT_FALSE(reply.value("Message").toString().isEmpty());
  }
  EXPECT_EQ(post("API/ReportInfo", reportForm(kLi), liToken).value("Result").toInt(), 1);
  ++kept;

  // A restart keeps them, each in the name of the member who sent it.
  const QString dir = state.path();
  host.reset();
  const QJsonArray list = StandinStore(dir).document("reports").value("list").toArray();
  ASSERT_EQ(list.size(), kept);
  EXPECT_EQ(list[0].toObject().value("by").toString(), kZhang);
  EXPECT_EQ(list[0].toObject().value("type").toString(), "1");
  EXPECT_EQ(list[0].toObject().value("ztID").toString(), "8812");
  EXPECT_EQ(list[1].toObject().value("ztType").toString(), "3");
  EXPECT_EQ(list.last().toObject().value("by").toString(), kLi);
}

// The reports on the clock the host reads, from today.
class MemberReports : public SignedInRoutes {
 protected:
  void SetUp() override {
    Clock::install(clock);
    SignedInRoutes::SetUp();
  }
  void TearDown() override {
    host.reset();
    Clock::install(nullptr);
  }
  std::shared_ptr<VirtualClock> clock = std::make_shared<VirtualClock>(double(QDateTime::currentSecsSinceEpoch()));
};

// One member's flood of reports, day after day: past his day's share he is
// refused in words, he keeps his own newest, and another member's report
// stays. The list as an older host left it, full and almost all his, gives
// way from his.
TEST_F(MemberReports, OneMembersFloodOfReportsLeavesAnothersInPlace) {
  ASSERT_EQ(post("API/ReportInfo", reportForm(kLi), liToken).value("Result").toInt(), 1);
  ASSERT_TRUE(host->store().update("reports", [&](QJsonObject &doc) {
    QJsonArray list = doc.value("list").toArray();
    for (int n = 0; list.size() < kReportsKept; ++n)
      list.append(QJsonObject{{"by", kZhang}, {"type", "1"}, {"ztType", "2"}, {"ztID", QString::number(n)},
                              {"content", ""}, {"time", qint64(clock->now()) - 3 * 24 * 3600}});
    doc.insert("list", list);
    return true;
  }));
  for (int day = 0; day < 3; ++day) {
    SCOPED_TRACE(day);
    int taken = 0;
    QJsonObject last;
    while ((last = post("/API/ReportInfo", reportForm(kZhang), zhangToken)).value("Result").toInt() == 1 &&
           taken < 2 * kReportsADay)
      ++taken;
    EXPECT_EQ(taken, kReportsADay);
    EXPECT_EQ(last.value("Result").toInt(), 0);
    EXPECT_EQ(last.value("Message").toString(), kReportsRefusal);
    const QJsonArray list = host->store().document("reports").value("list").toArray();
    EXPECT_EQ(reportsBy(list), (std::map<QString, int>{{kZhang, kReportsADay}, {kLi, 1}}));
    clock->advance(24 * 3600);
  }
}

// At the total, many members holding their share each: a newcomer's report
// takes the place of the oldest of a member holding the most, never of a
// member holding less, however old his is.
TEST_F(MemberReports, AtTheTotalTheMemberHoldingMostGivesWay) {
  ASSERT_TRUE(host->store().update("reports", [&](QJsonObject &doc) {
    QJsonArray list;
    const qint64 old = qint64(clock->now()) - 3 * 24 * 3600;
    list.append(QJsonObject{{"by", "10025839"}, {"type", "1"}, {"ztType", "2"}, {"ztID", "first"}, {"content", ""},
                            {"time", old}});
    for (int n = 0; list.size() < kReportsKept; ++n)
      list.append(QJsonObject{{"by", QString::number(2000000 + n % 200)}, {"type", "1"}, {"ztType", "2"},
                              {"ztID", QString::number(n)}, {"content", ""}, {"time", old + n}});
    doc.insert("list", list);
    return true;
  }));
  ASSERT_EQ(post("API/ReportInfo", reportForm(kLi), liToken).value("Result").toInt(), 1);
  const QJsonArray list = host->store().document("reports").value("list").toArray();
  EXPECT_EQ(list.size(), kReportsKept);
  const std::map<QString, int> by = reportsBy(list);
  EXPECT_EQ(by.at("10025839"), 1) << "the oldest report, of a member holding one";
  EXPECT_EQ(by.at(kLi), 1);
  // 2000000 held 50 and gave his oldest; every other holds what he held.
  EXPECT_EQ(by.at("2000000"), 49);
  EXPECT_EQ(by.at("2000001"), 50);
  EXPECT_EQ(list.at(1).toObject().value("ztID").toString(), "1") << "the oldest of those holding most went";
}

TEST_F(MemberPagesRoutes, MessagingStateGoesIntoTheOwnRecordAndTheNextLogin) {
  struct Case {
    const char *name;
    std::string token;
    const char *hxid, *s;
    int result;
  };
  const std::vector<Case> cases = {
      {"no session", "", kZhang, "1", -44},
      {"someone else's account", liToken, kZhang, "1", -44},
      {"state not 0 or 1", zhangToken, kZhang, "7", -1},
      {"own account", zhangToken, kZhang, "1", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject reply =
        post("mobile/InstantMessaging/UpdateIMStates", {{"hxid", c.hxid}, {"s", c.s}}, c.token);
    EXPECT_EQ(reply.value("Result").toInt(), c.result);
  }
  SeedData::Member zhang, li;
  ASSERT_TRUE(SeedData::findByPhone(host->store(), "13800138001", &zhang));
  ASSERT_TRUE(SeedData::findByPhone(host->store(), "13912345672", &li));
  EXPECT_EQ(zhang.record.value("HXstate").toInt(), 1);
  EXPECT_FALSE(li.record.contains("HXstate"));
  // The changed record still signs in.
  EXPECT_FALSE(signIn("13800138001", "zhangwei123").empty());
}
