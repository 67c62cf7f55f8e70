// The stand-in against a member who does not play fair: pages that would
// overflow, names and ids that are not the actor's, another member's private
// fields, and acts that are the owner's alone. Each case is the second member
// acting for or reading the first, or the bad input itself.
#include "SignedInRoutes.h"

namespace {

constexpr const char *kOverflowingPage = "1844674407370955162";

class HostTrustRoutesTest : public SignedInRoutes {};

TEST_F(HostTrustRoutesTest, PagesThatWouldOverflowAreRefusedAndTheHostLives) {
  struct Case {
    const char *path;
    httplib::Params form;
  };
  const Case cases[] = {
      {"api/ViewData/GetSincerityRings_All", {{"cruid", kZhang}, {"type", "1"}, {"order", "1"}}},
      {"api/ViewData/GetSincerityRings_All", {{"cruid", kZhang}, {"type", "1"}, {"order", "2"}}},
      {"API/GetMyCircleNotices", {{"id", "302"}}},
      {"API/GetMyCircleImages", {{"cruid", kZhang}, {"qzid", "302"}, {"type", "0"}}},
      {"API/GetSincerityRingByID_GetPages", {{"cruid", kZhang}, {"id", "3203"}}},
      {"API/GetPYQ_Imgs", {{"id", kZhang}, {"ids", kZhang}}},
  };
  for (const Case &c : cases) {
    for (const char *key : {"PageIndex", "pageIndex"}) {
      for (const char *page : {kOverflowingPage, "-9223372036854775807", "100001"}) {
        httplib::Params form = c.form;
        form.emplace(key, page);
        const QJsonObject got = post(c.path, form, zhangToken);
        // Never a list read at a negative offset: refused, or nothing.
        const QJsonArray data = got.value("Data").toArray();
        EXPECT_TRUE(data.isEmpty()) << c.path << " " << key << "=" << page;
        for (const QJsonValue &v : data) EXPECT_FALSE(v.isNull()) << c.path;
      }
    }
  }
  // Still up, and the first page still answers.
  const QJsonObject first = post("api/ViewData/GetSincerityRings_All",
                                 {{"cruid", kZhang}, {"type", "1"}, {"order", "1"}, {"PageIndex", "1"}}, zhangToken);
  EXPECT_EQ(first.value("Result").toInt(), 1);
  EXPECT_FALSE(first.value("Data").toArray().isEmpty());
}

}  // namespace
