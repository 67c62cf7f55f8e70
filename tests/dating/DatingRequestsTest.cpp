// The dating host's requests: each one's own success rule, replies of the
// wrong shape read as empty, and what goes over the wire (paths under the
// dating host's base address, GET queries, the follow POST with "token").
#include <gtest/gtest.h>
#include <QUrlQuery>

#include "ApiHttpClient.h"
#include "DatingReply.h"
#include "HostConfig.h"
#include "JsonText.h"
#include "Preferences.h"
#include "SharedClientReset.h"
#include "TestHost.h"
#include "TestSupport.h"

namespace {

// Generous, for a loaded machine: the waits end on their reply.
constexpr int kWaitMs = 30000;

// Both table tests feed their replies through this. Some replies are arrays, bare strings or null
// at the top level, so the DatingReply readers must cope with a QVariant that is no map.
QVariant datingParsed(const char *json) { return JsonText::parseText(QByteArray(json)); }

TEST(DatingReplyTest, EachRequestTestsSuccessItsOwnWay) {
  struct Case {
    const char *reply;
    bool list, detail, follow;
  };
  // The rows fit three different rules. The list asks for a value equal to 1, so true and "1" pass
  // while 2 and -1 fail. The detail asks for more than zero, so 2 passes and -1 fails. The follow
  // asks for anything but zero, so -1 passes there alone. Null, a missing key and a reply that is
  // no object fail in all three.
  const Case cases[] = {
      {R"({"success":true})", true, true, true},
      {R"({"success":1})", true, true, true},
      {R"({"success":2})", false, true, true},
      {R"({"success":"1"})", true, true, true},
      {R"({"success":0})", false, false, false},
      {R"({"success":false})", false, false, false},
      {R"({"success":-1})", false, false, true},
      {R"({"success":null})", false, false, false},
      {R"({})", false, false, false},
      {R"([1])", false, false, false},
      {R"("success")", false, false, false},
  };
  for (const Case &c : cases) {
    // The same three checks run for each row, so the trace is what tells which reply broke them.
    SCOPED_TRACE(c.reply);
    const QVariant r = datingParsed(c.reply);
    EXPECT_EQ(DatingReply::listSucceeded(r), c.list);
    EXPECT_EQ(DatingReply::detailSucceeded(r), c.detail);
    EXPECT_EQ(DatingReply::attentionSucceeded(r), c.follow);
  }
}

TEST(DatingReplyTest, DataItemsAndMessageOfAnyShapeNeverFail) {
  struct Case {
    const char *reply;
    int items;
    int dataKeys;
    const char *message;
  };
  // Only objects count as items: the second row has five elements, of which null, 3, "x" and []
  // are dropped, leaving 1. dataKeys is the size of the "data" map, so {"items":null} still gives
  // 1 while a list, text or null in its place gives 0. A message that is a number is read as its
  // text, 12 becoming "12".
  const Case cases[] = {
      {R"({"success":1,"data":{"items":[{"Id":1},{"Id":2}]},"message":"好"})", 2, 1, "好"},
      {R"({"success":1,"data":{"items":[{"Id":1},null,3,"x",[]]}})", 1, 1, ""},
      {R"({"success":1,"data":{"items":null},"message":null})", 0, 1, ""},
      {R"({"success":1,"data":{"items":{"Id":1}}})", 0, 1, ""},
      {R"({"success":1,"data":null})", 0, 0, ""},
      {R"({"success":1,"data":[{"Id":1}],"message":12})", 0, 0, "12"},
      {R"({"success":1,"data":"text"})", 0, 0, ""},
      {R"(null)", 0, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reply);
    const QVariant r = datingParsed(c.reply);
    EXPECT_EQ(DatingReply::items(r).size(), c.items);
    EXPECT_EQ(DatingReply::data(r).size(), c.dataKeys);
    EXPECT_EQ(DatingReply::message(r), QString::fromUtf8(c.message));
  }
}

// The two hosts differ so that a mix-up shows: the avatar goes under the API host, photos under
// the image host. The slash between address and path comes from the host setting, and a missing or
// null portrait gives an empty string, not the bare host address.
TEST(DatingProfileTest, PicturesJoinTheirHostsBaseAddressWithNoSeparator) {
  HostConfig::setApiHost("http://api.test/");
  HostConfig::setImageHost("http://img.test/");
  EXPECT_EQ(DatingProfile::avatarUrl({{"HeadPortrait", "Upload/Dating/7.jpg"}}), "http://api.test/Upload/Dating/7.jpg");
  EXPECT_EQ(DatingProfile::avatarUrl({}), "");
  EXPECT_EQ(DatingProfile::avatarUrl({{"HeadPortrait", QVariant::fromValue(nullptr)}}), "");
  EXPECT_EQ(DatingProfile::photoUrl("a/b.jpg"), "http://img.test/a/b.jpg");
  struct Case {
    QVariant img;
    QStringList paths;
  };
  // "Img" is a comma-separated text. The trailing comma in "a.jpg," must not yield an empty second
  // path, and a value that is no text, such as 12, yields no path at all.
  const Case cases[] = {
      {QVariant(), {}},
      {QString(""), {}},
      {QString("a.jpg"), {"a.jpg"}},
      {QString("a.jpg,b.jpg,c.jpg"), {"a.jpg", "b.jpg", "c.jpg"}},
      {QString("a.jpg,"), {"a.jpg"}},
      {QVariant(12), {}},
  };
  for (const Case &c : cases) EXPECT_EQ(DatingProfile::photoPaths({{"Img", c.img}}), c.paths) << c.img.toString().toStdString();
  // The hosts are process-wide, so later tests would see them. EXPECT does not leave the test, so
  // this runs after a failed check too.
  HostConfig::reset();
}

// Sends the requests to a local TestHost. The dating address and the token live in process-wide
// stores, so whatever SetUp writes there TearDown takes back.
class DatingRequestsWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The base address has a path of its own, so a request that dropped it would not arrive under
    // /dating/.
    HostConfig::setDatingHost(host.url("dating/"));
    Preferences::standard().setObject("token", "tok-1");
  }
  void TearDown() override {
    // The host is a member and is destroyed only after TearDown, so the shared client is reset
    // while its server still exists.
    TestSupport::resetSharedClient();
    Preferences::standard().removeObject("token");
    HostConfig::reset();
  }
  TestHost host;
};

