// The stand-in's circle feed: the "Tags" (managers, "#", member and post
// counts, avatar and group id), pages of its own size, for a known circle and
// a live session only.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <httplib.h>

#include "ImSeedSession.h"
#include "StandinSuite.h"

// Posts to the circle feed route and checks the "Tags" line, the paging and the refusals against
// the seeded circle 301. Each test first gets a session token from the running host, then passes
// it with the form to post, which returns the parsed answer. The expected figures depend on the
// seed: its 24 posts show up both in "Tags" and in the page sizes.
class CircleTitlesRoutesTest : public StandinSuite {
 protected:
  QJsonObject post(const httplib::Params &form, const QString &token) {
    httplib::Client http("127.0.0.1", standin->httpPort());
    httplib::Headers headers;
    // An empty token sends no header at all, which keeps "no token" a different case from a forged
    // one.
    if (!token.isEmpty()) headers.emplace("token", token.toStdString());
    const auto res = http.Post(Standin::apiPrefix() + "API/GetMyCircleTitles", headers, form);
    // EXPECT records a failure and goes on, so the next line still has to guard against a missing
    // response before reading its body.
    EXPECT_TRUE(res && res->status == 200);
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
};

TEST_F(CircleTitlesRoutesTest, TagsListTheManagersThenTheCountsAvatarAndGroup) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kZhang);
  ASSERT_FALSE(token.isEmpty());
  const QJsonObject found = post({{"id", "301"}, {"pageIndex", "1"}}, token);
  EXPECT_EQ(found.value("Result").toInt(), 1);
  // Read from the left: the manager's id, then after "#" 2 members and 24 posts, the avatar path
  // and the group id.
  EXPECT_EQ(found.value("Tags").toString(), QStringLiteral("10025839,#2,24,Upload/Circle/301.jpg,1445330000003"));
}

TEST_F(CircleTitlesRoutesTest, PagesHoldTenPostsNewestFirstUntilTheFeedEnds) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kLiu);
  struct Case {
    const char *page;
    int count;
    int firstId;
  };
  // With 24 posts, pages 1 and 2 hold ten each and page 3 the remaining 24 - 20 = 4. Pages past
  // the end succeed with an empty list.
  const Case cases[] = {{"1", 10, 3024}, {"2", 10, 3014}, {"3", 4, 3004}, {"4", 0, 0}, {"90", 0, 0}};
  for (const Case &c : cases) {
    const QJsonObject found = post({{"id", "301"}, {"pageIndex", c.page}}, token);
    ASSERT_EQ(found.value("Result").toInt(), 1) << c.page;
    const QJsonArray data = found.value("Data").toArray();
    EXPECT_EQ(data.size(), c.count) << c.page;
    // An empty page has no first element to look at, so the checks below are skipped.
    if (c.count == 0) continue;
    EXPECT_EQ(data.first().toObject().value("ID").toInt(), c.firstId) << c.page;
    // Strictly falling IDs rule out a repeated post as well as a wrong order.
    for (qsizetype i = 1; i < data.size(); ++i)
      EXPECT_LT(data.at(i).toObject().value("ID").toInt(), data.at(i - 1).toObject().value("ID").toInt()) << c.page;
    for (const char *key : {"Title", "Content", "fbz_ID", "fbz_Name", "createTime", "pl", "zan"})
      EXPECT_TRUE(data.first().toObject().contains(key)) << c.page << key;
  }
}

TEST_F(CircleTitlesRoutesTest, RefusesWithoutASessionAndForBadFields) {
  const QString token = imseed::apiToken(standin->httpPort(), imseed::kLi);
  struct Case {
    const char *name;
    httplib::Params form;
    QString token;
    int result;
  };
  // Session faults give -44, while bad fields under a live token give 0. A group id is refused
  // like an unknown circle, and "1 or 1=1" must not be read as page 1.
  const Case cases[] = {
      {"no token", {{"id", "301"}, {"pageIndex", "1"}}, QString(), -44},
      {"a made-up token", {{"id", "301"}, {"pageIndex", "1"}}, QStringLiteral("forged"), -44},
      {"a group that is no circle", {{"id", "1445330000001"}, {"pageIndex", "1"}}, token, 0},
      {"an unknown circle", {{"id", "999"}, {"pageIndex", "1"}}, token, 0},
      {"no id", {{"pageIndex", "1"}}, token, 0},
      {"page 0", {{"id", "301"}, {"pageIndex", "0"}}, token, 0},
      {"page not a number", {{"id", "301"}, {"pageIndex", "1 or 1=1"}}, token, 0},
  };
  for (const Case &c : cases) {
    const QJsonObject got = post(c.form, c.token);
    EXPECT_EQ(got.value("Result").toInt(), c.result) << c.name;
    EXPECT_FALSE(got.contains("Tags")) << c.name;
  }
}
