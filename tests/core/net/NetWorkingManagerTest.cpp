/*
 * Sends single POST and GET requests to local test hosts and checks both what goes over the wire
 * and which callback comes back. The helper post() feeds the callbacks into a OneShot, and
 * waitFor() runs until one of them has been counted. RawHttpCapture serves the tests that look at
 * the raw request, while the fixture's host scripts replies, holds them or is stopped. Stored
 * preferences supply the headers, and a "Token" header in a reply is written back to them.
 */
#include "ApiRequestHandle.h"
#include "CoreNetFixture.h"
#include "NetWokingManager_GET.h"
#include "NetWorkingManager.h"
#include "RawHttpCapture.h"
#include "Value.h"

namespace {

// Callbacks are counted rather than flagged, so that a second one for the same request would show.
struct OneShot {
  int successes = 0, failures = 0;
  QVariant reply;
  WebError error;
};

// Both callbacks keep a reference to o, so it has to outlive the request; the tests wait for the
// outcome before o goes out of scope.
void post(OneShot &o, const QString &address, const QVariantMap &params) {
  NetWorkingManager::postWithURLString(
      address, params,
      [&o](const QVariant &reply) {
        ++o.successes;
        o.reply = reply;
      },
      [&o](const WebError &e) {
        ++o.failures;
        o.error = e;
      });
}

// Returns at the first callback of either kind, so it cannot tell by itself whether another one
// follows.
[[nodiscard]] bool waitFor(const OneShot &o) { return TestSupport::waitUntil([&] { return o.successes + o.failures > 0; }); }

struct BodyCase {
  const char *name;
  QVariantMap params;
  QByteArray body;
};

class NetWorkingManagerBody : public testing::TestWithParam<BodyCase> {};

// Each pair is written as "&name=value", the first one included, and an empty map gives an empty
// body. A "+" in Base64 text has to become "%2B", because form decoding reads a bare "+" as a
// blank.
TEST_P(NetWorkingManagerBody, StartsWithAmpersandAndEscapesLikeTheClient) {
  EXPECT_EQ(NetWorkingManager::dataForDictionary(GetParam().params), GetParam().body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NetWorkingManagerBody,
    testing::Values(BodyCase{"single", {{"a", "1"}}, "&a=1"}, BodyCase{"empty", {}, ""},
                    BodyCase{"blank_and_ampersand", {{"t", "a b&c"}}, "&t=a%20b%26c"},
                    BodyCase{"base64_plus_escaped_once", {{"imgs", "ab+/="}}, "&imgs=ab%2B%2F%3D"},
                    BodyCase{"numbers_as_they_are", {{"n", 13800000000LL}, {"x", 1.5}}, "&n=13800000000&x=1.5"}),
    [](const auto &info) { return std::string(info.param.name); });

using NetWorkingManagerTest = CoreNetTest;

TEST_F(NetWorkingManagerTest, CarriesEveryIdentityHeaderInOrderOnItsOwnRequest) {
  RawHttpCapture wire(R"({"Result":1})");
  store("userInfo", QVariantMap{{"cruID", 42}});
  store("bt", "1");
  store("at", "9");
  store("cct", "rnd");
  store("keyValue", "KEY");
  store("iv", "IV");
  // Six characters, which is what "pl" has to report below; the password itself is in none of the
  // expected headers.
  SecureStore::setSecret("pw", "abcdef");
  OneShot o;
  post(o, wire.baseUrl() + "API/GetUsersInfoByCRUID", {{"ids", "1,2"}});
  ASSERT_TRUE(waitFor(o));
  ASSERT_EQ(wire.requests().size(), 1);
  const auto req = wire.requests()[0];
  // "key" and "Cuiv" come from "keyValue" and "iv" in the store and sit between "token" and "cct".
  const QList<QByteArray> identity{"cu", "bt", "at", "lt", "pl", "pu", "ct", "token", "key", "Cuiv", "cct"};
  QList<QByteArray> seen;
  // Other headers of the request are skipped, so only the relative order of the identity headers
  // is compared; a repeated or absent one would still break the equality.
  for (const QByteArray &n : req.headerNames())
    if (identity.contains(n)) seen << n;
  EXPECT_EQ(seen, identity);
  EXPECT_EQ(req.header("cu"), "42");
  EXPECT_EQ(req.header("pl"), "6");
  // No "tempPhone" was stored, and that is sent as the text "(null)" instead of being left out.
  EXPECT_EQ(req.header("pu"), "(null)");
  EXPECT_EQ(req.header("key"), "KEY");
  EXPECT_EQ(req.body, QByteArray("&ids=1%2C2"));
  EXPECT_EQ(o.reply, QVariant(QVariantMap{{"Result", qint64(1)}}));
  EXPECT_TRUE(ApiHttpClient::sharedClient()->HTTPHeaderFields().isEmpty()) << "the one-shot never touches the client";
}

TEST_F(NetWorkingManagerTest, WithNothingStoredKeyAndIvAreNullTextsAndPiecesAbsent) {
  RawHttpCapture wire;
  OneShot o;
  post(o, wire.baseUrl() + "p", {});
  ASSERT_TRUE(waitFor(o));
  const auto req = wire.requests()[0];
  EXPECT_EQ(req.header("key"), "(null)");
  EXPECT_EQ(req.header("Cuiv"), "(null)");
  // Present but empty is a different outcome from absent, so presence is checked apart from the
  // value. "cu" is still sent without a record, whereas "bt", "at" and "cct" are dropped.
  EXPECT_TRUE(req.hasHeader("cu"));
  EXPECT_EQ(req.header("cu"), "");
  for (const char *absent : {"bt", "at", "cct"}) EXPECT_FALSE(req.hasHeader(absent)) << absent;
}

TEST_F(NetWorkingManagerTest, SendsItsOwnFreshTimeRightAfterAHandleCall) {
  host.on("/API/H", {.body = "{}"});
  host.on("/API/O", {.body = "{}"});
  bool handled = false;
  ApiRequestHandle handle;
  handle.requestWithURL("API/H", {}, 1, {}, {}, {}, [&](const QVariant &, bool) { handled = true; });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return handled; }));
  // Time moves on between the two requests. If the one-shot reused the values computed for the
  // handle call, its "ct" would still end in 0.000000 and not in 3.250000.
  clock->advance(3.25);
  OneShot o;
  post(o, host.url("API/O"), {});
  ASSERT_TRUE(waitFor(o));
  EXPECT_EQ(host.requests()[0].header("ct"), "1700000000.000000");
  EXPECT_EQ(host.requests()[1].header("ct"), "1700000003.250000");
}

