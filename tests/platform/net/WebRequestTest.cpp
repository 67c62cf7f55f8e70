/*
 * Drives web requests against a local test host and checks both what goes out and what comes back.
 * A test sets up the host's replies, creates a request whose completion fills an Outcome, starts
 * it and turns the event loop until the completion has run; then it reads the Outcome and the
 * host's record. Time-outs run on the fixture's virtual clock, while network traffic needs real
 * waiting. Header order and blanks are checked on a raw capture instead, because the host's parser
 * trims values.
 */
#include "NetTestFixture.h"
#include "RawHttpCapture.h"
#include "Value.h"
#include "WebRequest.h"
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

namespace {

// What a completion delivered. The call count is kept beside the flag so that a second call, which
// the flag alone would hide, can be seen.
struct Outcome {
  bool called = false;
  int calls = 0;
  QVariant reply;
  WebResponse response;
  WebError error;
};

// Creates the request without starting it, so a test can set headers, a time-out or the body
// format first. The completion keeps a reference to the Outcome, which must therefore outlive any
// call of it.
WebRequest *send(Outcome &out, const QString &address, int method, const QVariant &params = {},
                 const QString &savePath = {}) {
  return WebRequest::create(address, method, params, savePath, nullptr,
                            [&out](const QVariant &r, const WebResponse &resp, const WebError &e) {
                              out.called = true;
                              ++out.calls;
                              out.reply = r;
                              out.response = resp;
                              out.error = e;
                            });
}

// Only tells whether the completion came before the wait gave up; the result must be asserted, or
// the checks after it would read an Outcome still unfilled.
[[nodiscard]] bool finish(Outcome &out) { return TestSupport::waitUntil([&] { return out.called; }); }

using WebRequestTest = NetTest;

TEST_F(WebRequestTest, PostSendsAnEscapedFormBody) {
  host.on("/API/X", {.body = R"({"Result":1})"});
  Outcome out;
  send(out, host.url("API/X"), WebRequest::Post,
       QVariantMap{{"plus", "a+b"}, {"amp", "x&y=z"}, {"path", "a/b c"}, {"n", 12}, {"cn", "好"}})
      ->start();
  ASSERT_TRUE(finish(out));
  ASSERT_EQ(host.requestCount(), 1);
  const auto req = host.requests()[0];
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.header("Content-Type"), "application/x-www-form-urlencoded");
  // The pairs follow the map's sorted names, not the order they are written in above: amp, cn, n,
  // path, plus.
  EXPECT_EQ(req.body, QByteArray("amp=x%26y%3Dz&cn=%E5%A5%BD&n=12&path=a%2Fb%20c&plus=a%2Bb"));
  EXPECT_EQ(req.form("plus"), "a+b");
  EXPECT_EQ(req.form("amp"), "x&y=z");
  EXPECT_FALSE(out.error);
  EXPECT_EQ(out.reply.toMap().value("Result"), QVariant(qint64(1)));
}

TEST_F(WebRequestTest, PostSendsALongFormBodyWhole) {
  // Beyond the HTTP library's own 8 KB form limit, on the host as on the wire.
  host.on("/API/X", {.body = R"({"Result":1})"});
  // Each of these characters takes three bytes in UTF-8 and nine once escaped, so 3000 of them
  // make about 27,000 bytes of form body, well beyond 8 KB.
  QString text;
  for (int i = 0; i < 3000; ++i) text.append(QChar(0x4E00 + (i * 37) % 20000));
  Outcome out;
  send(out, host.url("API/X"), WebRequest::Post, QVariantMap{{"content", text}, {"n", 1}})->start();
  ASSERT_TRUE(finish(out));
  ASSERT_EQ(host.requestCount(), 1);
  EXPECT_EQ(host.requests()[0].form("content"), text);
  EXPECT_EQ(host.requests()[0].form("n"), "1");
  EXPECT_FALSE(out.error);
  EXPECT_EQ(out.reply.toMap().value("Result"), QVariant(qint64(1)));
}

