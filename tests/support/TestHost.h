#pragma once
// A local HTTP host for tests: cpp-httplib on an ephemeral 127.0.0.1 port,
// served from its own thread. It records every request and answers each path
// with the reply scripted for it.
//
//   TestHost host;                                   // listening at once
//   host.on("/API/X", {.body = R"({"Result":1})"});
//   host.on("/API/Slow", {.hold = true});            // answers at release()/stop()
//   ASSERT_TRUE(host.waitForHeld(1));                // before release()
//   host.release("/API/Slow");                       // that path's only; the rest stay held
//   ... send to host.url("API/X") ...
//   ASSERT_TRUE(host.waitForRequests(1));
//   EXPECT_EQ(host.requests()[0].form("a"), "1");
//   host.clearRequests();                            // the next step's record, once all landed
//   ... the step ...
//   EXPECT_EQ(host.requestsTo("/API/X").size(), 1);  // what the step asked for
//
// Paths are matched exactly on the decoded path (a "//API/X" request matches
// "//API/X" only). Unscripted paths answer 404 with an empty body.
// Destroying or stopping the host releases held replies and never hangs.
// The parser drops header fields with an empty value and sorts fields by
// name: check empty values and wire order with RawHttpCapture.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

class TestHost {
 public:
  // What the host answers on a path.
  struct Reply {
    int status = 200;
    std::string body = {};
    // As the stand-in answers: with the charset, which the host library does
    // not compress (a bare "application/json" it compresses with brotli at
    // its slowest setting when the client accepts it).
    std::string contentType = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers = {};
    // Real-time delay before answering, in milliseconds; keep it short.
    int delayMs = 0;
    // Answer only when release() or stop() is called (for time-out tests on
    // the virtual clock). A released request gets this reply.
    bool hold = false;
    enum class Fault {
      None,
      CloseAfterHeaders,  // status line and headers, then the connection closes
      CloseMidBody,       // half of the body, then the connection closes
    } fault = Fault::None;
  };

  // One request as it arrived.
  struct Request {
    QString method;
    QString path;   // decoded path, e.g. "/API/X"
    QString query;  // raw text after "?", "" when none
    QList<QPair<QString, QString>> headers;  // names as sent; sorted by name
    QByteArray body;
    QList<QPair<QString, QString>> formFields;  // body pairs of a form POST, in order

    bool hasHeader(const QString &name) const;   // any case
    QString header(const QString &name) const;   // null QString when absent
    bool hasForm(const QString &name) const;
    QString form(const QString &name) const;     // null QString when absent
  };

  TestHost();
  ~TestHost();
  TestHost(const TestHost &) = delete;
  TestHost &operator=(const TestHost &) = delete;

  // Scripts (or replaces) the reply of a path.
  void on(const QString &path, Reply reply);
  // Scripts replies used one after another; the last one repeats.
  void onSequence(const QString &path, std::vector<Reply> replies);
  // The requests to `path` whose form field `field` is `value`, as a route of
  // their own: scripted, held and released apart from the path's others (two
  // lists, or a list and a change, asked on one path). Pass it where a path
  // goes in on, onSequence, release, waitForHeld and heldCount.
  static QString withForm(const QString &path, const QString &field, const QString &value);

  int port() const;
  // "http://127.0.0.1:<port>/" (ends with "/", like the app's base addresses).
  QString baseUrl() const;
  // baseUrl() followed by `path` as given.
  QString url(const QString &path) const;

  // Every request since the start or the last clear, of every path: the app
  // may ask a host for more than a step does (avatar lookups, pictures).
  QList<Request> requests() const;
  int requestCount() const;
  // The requests to one path (exact, decoded), in the order they came: what
  // a step asked for.
  QList<Request> requestsTo(const QString &path) const;
  // Waits until what the app asked for has landed (NothingUnderWay.h),
  // replies held by any test host aside (they were recorded as they came;
  // the test releases them). A count taken then, or a record cleared, holds:
  // no request still on its way reaches a host after. "" once landed, else
  // what was still under way after a minute.
  [[nodiscard]] static std::string waitUntilLanded();
  // Starts the record afresh for the next step once waitUntilLanded() ends: a
  // request still on its way would reach the host after the clear and be
  // counted as the step's (an avatar lookup of a row drawn as the page
  // opened). Gives up with a failure at the caller's line naming what was
  // still under way, and clears all the same.
  void clearRequests(std::source_location where = std::source_location::current());
  // Spins the Qt event loop until `n` requests have arrived (bounded).
  [[nodiscard]] bool waitForRequests(int n, int timeoutMs = 5000) const;

  // Spins the Qt event loop until `n` replies are held (bounded). Wait for
  // this before release(): a request that comes after it stays held.
  [[nodiscard]] bool waitForHeld(int n, int timeoutMs = 5000) const;
  int heldCount() const;
  // The same for the replies held on one path (or route).
  [[nodiscard]] bool waitForHeld(const QString &path, int n, int timeoutMs = 5000) const;
  int heldCount(const QString &path) const;
  // Replies held now by every test host of the program, counted out as they
  // are released.
  static int heldEverywhere();
  // Lets every held reply go out now.
  void release();
  // Lets the replies held on this path (or route) go out now; the others stay
  // held (two answers crossing, in the order a test chooses).
  void release(const QString &path);
  // Stops listening and ends the server thread; held replies are released.
  // The port then refuses connections. Called by the destructor.
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> d;
};
