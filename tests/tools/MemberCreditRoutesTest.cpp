// The member detail page's host routes: the credit permission check for a
// live session, the credit data page by the credit id in a POST body, and
// the business card by member id, with member texts escaped.
#include <QJsonObject>
#include <httplib.h>

#include "SignedInRoutes.h"
#include "StandinStore.h"

// Adds credit fields to two seeded members, then asks three routes about them. SetUp runs the base
// fixture first and edits the store afterwards, so the requests of a test meet the merged records.
// The JSON check goes through post with a session token, while the two HTML pages are requested
// without one and pass through page, which makes their common checks and hands back the body to
// search.
class MemberCreditRoutesTest : public SignedInRoutes {
 protected:
  void SetUp() override {
    SignedInRoutes::SetUp();
    // 张伟 shows his credit; 李娜 keeps hers to herself.
    host->store().update(QStringLiteral("members"), [](QJsonObject &doc) {
      QJsonObject byPhone = doc.value("byPhone").toObject();
      // The Qt JSON values are copies, so the merged record goes back into its entry and the entry
      // into byPhone, as byPhone later goes into doc; without one of these inserts the change is
      // lost. Keys in more replace those of the same name, and the rest of the record stays.
      auto extend = [&](const char *phone, const QJsonObject &more) {
        QJsonObject entry = byPhone.value(QLatin1String(phone)).toObject();
        QJsonObject record = entry.value("record").toObject();
        for (auto it = more.begin(); it != more.end(); ++it) record.insert(it.key(), it.value());
        entry.insert("record", record);
        byPhone.insert(QLatin1String(phone), entry);
      };
      extend("13800138001", {{"CUID", "C100231"}, {"isShowCredit", "1"}, {"yhzhdf_Total", 720}, {"SUID", "520231"},
                             {"sProvicne", "北京市"}, {"sex", 1}});
      extend("13912345672", {{"CUID", "C1002417"}, {"isShowCredit", "0"}, {"yhzhdf_Total", 650}, {"SUID", "5202417"},
                             {"qm", "<script>x</script>"}});
      doc.insert("byPhone", byPhone);
      return true;
    });
  }
  std::string page(httplib::Result res) {
    EXPECT_TRUE(res);
    // EXPECT_TRUE does not end the test, so this return keeps a failed request from being
    // dereferenced below.
    if (!res) return {};
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->get_header_value("Content-Type").find("text/html"), std::string::npos);
    return res->body;
  }
};

TEST_F(MemberCreditRoutesTest, CreditCheckAnswersEachCaseForALiveSessionOnly) {
  struct Case {
    const char *name;
    std::string token;
    const char *cuid;
    int result;
  };
  // 李娜's isShowCredit is "0", so 张伟 gets -18 for C1002417 where she gets 1 for the same id.
  // Without a live session even a shown credit gives -44, not the 0 of an unknown id.
  const Case cases[] = {
      {"shown credit", liToken, "C100231", 1},
      {"refused to others", zhangToken, "C1002417", -18},
      {"own credit always", liToken, "C1002417", 1},
      {"unknown credit id", zhangToken, "C999", 0},
      {"empty credit id", zhangToken, "", 0},
      {"no session", "", "C100231", -44},
      {"stale session", "0123456789abcdef", "C100231", -44},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject r = post("API/CheckIsUserVelquor", {{"cuid", c.cuid}}, c.token);
    EXPECT_EQ(r.value("Result").toInt(), c.result);
  }
}

TEST_F(MemberCreditRoutesTest, CreditDataPageNamesTheMemberOfTheCreditIdInTheBody) {
  httplib::Client http = client();
  const std::string known = page(http.Post(Standin::apiPrefix() + "Public/AppYBP", "&id=C100231",
                                           "application/x-www-form-urlencoded"));
  EXPECT_NE(known.find("张伟的Sundra信用"), std::string::npos);
  EXPECT_NE(known.find("720"), std::string::npos);
  // %26 decodes to an ampersand inside the value, so the id asked for is C100231&x, which must not
  // match 张伟 by its beginning.
  const std::string unknown = page(http.Post(Standin::apiPrefix() + "Public/AppYBP", "&id=C100231%26x",
                                             "application/x-www-form-urlencoded"));
  EXPECT_NE(unknown.find("未找到该会员的信用数据"), std::string::npos);
  EXPECT_EQ(unknown.find("张伟"), std::string::npos);
}

TEST_F(MemberCreditRoutesTest, BusinessCardTellsTheOwnCardFromAnothersAndEscapesTexts) {
  httplib::Client http = client();
  const std::string own = page(http.Get(Standin::apiPrefix() + "Public/BusinessCard?id=100231&t=1"));
  EXPECT_NE(own.find("我的名片"), std::string::npos);
  EXPECT_NE(own.find("北京市"), std::string::npos);
  const std::string other = page(http.Get(Standin::apiPrefix() + "Public/BusinessCard?id=1002417&t=2"));
  EXPECT_NE(other.find("会员名片"), std::string::npos);
  EXPECT_NE(other.find("&lt;b&gt;李娜&lt;/b&gt;"), std::string::npos);
  // SetUp put a script element into her qm field, so a card printing that text raw would fail
  // here.
  EXPECT_EQ(other.find("<script>"), std::string::npos);
  // As a number 0100231 equals 100231, so finding no card shows that the id is compared as text.
  const std::string none = page(http.Get(Standin::apiPrefix() + "Public/BusinessCard?id=0100231&t=2"));
  EXPECT_NE(none.find("未找到该会员的名片"), std::string::npos);
}