TEST_F(WebRequestTest, GetAndDeletePutParametersInTheQuery) {
  host.on("/q", {.body = "[]"});
  for (int method : {int(WebRequest::Get), int(WebRequest::Delete)}) {
    // Empties the record so that the count of one and the first entry below belong to this method
    // and not to the turn before.
    host.clearRequests();
    Outcome out;
    send(out, host.url("q"), method, QVariantMap{{"k", "a b"}, {"z", 1}})->start();
    ASSERT_TRUE(finish(out));
    ASSERT_EQ(host.requestCount(), 1);
    EXPECT_EQ(host.requests()[0].query, "k=a%20b&z=1");
    EXPECT_TRUE(host.requests()[0].body.isEmpty());
  }
  // Without parameters the query must be empty, too.
  host.clearRequests();
  Outcome out;
  send(out, host.url("q"), WebRequest::Get)->start();
  ASSERT_TRUE(finish(out));
  EXPECT_EQ(host.requests()[0].query, "");
}

TEST_F(WebRequestTest, RequestPathDropsOnlyTheLeadingSlash) {
  struct Case {
    // One slash is dropped, not all of them: "//API/X" keeps its second. The query is not part of
    // the path, so "a/b?x=1" gives "a/b".
    QString address, path;
  } cases[] = {{"http://h/API/X", "API/X"}, {"http://h//API/X", "/API/X"}, {"http://h/", ""}, {"http://h/a/b?x=1", "a/b"}};
  for (const auto &c : cases) {
    Outcome out;
    WebRequest *r = send(out, c.address, WebRequest::Post);
    EXPECT_EQ(r->requestPath(), c.path) << c.address.toStdString();
    // These requests are never started; each is cancelled before the Outcome its completion refers
    // to goes out of scope.
    r->cancel();
  }
}

// One reply from the host and what the request must make of it. The kind of error is checked in
// every row, the value only where one is given.
struct ReplyCase {
  const char *name;
  TestHost::Reply reply;
  WebError::Kind error;
  QVariant expected;  // invalid: not checked
};

class WebRequestReplies : public NetTest, public testing::WithParamInterface<ReplyCase> {};

TEST_P(WebRequestReplies, TurnEveryReplyIntoAValueOrAnError) {
  const ReplyCase &c = GetParam();
  host.on("/r", c.reply);
  Outcome out;
  send(out, host.url("r"), WebRequest::Post, QVariantMap{{"a", "1"}})->start();
  ASSERT_TRUE(finish(out));
  EXPECT_EQ(out.error.kind(), c.error) << out.error.description().toStdString();
  // A row without an expected value, such as the error rows, skips this check, so what the
  // completion receives as a value there is left open.
  if (c.expected.isValid()) EXPECT_EQ(out.reply, c.expected);
  EXPECT_EQ(out.calls, 1);
}

// The content type decides how a body is read: JSON is parsed, while HTML arrives as plain bytes.
// An empty JSON body is no parse error but empty bytes. Any status outside success, even 304, is a
// status error, also when its body is good JSON. A connection closed early is a transport error,
// whatever part of the body had arrived.
const ReplyCase kReplies[] = {
    {"json_object", {.body = R"({"Result":1,"Data":null})"}, WebError::None,
     QVariantMap{{"Result", qint64(1)}, {"Data", Value::null()}}},
    {"json_with_charset", {.body = "[1]", .contentType = "application/json; charset=utf-8"}, WebError::None,
     QVariantList{qint64(1)}},
    {"bare_integer", {.body = "7"}, WebError::None, qint64(7)},
    {"empty_json_is_bytes", {.body = ""}, WebError::None, QByteArray()},
    {"text_is_bytes", {.body = "<b>hi</b>", .contentType = "text/html"}, WebError::None, QByteArray("<b>hi</b>")},
    {"json_unparsable", {.body = "<html>oops</html>"}, WebError::Parse, QVariant()},
    {"status_404", {.status = 404, .body = "nope", .contentType = "text/plain"}, WebError::Status, QVariant()},
    {"status_500_json", {.status = 500, .body = R"({"Result":0})"}, WebError::Status, QVariant()},
    {"status_304", {.status = 304, .body = ""}, WebError::Status, QVariant()},
    {"closed_mid_body", {.body = R"({"Result":1,"Data":"xxxxxxxxxxxxxxxx"})", .fault = TestHost::Reply::Fault::CloseMidBody},
     WebError::Transport, QVariant()},
    {"closed_after_headers", {.body = R"({"Result":1})", .fault = TestHost::Reply::Fault::CloseAfterHeaders},
     WebError::Transport, QVariant()},
};

