// The "me" tab's routes act only for the member of the session token: the
// signature and the feedback box, with what each refuses.
#include <gtest/gtest.h>

#include "MeRoutes.h"
#include "SignedInRoutes.h"
#include "StandinStore.h"

class MeRoutesTest : public SignedInRoutes {
 protected:
  QJsonObject record(const char *cruID) { return MeRoutes::recordOf(host->store(), QString::fromLatin1(cruID)); }
};

TEST_F(MeRoutesTest, TheSignatureChangesOnlyTheSessionsOwnRecord) {
  struct Case {
    const char *name;
    std::string path;
    httplib::Params form;
    bool zhangToken;
    int result;
    QString stored;
  };
  const std::string emoji34 = std::string(32, 'a') + "\xF0\x9F\x98\x80";  // 32 + a pair = 34 units
  const Case cases[] = {
      {"no session", "API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", "x"}}, false, -44, QString()},
      {"another member", "API/UpdateUser_qm", {{"cruid", kLi}, {"qm", "x"}}, true, -1, QString()},
      {"empty", "API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", ""}}, true, -1, QString()},
      {"35 units", "API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", std::string(35, 'b')}}, true, -1, QString()},
      {"34 units with a pair", "/API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", emoji34}}, true, 1,
       QString::fromStdString(emoji34)},
      {"blanks", "/API/UpdateUser_qm", {{"cruid", kZhang}, {"qm", "   "}}, true, 1, QStringLiteral("   ")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QJsonObject before = record(kZhang);
    const QJsonObject answer = post(c.path, c.form, c.zhangToken ? zhangToken : std::string());
    EXPECT_EQ(answer.value("Result").toInt(), c.result);
    if (c.result == 1) EXPECT_EQ(record(kZhang).value("qm").toString(), c.stored);
    else EXPECT_EQ(record(kZhang), before);
    EXPECT_FALSE(record(kLi).contains("qm"));
  }
}

TEST_F(MeRoutesTest, FeedbackIsKeptForTheSessionsMemberOnly) {
  EXPECT_EQ(post("/api/ViewData/Feedback_collection", {{"cruid", kLi}, {"content", "x"}, {"name", "z"}}, zhangToken)
                .value("Result")
                .toInt(),
            -1);
  EXPECT_EQ(post("/api/ViewData/Feedback_collection", {{"cruid", kZhang}, {"content", "x"}}, "").value("Result").toInt(),
            -44);
  EXPECT_EQ(post("/api/ViewData/Feedback_collection", {{"cruid", kZhang}, {"content", std::string(501, 'c')}}, zhangToken)
                .value("Result")
                .toInt(),
            -1);
  EXPECT_EQ(post("/api/ViewData/Feedback_collection", {{"cruid", kZhang}, {"content", "  "}}, zhangToken)
                .value("Result")
                .toInt(),
            -1);
  EXPECT_TRUE(host->store().document("feedback").isEmpty());
  const QJsonObject ok =
      post("/api/ViewData/Feedback_collection", {{"cruid", kZhang}, {"content", "好用"}, {"name", "张伟"}}, zhangToken);
  EXPECT_EQ(ok.value("Result").toInt(), 1);
  const QJsonArray kept = host->store().document("feedback").value(kZhang).toArray();
  ASSERT_EQ(kept.size(), 1);
  EXPECT_EQ(kept[0].toObject().value("content").toString(), "好用");
}
