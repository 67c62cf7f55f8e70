/*
 * Checks the layer that pages use to send requests: it builds the address, adds the stored
 * identity, shows the waiting and result hints, and turns each reply into a value plus a success
 * flag. Replies come from the fixture's test host, often held back so that a test can change the
 * controllers, destroy the handle or move the clock while a request is open. Reply headers are
 * also written to the stored session values, and that happens even if the page has gone. The
 * parameterized tests hold the rules for those headers and for unusual reply bodies.
 */
#include "ApiRequestHandle.h"
#include "CoreNetFixture.h"
#include "RawHttpCapture.h"
#include "OperationQueue.h"
#include "Value.h"

namespace {

// Counts the calls instead of keeping a flag, so that a second report for the same request would
// be noticed.
struct PageResult {
  int calls = 0;
  QVariant reply;
  bool success = false;
};

// Writes through a reference, so the PageResult has to live until the reply has arrived or can no
// longer come.
ApiRequestHandle::Block page(PageResult &r) {
  return [&r](const QVariant &reply, bool ok) {
    ++r.calls;
    r.reply = reply;
    r.success = ok;
  };
}

[[nodiscard]] bool waitFor(const PageResult &r) { return TestSupport::waitUntil([&] { return r.calls > 0; }); }

using ApiRequestHandleTest = CoreNetTest;

TEST_F(ApiRequestHandleTest, AddressIsTheBaseFollowedByThePathAsWritten) {
  // Base and path are joined as they are, with no slash added or removed.
  EXPECT_EQ(ApiRequestHandle::getRequestURL("/API/UpdateUser_qm"), host.baseUrl() + "/API/UpdateUser_qm");
  EXPECT_EQ(ApiRequestHandle::getRequestURL(""), host.baseUrl());
  EXPECT_EQ(ApiRequestHandle::getRequestImgsURL("home/Upload"), host.url("img/home/Upload"));
  // The raw capture is used because it keeps the request line exactly as it came over the wire.
  RawHttpCapture wire(R"({"Result":1})");
  HostConfig::setApiHost(wire.baseUrl());
  PageResult r;
  ApiRequestHandle handle;
  // The third argument selects the method: 1 sends a POST and 0 a GET.
  handle.requestWithURL("/API/UpdateUser_qm", {}, 1, {}, {}, {}, page(r));
  ASSERT_TRUE(waitFor(r));
  ASSERT_EQ(wire.requests().size(), 1);
  // Qt's network stack sends the request target with "//" folded to "/".
  EXPECT_TRUE(wire.requests()[0].head.startsWith("POST /API/UpdateUser_qm HTTP/1.1")) << wire.requests()[0].head.toStdString();
  EXPECT_TRUE(r.success);
}

TEST_F(ApiRequestHandleTest, HintShowsThroughTheControllerCurrentWhenSent) {
  host.on("/API/Save", {.body = R"({"Result":1})", .hold = true});
  PageResult r;
  ApiRequestHandle handle;
  handle.requestWithURL("API/Save", {{"a", "1"}}, 1, {}, "保存中...", "修改成功", page(r));
  // The waiting text is up as soon as the call returns, before the host has seen the request.
  EXPECT_TRUE(ui::StatusHud::isVisible());
  EXPECT_EQ(ui::StatusHud::statusText(), "保存中...");
  ASSERT_TRUE(host.waitForRequests(1));
  // The page in front changes while the reply is held. The result hint must still appear, through
  // the controller that was current at sending.
  nav->pushViewController(new ui::ViewController(), false);  // another page comes to the front
  host.release();
  ASSERT_TRUE(waitFor(r));
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(hintsShown(), QStringList{"修改成功"});
}

TEST_F(ApiRequestHandleTest, HintIsSkippedWhenTheCapturedControllerIsGone) {
  host.on("/API/Save", {.body = R"({"Result":1})", .hold = true});
  auto *second = new ui::ViewController();
  nav->pushViewController(second, false);
  PageResult r;
  ApiRequestHandle handle;
  handle.requestWithURL("API/Save", {}, 1, {}, {}, "修改成功", page(r));
  ASSERT_TRUE(host.waitForRequests(1));
  nav->popViewController(false);
  // The handle remembered this controller when it sent the request. With it gone there is nowhere
  // to show the hint, but the page's block still runs.
  delete second;
  host.release();
  ASSERT_TRUE(waitFor(r));
  EXPECT_TRUE(hintsShown().isEmpty());
}

TEST_F(ApiRequestHandleTest, PageGoneBeforeTheReplyIsNotCalledButHeadersAreKept) {
  host.on("/API/X", {.body = "{}", .headers = {{"Token", "new"}}, .hold = true});
  PageResult r;
  auto handle = std::make_unique<ApiRequestHandle>();
  handle->requestWithURL("API/X", {}, 1, {}, "稍后...", {}, page(r));
  ASSERT_TRUE(host.waitForRequests(1));
  // Destroying the handle is how a page withdraws: its block must not run afterwards, while the
  // reply is still processed for its headers and the waiting text is taken down.
  handle.reset();
  host.release();
  // The page's block can't signal the end here, so the test waits for the stored token to change.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return stored("token").toString() == "new"; }));
  EXPECT_EQ(r.calls, 0);
  EXPECT_FALSE(ui::StatusHud::isVisible());
}

struct ReplyHeaderCase {
  const char *name;
  TestHost::Reply reply;
  bool refused;  // no response at all
  bool success;
  QVariant token, serverCct, serverBt, serverPl;  // expected; invalid = absent
};

class ApiRequestHandleHeaders : public CoreNetTest, public testing::WithParamInterface<ReplyHeaderCase> {};

TEST_P(ApiRequestHandleHeaders, KeepTokenAndServerPiecesByTheRules) {
  const ReplyHeaderCase &c = GetParam();
  // Old values are put in first, so that a value that was kept, replaced or removed can be told
  // apart afterwards.
  store("token", "old");
  store("serverCct", "oldC");
  store("serverBt", "oldB");
  store("serverPl", "oldP");
  host.on("/API/K", c.reply);
  // Stopping the host makes the connection fail, so there is no reply and no header to read.
  if (c.refused) host.stop();
  PageResult r;
  ApiRequestHandle handle;
  handle.requestWithURL("API/K", {}, 1, {}, {}, {}, page(r));
  ASSERT_TRUE(waitFor(r));
  EXPECT_EQ(r.success, c.success);
  EXPECT_EQ(stored("token"), c.token);
  EXPECT_EQ(stored("serverCct"), c.serverCct);
  EXPECT_EQ(stored("serverBt"), c.serverBt);
  EXPECT_EQ(stored("serverPl"), c.serverPl);
}

// On a successful reply "cct", "bt" and "pl" are replaced as a set, and one that is missing is
// removed: without "cct" the stored "oldC" goes away. The token changes only when a non-empty one
// arrives. A reply with status 500 still renews the token but leaves the other three alone, and
// without any reply nothing changes.
const ReplyHeaderCase kHeaderCases[] = {
    {"all_pieces", {.body = "{}", .headers = {{"Token", "T2"}, {"cct", "C2"}, {"bt", "5"}, {"pl", "6"}}}, false, true,
     "T2", "C2", "5", "6"},
    {"missing_cct_removes_it", {.body = "{}", .headers = {{"bt", "5"}, {"pl", "6"}}}, false, true, "old", QVariant(),
     "5", "6"},
    {"empty_token_kept_old", {.body = "{}", .headers = {{"Token", ""}, {"cct", "C2"}}}, false, true, "old", "C2",
     QVariant(), QVariant()},
    {"status_500_keeps_token_only", {.status = 500, .body = "err", .headers = {{"Token", "T3"}, {"cct", "C3"}}}, false,
     false, "T3", "oldC", "oldB", "oldP"},
    {"refused_changes_nothing", {}, true, false, "old", "oldC", "oldB", "oldP"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ApiRequestHandleHeaders, testing::ValuesIn(kHeaderCases),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadReplyCase {
  const char *name;
  TestHost::Reply reply;
  bool success;
  QVariant reply_;  // what the page gets
  bool hint;
};

class ApiRequestHandleBadReplies : public CoreNetTest, public testing::WithParamInterface<BadReplyCase> {};

TEST_P(ApiRequestHandleBadReplies, PageGetsAUsableValueAndTheAppGoesOn) {
  const BadReplyCase &c = GetParam();
  host.on("/API/B", c.reply);
  PageResult r;
  ApiRequestHandle handle;
  handle.requestWithURL("API/B", {}, 1, {}, "稍后...", "好了", page(r));
  ASSERT_TRUE(waitFor(r));
  // Each of these replies, however broken, must reach the page exactly once.
  EXPECT_EQ(r.calls, 1);
  EXPECT_EQ(r.success, c.success);
  EXPECT_EQ(r.reply, c.reply_);
  EXPECT_FALSE(ui::StatusHud::isVisible());
  EXPECT_EQ(hintsShown().size(), c.hint ? 1 : 0);
}

using Fault = TestHost::Reply::Fault;
// Success means that a reply arrived and could be read; it says nothing about "Result", so a
// Result of 0 still counts as success. The hint needs a Result of 1, as a number or as the text
// "1". Failures give the page an empty map, even for a status 500 with readable JSON. An empty
// body and an HTML page are successes passed on as bytes, and a JSON null stays in the map as
// Value::null().
const BadReplyCase kBadReplies[] = {
    {"ok", {.body = R"({"Result":1})"}, true, QVariantMap{{"Result", qint64(1)}}, true},
    {"result_as_text_one", {.body = R"({"Result":"1"})"}, true, QVariantMap{{"Result", "1"}}, true},
    {"result_as_word", {.body = R"({"Result":"ok"})"}, true, QVariantMap{{"Result", "ok"}}, false},
    {"result_zero", {.body = R"({"Result":0,"Message":"失败"})"}, true,
     QVariantMap{{"Result", qint64(0)}, {"Message", "失败"}}, false},
    {"data_null", {.body = R"({"Result":1,"Data":null})"}, true,
     QVariantMap{{"Result", qint64(1)}, {"Data", Value::null()}}, true},
    {"bare_list", {.body = "[1,2]"}, true, QVariantList{qint64(1), qint64(2)}, false},
    {"bare_integer", {.body = "3"}, true, qint64(3), false},
    {"not_json", {.body = "<html>oops</html>"}, false, QVariantMap(), false},
    {"empty_json_body", {.body = ""}, true, QByteArray(), false},
    {"html_page", {.body = "<p>hi</p>", .contentType = "text/html"}, true, QByteArray("<p>hi</p>"), false},
    {"status_500", {.status = 500, .body = R"({"Result":1})"}, false, QVariantMap(), false},
    {"closed_mid_reply", {.body = R"({"Result":1,"Data":"0123456789abcdef"})", .fault = Fault::CloseMidBody}, false,
     QVariantMap(), false},
};

INSTANTIATE_TEST_SUITE_P(Cases, ApiRequestHandleBadReplies, testing::ValuesIn(kBadReplies),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ApiRequestHandleTest, TimeoutReachesThePageAsFailure) {
  host.on("/API/T", {.body = "{}", .hold = true});
  PageResult r;
  ApiRequestHandle handle;
  handle.requestWithURL("API/T", {}, 1, {}, "稍后...", {}, page(r));
  ASSERT_TRUE(host.waitForRequests(1));
  // Just past the client's default limit of 20 s. The failure is delivered while the clock
  // advances, so it can be checked without waiting.
  clock->advance(20.01);
  ASSERT_EQ(r.calls, 1);
  EXPECT_FALSE(r.success);
  EXPECT_EQ(r.reply, QVariant(QVariantMap()));
  EXPECT_FALSE(ui::StatusHud::isVisible());
}

TEST_F(ApiRequestHandleTest, GetShowsTheHintWhateverResultAndLeavesOtherRequestsRunning) {
  host.on("/API/G", {.body = R"({"Result":0})"});
  // Sent straight through the shared client and held, to stand for a request that another page has
  // open.
  host.on("/API/Held", {.body = "{}", .hold = true});
  bool heldCalled = false;
  ApiHttpClient::sharedClient()->POST(host.url("API/Held"), {},
                                      [&](const QVariant &, const WebResponse &, const WebError &) { heldCalled = true; });
  ASSERT_TRUE(host.waitForRequests(1));
  store("token", "keep");
  PageResult r;
  ApiRequestHandle handle;
  handle.requestWithURL("API/G", {{"q", "x y"}}, 0, {}, {}, "已加载", page(r));
  ASSERT_TRUE(waitFor(r));
  EXPECT_TRUE(r.success);
  // Index 1, because the held POST was recorded first. The space in the value is escaped as %20 in
  // the query too.
  EXPECT_EQ(host.requests()[1].query, "q=x%20y");
  // The reply has a Result of 0, which would suppress the hint for a POST; a GET shows it
  // regardless.
  EXPECT_EQ(hintsShown(), QStringList{"已加载"});
  EXPECT_EQ(ApiHttpClient::sharedClient()->operationQueue()->operationCount(), 1) << "the held POST is still queued";
  host.release();
  EXPECT_TRUE(TestSupport::waitUntil([&] { return heldCalled; })) << "a GET must not cancel another page's request";
}

TEST_F(ApiRequestHandleTest, UnsupportedMethodSendsNothingAndReportsFailure) {
  PageResult r;
  ApiRequestHandle handle;
  // 7 is not a method the handle knows. The page must still get its answer, and the waiting text
  // must not stay up although nothing was sent.
  handle.requestWithURL("API/X", {}, 7, {}, "稍后...", {}, page(r));
  ASSERT_TRUE(waitFor(r));
  EXPECT_FALSE(r.success);
  EXPECT_EQ(host.requestCount(), 0);
  EXPECT_FALSE(ui::StatusHud::isVisible());
}

TEST_F(ApiRequestHandleTest, ImageHostTwinSendsToTheImageHostWithIdentity) {
  // The fixture sets the image host to the test host's "img/" folder, so this route is reached
  // only if the image address is used and not the API one.
  host.on("/img/home/Upload", {.body = R"({"Result":1})"});
  store("userInfo", QVariantMap{{"cruID", "u1"}});
  store("token", "t-upload");
  PageResult r;
  ApiRequestHandle handle;
  handle.requestImgsUrlWithURL("home/Upload", {{"imgs", "iVBO+/9=="}}, 1, {}, {}, {}, page(r));
  ASSERT_TRUE(waitFor(r));
  const auto req = host.requests()[0];
  // The "cu" header is taken from "cruID" in the stored user info.
  EXPECT_EQ(req.header("cu"), "u1");
  // The image host takes uploads from a signed-in member only.
  EXPECT_EQ(req.header("token"), "t-upload");
  // The value contains plus, slash and equals signs, which have a meaning in form data; it has to
  // come out of the host's decoding unchanged.
  EXPECT_EQ(req.form("imgs"), "iVBO+/9==");
}

}  // namespace