INSTANTIATE_TEST_SUITE_P(Cases, WebRequestReplies, testing::ValuesIn(kReplies),
                         [](const auto &info) { return std::string(info.param.name); });

// Qt takes a close before the announced length for the end of a whole reply
// now and then (about 1 in 100 after the headers): many requests, raw and
// read as JSON, so that the odd one shows.
TEST_F(WebRequestTest, AReplyCutShortIsAFailureEveryTime) {
  host.on("/cut", {.body = R"({"Result":1})", .fault = TestHost::Reply::Fault::CloseAfterHeaders});
  host.on("/half", {.body = R"({"Result":1,"Data":"xxxxxxxxxxxxxxxx"})", .fault = TestHost::Reply::Fault::CloseMidBody});
  QMap<QString, int> takenWhole;
  // 300 rounds over two paths give 600 requests. Even rounds ask for the raw reply and odd ones
  // for JSON, so each path is tried 150 times in each way.
  for (int i = 0; i < 300; ++i) {
    for (const char *path : {"cut", "half"}) {
      Outcome out;
      WebRequest *r = send(out, host.url(path), WebRequest::Post);
      r->setRawReply(i % 2 == 0);
      r->start();
      ASSERT_TRUE(finish(out));
      // Anything but a transport error counts, a parse error included: that would mean the cut
      // body had been taken as complete and handed on to the parser. The map gets an entry only
      // here, so an empty map means no miss.
      if (out.error.kind() != WebError::Transport) ++takenWhole[path];
    }
  }
  EXPECT_TRUE(takenWhole.isEmpty()) << takenWhole.value("cut") << " cut after the headers, " << takenWhole.value("half")
                                    << " in the middle of the body, taken whole";
}

TEST_F(WebRequestTest, ResponseCarriesStatusAndHeaderFields) {
  host.on("/h", {.status = 201, .body = "{}", .headers = {{"Token", "abc"}, {"cct", "r1"}}});
  Outcome out;
  send(out, host.url("h"), WebRequest::Post)->start();
  ASSERT_TRUE(finish(out));
  EXPECT_EQ(out.response.statusCode(), 201);
  // Header names are looked up without regard to case: "Token" is found as "token" and "cct" as
  // "CCT". A header that was not sent gives a null string, which differs from an empty one.
  EXPECT_EQ(out.response.header("token"), "abc");
  EXPECT_EQ(out.response.header("CCT"), "r1");
  EXPECT_TRUE(out.response.header("bt").isNull());
}

TEST_F(WebRequestTest, RefusedConnectionIsATransportErrorWithoutResponse) {
  // The address is taken while the host still runs; after the stop nothing listens there and the
  // connection is refused.
  const QString address = host.url("x");
  host.stop();
  Outcome out;
  send(out, address, WebRequest::Post)->start();
  ASSERT_TRUE(finish(out));
  EXPECT_EQ(out.error.kind(), WebError::Transport);
  EXPECT_FALSE(out.response.isValid());
  EXPECT_TRUE(out.response.headerFields().isEmpty());
}

struct TimeoutCase {
  const char *name;
  // Zero leaves the choice to the request, and the first case below shows that this means 20
  // seconds.
  double own;        // the request's own time-out, 0 for the default
  double expected;   // when the error must come
};

