/*
 * Sends requests through the process-wide HTTP client to a local test host and checks what goes
 * out and what comes back. A test registers a reply, sends with capture() as the completion, waits
 * with done(), then reads the request the host recorded. Timeouts are reached by advancing the
 * virtual clock instead of waiting. Headers, base parameters, base path and timeout stay on the
 * shared client between requests, so the fixture resets it around each test.
 */
#include "ApiRequestHandle.h"
#include "CoreNetFixture.h"
#include "OperationQueue.h"

namespace {

// The flag tells a request that was never answered from one that was answered with an empty reply
// and no error.
struct Result {
  bool called = false;
  QVariant reply;
  WebError error;
};

// The completion writes through a reference, so the Result must outlive the request.
ApiHttpClient::Completion capture(Result &r) {
  return [&r](const QVariant &reply, const WebResponse &, const WebError &e) {
    r.called = true;
    r.reply = reply;
    r.error = e;
  };
}

// Returns false when the wait runs out, so the result has to be asserted before the Result is
// read.
[[nodiscard]] bool done(const Result &r) { return TestSupport::waitUntil([&] { return r.called; }); }

using ApiHttpClientTest = CoreNetTest;

TEST_F(ApiHttpClientTest, OneClientPerIdentifierForTheWholeProcess) {
  // "master" is the identifier behind the plain sharedClient() call.
  EXPECT_EQ(ApiHttpClient::sharedClient(), ApiHttpClient::sharedClientWithIdentifier("master"));
  EXPECT_EQ(ApiHttpClient::sharedClients().value("master"), ApiHttpClient::sharedClient());
  EXPECT_EQ(ApiHttpClient::sharedClient()->basePath(), "");
}

TEST_F(ApiHttpClientTest, DirectPostBeforeAnyHandleCarriesOnlyTheToken) {
  host.on("/API/X", {.body = "{}"});
  // A user and a "cct" value are stored, yet a direct POST must not pick them up: those headers
  // are put on the client only by a request made through ApiRequestHandle.
  store("userInfo", QVariantMap{{"cruID", 7}});
  store("cct", "c");
  Result r;
  ApiHttpClient::sharedClient()->POST(host.url("API/X"), QVariantMap{{"a", "1"}}, capture(r));
  ASSERT_TRUE(done(r));
  const auto req = host.requests()[0];
  for (const char *absent : {"cu", "bt", "at", "lt", "pl", "pu", "ct", "cct"})
    EXPECT_FALSE(req.hasHeader(absent)) << absent;
  // With no token stored the header is a single space. It is read from the client because HTTP
  // doesn't count blanks around a header value as part of it, so the host couldn't show it.
  EXPECT_EQ(ApiHttpClient::sharedClient()->valueForHTTPHeaderField("token"), " ");
}

TEST_F(ApiHttpClientTest, DirectPostAfterAHandleRequestCarriesTheHandlesTime) {
  host.on("/API/H", {.body = R"({"Result":1})"});
  host.on("/API/D", {.body = "{}"});
  store("token", "tk");
  bool handled = false;
  ApiRequestHandle handle;
  handle.requestWithURL("API/H", {}, 1, {}, {}, {}, [&](const QVariant &, bool) { handled = true; });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return handled; }));
  // A time computed afresh would end in 042. The direct POST repeats the "ct" left on the client
  // by the handle's request, which is the fixture's start time.
  clock->advance(42);
  Result r;
  ApiHttpClient::sharedClient()->POST(host.url("API/D"), {}, capture(r));
  ASSERT_TRUE(done(r));
  const auto reqs = host.requests();
  ASSERT_EQ(reqs.size(), 2);
  EXPECT_EQ(reqs[1].header("ct"), "1700000000.000000");
  EXPECT_EQ(reqs[1].header("ct"), reqs[0].header("ct"));
  EXPECT_EQ(reqs[1].header("token"), "tk");
}

TEST_F(ApiHttpClientTest, TimeoutSetByAnUploadPageStaysForLaterRequests) {
  host.on("/API/Slow", {.body = "{}", .hold = true});
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  client->setTimeoutInterval(999);
  Result r;
  client->POST(host.url("API/Slow"), {}, capture(r));
  // The request has to be under way before the clock moves, or the timeout would not be measured
  // from its start.
  ASSERT_TRUE(host.waitForRequests(1));
  clock->advance(998);
  EXPECT_FALSE(r.called);
  // 998 s stays below the limit of 999 and 1000 s passes it. The completion runs inside advance(),
  // so no waiting is needed.
  clock->advance(2);
  ASSERT_TRUE(r.called);
  EXPECT_EQ(r.error.kind(), WebError::Timeout);
}