// One scripted reply with the outcome expected from it; the stored token is checked for failures
// as well as successes.
struct OneShotReplyCase {
  const char *name;
  TestHost::Reply reply;
  bool fails;
  QVariant value;  // for successes
  QVariant token;  // stored afterwards ("old" before)
};

class NetWorkingManagerReplies : public CoreNetTest, public testing::WithParamInterface<OneShotReplyCase> {};

TEST_P(NetWorkingManagerReplies, ExactlyOneCallbackWithAUsableValue) {
  const OneShotReplyCase &c = GetParam();
  store("token", "old");
  host.on("/API/S", c.reply);
  OneShot o;
  post(o, host.url("API/S"), {{"a", "1"}});
  ASSERT_TRUE(waitFor(o));
  // The wait above ends with the first callback. This pause gives a second one time to arrive
  // before the counts are compared.
  TestSupport::pauseThenCheckNothing(20);
  EXPECT_EQ(o.successes + o.failures, 1);
  EXPECT_EQ(o.failures, c.fails ? 1 : 0);
  if (!c.fails) EXPECT_EQ(o.reply, c.value);
  EXPECT_EQ(stored("token"), c.token);
}

using Fault = TestHost::Reply::Fault;
// Only a broken transfer counts as a failure. A body that cannot be parsed, even with status 500,
// is a success with an empty map, so callers get a usable value. The "Token" header is taken over
// whatever the body holds, unless it is empty.
const OneShotReplyCase kOneShotReplies[] = {
    {"object", {.body = R"({"Result":1,"Data":[]})"}, false, QVariantMap{{"Result", qint64(1)}, {"Data", QVariantList()}},
     "old"},
    {"json_as_text_type", {.body = R"({"Result":2})", .contentType = "text/html"}, false,
     QVariantMap{{"Result", qint64(2)}}, "old"},
    {"bare_list", {.body = R"([{"cruID":1}])"}, false, QVariantList{QVariantMap{{"cruID", qint64(1)}}}, "old"},
    {"result_as_text", {.body = R"({"Result":"x"})"}, false, QVariantMap{{"Result", "x"}}, "old"},
    {"data_null", {.body = R"({"Data":null})"}, false, QVariantMap{{"Data", Value::null()}}, "old"},
    {"empty_body", {.body = ""}, false, QVariantMap(), "old"},
    {"html_500", {.status = 500, .body = "<html>error</html>", .contentType = "text/html"}, false, QVariantMap(), "old"},
    {"token_kept_with_unparsable_body", {.body = "garbage", .headers = {{"Token", "T9"}}}, false, QVariantMap(), "T9"},
    {"empty_token_ignored", {.body = "{}", .headers = {{"Token", ""}}}, false, QVariantMap(), "old"},
    {"closed_mid_reply", {.body = R"({"Result":1,"Data":"0123456789abcdef"})", .fault = Fault::CloseMidBody}, true,
     QVariant(), "old"},
};