TEST_F(DatingRequestsWireTest, PathsMethodsAndParameters) {
  host.on("/dating/api/Marriage/SearchTop", {.body = R"({"success":1,"data":{"items":[{"Id":5}]}})"});
  host.on("/dating/api/Marriage/SearchById", {.body = R"({"success":1,"data":{"Id":5}})"});
  host.on("/dating/api/Marriage/Attention", {.body = R"({"success":true})"});
  // Counts the replies. Each request is sent only after the one before was answered, which fixes
  // the order of the recorded requests: r[0] is the list, r[1] the detail, r[2] the follow.
  int done = 0;
  QVariantList items;
  DatingReply::searchTop({{"page", "1"}, {"size", "10"}, {"total", "0"}, {"is_command", "2"}},
                         [&](const QVariant &r, const WebResponse &, const WebError &e) {
                           EXPECT_FALSE(e.isError());
                           items = DatingReply::items(r);
                           ++done;
                         });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done == 1; }, kWaitMs));
  DatingReply::searchById("100231", "5", [&](const QVariant &r, const WebResponse &, const WebError &) {
    EXPECT_TRUE(DatingReply::detailSucceeded(r));
    ++done;
  });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done == 2; }, kWaitMs));
  DatingReply::attention("100231", "5", "0", [&](const QVariant &r, const WebResponse &, const WebError &) {
    EXPECT_TRUE(DatingReply::attentionSucceeded(r));
    ++done;
  });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return done == 3; }, kWaitMs));
  EXPECT_EQ(items.size(), 1);

  const QList<TestHost::Request> r = host.requests();
  // Must stop the test on a mismatch, because the lines below index up to r[2].
  ASSERT_EQ(r.size(), 3);
  EXPECT_EQ(r[0].method, "GET");
  const QUrlQuery top(r[0].query);
  EXPECT_EQ(top.queryItemValue("page"), "1");
  EXPECT_EQ(top.queryItemValue("size"), "10");
  EXPECT_EQ(top.queryItemValue("total"), "0");
  EXPECT_EQ(top.queryItemValue("is_command"), "2");
  EXPECT_EQ(r[1].method, "GET");
  EXPECT_EQ(r[1].path, "/dating/api/Marriage/SearchById");
  const QUrlQuery byId(r[1].query);
  EXPECT_EQ(byId.queryItemValue("cruid"), "100231");
  EXPECT_EQ(byId.queryItemValue("id"), "5");
  EXPECT_EQ(r[2].method, "POST");
  // The follow's parameters are looked up as form fields of the request, whereas the two GETs
  // carry theirs in the query.
  EXPECT_EQ(r[2].form("cruid"), "100231");
  EXPECT_EQ(r[2].form("id"), "5");
  EXPECT_EQ(r[2].form("type"), "0");
  EXPECT_FALSE(r[2].header("token").isEmpty()) << "the follow POST carries the session token";
}

}  // namespace