TEST_F(ApiHttpClientTest, DefaultTimeoutIsTwentySeconds) {
  host.on("/API/Slow", {.body = "{}", .hold = true});
  Result r;
  ApiHttpClient::sharedClient()->GET(host.url("API/Slow"), {}, capture(r));
  ASSERT_TRUE(host.waitForRequests(1));
  // 19.5 s is still within the default limit; one more second makes 20.5 and passes it.
  clock->advance(19.5);
  EXPECT_FALSE(r.called);
  clock->advance(1);
  EXPECT_TRUE(r.called);
}

struct CancelCase {
  const char *name;
  QString path;
  int cancelled;  // of the two held requests
};

class ApiHttpClientCancel : public CoreNetTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(ApiHttpClientCancel, CancelsOnlyRequestsWhosePathMatchesExactly) {
  host.on("/API/A", {.body = "{}", .hold = true});
  host.on("/API/B", {.body = "{}", .hold = true});
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  Result a, b;
  client->POST(host.url("API/A"), {}, capture(a));
  client->POST(host.url("API/B"), {}, capture(b));
  ASSERT_TRUE(host.waitForRequests(2));
  client->cancelRequestsWithPath(GetParam().path);
  // A cancelled request leaves the queue at once, without waiting for the host.
  EXPECT_EQ(client->operationQueue()->operationCount(), 2 - GetParam().cancelled);
  host.release();
  ASSERT_TRUE(TestSupport::waitUntil([&] { return int(a.called) + int(b.called) == 2 - GetParam().cancelled; }))
      << "the requests left answered";
  // A cancelled request must stay silent even after the host has released its reply, so a late
  // completion gets a moment to show up before the count.
  TestSupport::pauseThenCheckNothing(30);
  EXPECT_EQ(int(!a.called) + int(!b.called), GetParam().cancelled);
}

// A path matches only in the form it was sent, relative to the host and without a leading slash.
// Neither "/API/A" nor the prefix "API" cancels anything.
INSTANTIATE_TEST_SUITE_P(Cases, ApiHttpClientCancel,
                         testing::Values(CancelCase{"exact", "API/A", 1}, CancelCase{"leading_slash", "/API/A", 0},
                                         CancelCase{"prefix", "API", 0}, CancelCase{"unknown", "API/C", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ApiHttpClientTest, HeadersStayOnTheClientForGetsToOtherHosts) {
  host.on("/dating/list", {.body = "[]"});
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  client->setValue("MTIzNA==", "cuserm");
  client->setValue("138", "phone");
  // An invalid QVariant removes the header instead of sending it empty.
  client->setValue(QVariant(), "phone");
  Result r;
  client->GET(host.url("dating/list"), QVariantMap{{"p", 1}}, capture(r));
  ASSERT_TRUE(done(r));
  const auto req = host.requests()[0];
  EXPECT_EQ(req.header("cuserm"), "MTIzNA==");
  EXPECT_FALSE(req.hasHeader("phone"));
  EXPECT_FALSE(req.hasHeader("token")) << "a GET sets nothing";
  EXPECT_EQ(req.query, "p=1");
}

TEST_F(ApiHttpClientTest, PostEscapesReservedCharactersAndBaseParametersWin) {
  host.on("/API/E", {.body = "{}"});
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  client->setBaseParameters({{"v", "base"}});
  Result r;
  client->POST(host.url("API/E"), QVariantMap{{"t", "a+b&c=d e/f"}, {"v", "mine"}}, capture(r));
  ASSERT_TRUE(done(r));
  client->setBaseParameters({});
  const auto req = host.requests()[0];
  // A space is sent as %20, not as a plus sign, and a literal plus as %2B, so the two can't be
  // confused. For "v" the client's base value replaces the one given with the call.
  EXPECT_EQ(req.body, QByteArray("t=a%2Bb%26c%3Dd%20e%2Ff&v=base"));
  EXPECT_EQ(req.form("t"), "a+b&c=d e/f");
}

TEST_F(ApiHttpClientTest, BasePathGoesInFrontAndBasicAuthSignsWhenBothAreSet) {
  host.on("/API/P", {.body = "{}"});
  ApiHttpClient *client = ApiHttpClient::sharedClient();
  client->setBasePath(host.baseUrl());
  client->setBasicAuthWithUsername("u", "p");
  Result r;
  client->POST("API/P", {}, capture(r));
  ASSERT_TRUE(done(r));
  // The client outlives this test, so the base path and the login are taken off again.
  client->setBasePath("");
  client->setBasicAuthWithUsername(QString(), QString());
  // Both parts are set, so the header carries "u:p" in Base64, as Basic authentication defines.
  EXPECT_EQ(host.requests()[0].header("Authorization"), "Basic dTpw");
}

}  // namespace