INSTANTIATE_TEST_SUITE_P(Cases, NetWorkingManagerReplies, testing::ValuesIn(kOneShotReplies),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(NetWorkingManagerTest, TransportFailureAndTimeoutCallTheFailureCallback) {
  host.on("/API/Slow", {.body = "{}", .hold = true});
  OneShot slow;
  post(slow, host.url("API/Slow"), {});
  // The request has to reach the host before the clock moves, so that the simulated seconds fall
  // on a request that is under way.
  ASSERT_TRUE(host.waitForRequests(1));
  clock->advance(59);
  EXPECT_EQ(slow.failures, 0);
  // 59 seconds must not be enough and 61 must be, which puts the limit between them. The failure
  // is counted without another wait, so the callback has to run while the clock is being advanced.
  clock->advance(2);
  EXPECT_EQ(slow.failures, 1);
  EXPECT_EQ(slow.error.kind(), WebError::Timeout);

  // The address is taken while the host still listens. Once it has stopped, the connection fails
  // at once and is reported as Transport, not as Timeout.
  const QString address = host.url("API/X");
  host.stop();
  OneShot refused;
  post(refused, address, {});
  ASSERT_TRUE(waitFor(refused));
  EXPECT_EQ(refused.failures, 1);
  EXPECT_EQ(refused.error.kind(), WebError::Transport);
}

TEST_F(NetWorkingManagerTest, GetTwinSendsNoHeadersAndHandlesTheReplyAlike) {
  host.on("/API/G", {.body = "not json", .headers = {{"Token", "TG"}}});
  // A stored "cct" would show up in the request if the GET variant added identity headers as the
  // POST does.
  store("cct", "c");
  OneShot o;
  NetWokingManager_GET::getWithURLString(
      host.url("API/G"),
      [&](const QVariant &reply) {
        ++o.successes;
        o.reply = reply;
      },
      [&](const WebError &) { ++o.failures; });
  ASSERT_TRUE(waitFor(o));
  // The text that is not JSON turns into an empty map here too, and the reply's token is stored
  // all the same.
  EXPECT_EQ(o.reply, QVariant(QVariantMap()));
  EXPECT_EQ(stored("token"), QVariant("TG"));
  EXPECT_EQ(host.requests()[0].method, "GET");
  EXPECT_FALSE(host.requests()[0].hasHeader("cct"));
}

}  // namespace