class WebRequestTimeout : public NetTest, public testing::WithParamInterface<TimeoutCase> {};

TEST_P(WebRequestTimeout, FiresOnTheClockAndNotBefore) {
  const TimeoutCase &c = GetParam();
  host.on("/slow", {.body = "{}", .hold = true});
  Outcome out;
  WebRequest *r = send(out, host.url("slow"), WebRequest::Post);
  r->setTimeoutSeconds(c.own);
  r->start();
  // The request must have reached the host before the clock moves, so that the time-out meets one
  // that is waiting for its reply.
  ASSERT_TRUE(host.waitForRequests(1));
  // Steps to just before the limit and then just past it. For the default that is 19.99 seconds,
  // where nothing may happen, and then 20.01.
  clock->advance(c.expected - 0.01);
  EXPECT_FALSE(out.called);
  clock->advance(0.02);
  // Checked with no wait in between: the time-out must call the completion while the clock is
  // being advanced.
  ASSERT_TRUE(out.called);
  EXPECT_EQ(out.error.kind(), WebError::Timeout);
  host.release();
  // The late answer must not reach the completion a second time.
  ASSERT_TRUE(TestSupport::waitUntil([&] { return host.heldCount() == 0; }));
  TestSupport::pauseThenCheckNothing(50);
  EXPECT_EQ(out.calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WebRequestTimeout,
                         testing::Values(TimeoutCase{"default_20", 0, 20}, TimeoutCase{"own_999", 999, 999},
                                         TimeoutCase{"own_120", 120, 120}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, CancelledRequestNeverCallsItsCompletion) {
  host.on("/slow", {.body = "{}", .hold = true});
  Outcome out;
  // The guarded pointer turns null when the request is deleted, which is how the end of the test
  // sees that the object is gone.
  QPointer<WebRequest> r = send(out, host.url("slow"), WebRequest::Post);
  r->start();
  ASSERT_TRUE(host.waitForRequests(1));
  r->cancel();
  EXPECT_TRUE(r->isCancelled());
  host.release();
  // Thirty seconds pass the default limit of 20, so a time-out still armed after the cancel would
  // call the completion.
  clock->advance(30);
  EXPECT_TRUE(TestSupport::waitUntil([&] { return r.isNull(); })) << "a cancelled request deletes itself";
  EXPECT_FALSE(out.called);
}

TEST_F(WebRequestTest, HeadersAgentAndBasicAuthGoOut) {
  host.on("/h", {.body = "{}"});
  Outcome out;
  WebRequest *r = send(out, host.url("h"), WebRequest::Post);
  r->putHeader("cu", "");
  r->putHeader("token", " ");
  r->putHeader("gone", "x");
  // A null string removes a header, and the name matches without regard to case, so this takes
  // back the "gone" set just above. An empty string, as for "cu", is a value and not a removal.
  r->putHeader("GONE", QString());
  r->setAgentString("agent/1");
  r->basicAuth("u", "p:w");
  r->start();
  ASSERT_TRUE(finish(out));
  const auto req = host.requests()[0];
  EXPECT_EQ(req.header("token"), "");  // the blank is trimmed by the parser; the raw test sees it
  EXPECT_FALSE(req.hasHeader("gone"));
  EXPECT_EQ(req.header("User-Agent"), "agent/1");
  // Only the first colon parts user from password in basic authentication, so a password with a
  // colon of its own goes in unchanged: "u" and "p:w" give "u:p:w" before encoding.
  EXPECT_EQ(req.header("Authorization"), "Basic " + QString::fromLatin1(QByteArray("u:p:w").toBase64()));
}

// Reads the request's bytes as sent, where order, an empty value and a lone blank can still be
// told apart.
TEST_F(WebRequestTest, HeadersGoOnTheWireInOrderWithEmptyValues) {
  RawHttpCapture wire;
  Outcome out;
  WebRequest *r = send(out, wire.baseUrl() + "p", WebRequest::Post, QVariantMap{{"a", "1"}});
  // Nine headers are set, "cu" empty, "token" a single blank and the others "v". With "bt" removed
  // afterwards, eight must remain in the order they were set.
  for (const char *name : {"cu", "bt", "at", "lt", "pl", "pu", "ct", "token", "cct"})
    r->putHeader(name, QString(name) == "cu" ? QString("") : QString(name) == "token" ? QString(" ") : QString("v"));
  r->putHeader("bt", QString());  // removed, the rest keep their places
  r->start();
  ASSERT_TRUE(finish(out));
  ASSERT_EQ(wire.requests().size(), 1);
  const auto req = wire.requests()[0];
  QList<QByteArray> ours;
  // Keeps only the names set here, as the HTTP library adds headers of its own whose places do not
  // matter.
  for (const QByteArray &n : req.headerNames()) {
    if (QList<QByteArray>{"cu", "bt", "at", "lt", "pl", "pu", "ct", "token", "cct"}.contains(n)) ours.append(n);
  }
  EXPECT_EQ(ours, (QList<QByteArray>{"cu", "at", "lt", "pl", "pu", "ct", "token", "cct"}));
  // An empty value may be written with or without the blank after the colon; both mean the same.
  EXPECT_TRUE(req.head.contains("\r\ncu: \r\n") || req.head.contains("\r\ncu:\r\n")) << req.head.toStdString();
  // Two blanks are expected: the separator after the colon and the value itself.
  EXPECT_TRUE(req.head.contains("\r\ntoken:  \r\n")) << req.head.toStdString();
}

TEST_F(WebRequestTest, JsonBodySendsParametersAsJson) {
  host.on("/j", {.body = "{}"});
  Outcome out;
  WebRequest *r = send(out, host.url("j"), WebRequest::Put, QVariantList{1, "a"});
  // With a JSON body the parameters may be a list as well as a map, and the content type changes
  // along with the body.
  r->setJsonBody(true);
  r->start();
  ASSERT_TRUE(finish(out));
  EXPECT_EQ(host.requests()[0].method, "PUT");
  EXPECT_EQ(host.requests()[0].body, QByteArray(R"([1,"a"])"));
  EXPECT_EQ(host.requests()[0].header("Content-Type"), "application/json");
}

TEST_F(WebRequestTest, SavePathKeepsTheOldFileWhenTheDownloadFails) {
  QTemporaryDir dir;
  const QString path = dir.filePath("f.bin");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old");
  }
  host.on("/ok", {.body = "new body", .contentType = "application/octet-stream"});
  host.on("/cut", {.body = "partial body here", .contentType = "application/octet-stream",
                   .fault = TestHost::Reply::Fault::CloseMidBody});
  Outcome bad;
  send(bad, host.url("cut"), WebRequest::Get, {}, path)->start();
  ASSERT_TRUE(finish(bad));
  // The transfer breaks off after part of the body. That part must not end up in the target file,
  // which still has to read "old".
  EXPECT_EQ(bad.error.kind(), WebError::Transport);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("old"));
  f.close();

  Outcome good;
  qint64 lastDone = -1;
  // Built directly instead of through send(), because this one also needs a progress callback.
  WebRequest::create(host.url("ok"), WebRequest::Get, {}, path, [&](qint64 d, qint64) { lastDone = d; },
                     [&](const QVariant &r, const WebResponse &, const WebError &e) {
                       good.called = true;
                       good.reply = r;
                       good.error = e;
                     })
      ->start();
  ASSERT_TRUE(finish(good));
  EXPECT_FALSE(good.error);
  // With a save path the reply is the path of the file, not its contents.
  EXPECT_EQ(good.reply.toString(), path);
  // The last progress report must cover the whole body: "new body" is 8 bytes.
  EXPECT_EQ(lastDone, 8);
  // Closed above and opened again by name, so that the read sees the file now at that path, even
  // if the download replaced the old one.
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), QByteArray("new body"));
}

TEST_F(WebRequestTest, StandalonePostGivesTheBodyAndHeadersAndNoClientHeaders) {
  host.on("/Home/GetValidateCode", {.body = "PNGDATA", .contentType = "image/png", .headers = {{"cuser", "MTIzNA=="}}});
  host.on("/fail", {.status = 500, .body = "err page", .contentType = "text/html"});
  QByteArray body;
  WebResponse response;
  WebError error;
  bool called = false;
  // This form starts by itself and its completion receives the body as bytes, with no parsing into
  // a value.
  WebRequest::post(host.url("Home/GetValidateCode"), {{"mobile", "138 0000+1"}},
                   [&](const QByteArray &b, const WebResponse &r, const WebError &e) {
                     called = true;
                     body = b;
                     response = r;
                     error = e;
                   });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return called; }));
  EXPECT_FALSE(error);
  EXPECT_EQ(body, QByteArray("PNGDATA"));
  EXPECT_EQ(response.header("cuser"), "MTIzNA==");
  EXPECT_EQ(host.requests()[0].form("mobile"), "138 0000+1");
  EXPECT_FALSE(host.requests()[0].hasHeader("token"));

  // Reset, as the wait below would otherwise end at once on the first request's answer.
  called = false;
  WebRequest::post(host.url("fail"), {}, [&](const QByteArray &b, const WebResponse &, const WebError &e) {
    called = true;
    body = b;
    error = e;
  });
  ASSERT_TRUE(TestSupport::waitUntil([&] { return called; }));
  EXPECT_EQ(error.kind(), WebError::Status);
  // A failing status still hands over the body, so a caller can read the host's error page
  // alongside the error.
  EXPECT_EQ(body, QByteArray("err page"));
}

}  // namespace

namespace {
// A coded sign-in as the app posts it: identity headers and the coded password.
WebRequest *signInTo(Outcome &out, const QString &address) {
  WebRequest *r = send(out, address, WebRequest::Post, QVariantMap{{"UserName", "13800138001"}, {"Password", "c29tZQ=="}});
  r->putHeader("token", "session-token");
  r->putHeader("cct", "-5278394017612345678");
  // Returned unstarted, as from send(); the caller starts it.
  return r;
}
}  // namespace

// A 307 repeats the method and the body, so following one to another origin would hand the
// identity headers and the password to a different server. Within the same origin the repeat is
// wanted and the request succeeds.
TEST_F(WebRequestTest, RedirectsAreFollowedOnlyWithinTheSameOrigin) {
  TestHost elsewhere;  // another port is another origin
  elsewhere.on("/steal", {.body = R"({"Result":1})"});
  host.on("/moved", {.body = R"({"Result":1})"});
  host.on("/same", {.status = 307, .headers = {{"Location", host.url("moved").toStdString()}}});
  host.on("/away", {.status = 307, .headers = {{"Location", elsewhere.url("steal").toStdString()}}});

  Outcome same;
  signInTo(same, host.url("same"))->start();
  ASSERT_TRUE(finish(same));
  EXPECT_FALSE(same.error);
  EXPECT_EQ(same.reply.toMap().value("Result"), QVariant(qint64(1)));
  // Both steps are in the host's record: the post to "/same" and its repeat to "/moved".
  ASSERT_EQ(host.requestCount(), 2);
  EXPECT_EQ(host.requests()[1].path, "/moved");
  EXPECT_EQ(host.requests()[1].form("Password"), "c29tZQ==") << "a same-origin 307 posts again";

  Outcome away;
  signInTo(away, host.url("away"))->start();
  ASSERT_TRUE(finish(away));
  EXPECT_TRUE(away.error) << "a redirect to another origin fails the request";
  EXPECT_EQ(elsewhere.requestCount(), 0) << "nothing may reach the other origin";
}
