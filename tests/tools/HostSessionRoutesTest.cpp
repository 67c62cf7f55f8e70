// Routes that need a member's session refuse a request without a live one
// from its head, before a byte of its body is waited for, with the answer the
// route itself gives; the host matches a head against the path as the routes
// see it (decoded); and strangers' large forms never hold up a member's
// upload (how large forms take turns: HostFormSlotsTest).
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <cstring>
#include <map>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "HostProbe.h"
#include "SignedInRoutes.h"
#include "StandinHttp.h"
#include "TestImages.h"
#include "UnservedRequests.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

struct SessionRoutesAnswer {
  int status = 0;
  std::string contentType, body, bytes;
};

SessionRoutesAnswer sessionRoutesParse(const std::string &bytes) {
  SessionRoutesAnswer a;
  a.bytes = bytes;
  if (bytes.size() > 12 && bytes.rfind("HTTP/1.1 ", 0) == 0) a.status = std::atoi(bytes.c_str() + 9);
  const size_t end = bytes.find("\r\n\r\n");
  if (end == std::string::npos) return a;
  a.body = bytes.substr(end + 4);
  const std::string head = bytes.substr(0, end);
  const size_t type = head.find("\r\nContent-Type: ");
  if (type != std::string::npos) {
    const size_t from = type + 16;
    a.contentType = head.substr(from, head.find("\r\n", from) - from);
  }
  return a;
}

// A connection from a loopback address (127.0.0.1 when none); -1 on failure.
int sessionRoutesConnect(quint16 port, const char *from = "127.0.0.1") {
  return hostprobe::connectFrom(port, from, 30000);
}

bool sessionRoutesSend(int fd, const std::string &bytes) {
  for (size_t at = 0; at < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += size_t(n);
  }
  return true;
}

// What the host says until it closes the connection, waited for as long as a
// loaded machine may take (the answers checked here come at once).
std::string sessionRoutesReadToEnd(int fd, seconds limit = seconds(30)) {
  timeval wait{time_t(limit.count()), 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0) bytes.append(buffer, size_t(n));
  return bytes;
}

// A head declaring a body of `declared` bytes, and the first few of them:
// the rest never comes.
std::string sessionRoutesUnfinished(const std::string &requestLine, size_t declared, const std::string &token = {}) {
  return requestLine + "\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(declared) + (token.empty() ? std::string() : "\r\ntoken: " + token) + "\r\n\r\nname=start";
}

class HostSessionRoutes : public SignedInRoutes {
 protected:
  // A path a pattern with more than plain text matches; "" for the catch-all.
  static std::string sample(const std::string &pattern) {
    static const std::map<std::string, std::string> samples = {
        {R"(/im/upload/([0-9a-f]{32}))", "/im/upload/" + std::string(32, '0')},
        {".*", ""},
    };
    if (pattern.find_first_of("()[]{}*+?|^$\\") == std::string::npos) return pattern;
    const auto it = samples.find(pattern);
    if (it == samples.end()) ADD_FAILURE() << "no sample path for the route " << pattern;
    return it == samples.end() ? std::string() : it->second;
  }

  SessionRoutesAnswer exchange(const std::string &bytes) {
    const int fd = sessionRoutesConnect(host->httpPort());
    EXPECT_GE(fd, 0) << std::strerror(errno);
    if (fd < 0) return {};
    EXPECT_TRUE(sessionRoutesSend(fd, bytes));
    const SessionRoutesAnswer a = sessionRoutesParse(sessionRoutesReadToEnd(fd));
    ::close(fd);
    return a;
  }

  // Each request line with a head declaring 1 MB, of which a few bytes are
  // sent and never the rest, all at once; the answers, in order.
  std::vector<SessionRoutesAnswer> answersToUnfinished(const std::vector<std::string> &requestLines) {
    std::vector<int> fds;
    for (const std::string &line : requestLines) {
      const int fd = sessionRoutesConnect(host->httpPort());
      EXPECT_GE(fd, 0) << std::strerror(errno);
      if (fd >= 0) EXPECT_TRUE(sessionRoutesSend(fd, sessionRoutesUnfinished(line, 1000000))) << line;
      fds.push_back(fd);
    }
    std::vector<SessionRoutesAnswer> answers;
    for (int fd : fds) {
      answers.push_back(fd >= 0 ? sessionRoutesParse(sessionRoutesReadToEnd(fd)) : SessionRoutesAnswer{});
      if (fd >= 0) ::close(fd);
    }
    return answers;
  }

  // The route's answer to a missing session: the words the app shows for it
  // (with "Result" -44 on the API host, "success" 0 on the dating host).
  static bool sessionExpired(const SessionRoutesAnswer &a) {
    return a.status == 200 && a.body.find("登录已失效，请重新登录") != std::string::npos;
  }
};

// Each route that answers a request without a session with its refusal
// ("登录已失效，请重新登录") gives the same answer from the request's head: with a body declared
// and never sent, the answer comes and the connection closes. Before, every
// such body was waited for (a route read its body first, then the session),
// and a stranger's large body held the host's time. No other route refuses
// from the head, and a live session passes.
TEST_F(HostSessionRoutes, EveryRouteThatNeedsASessionRefusesWithoutOneFromItsHead) {
  struct Needing {
    std::string path;
    SessionRoutesAnswer own;
  };
  std::vector<Needing> needing;
  for (const auto &[method, pattern] : host->http().routes()) {
    if (method != "POST") continue;  // only the catch-all takes the other methods
    const std::string path = sample(pattern);
    if (path.empty()) continue;
    // A request without any body is served at once: the route's own answer.
    const SessionRoutesAnswer own = exchange("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::optional<std::string> withoutSession = host->http().answerFromHead("POST", path, {});
    const std::optional<std::string> withSession = host->http().answerFromHead("POST", path, {{"token", zhangToken}});
    const bool refusedForSession = withoutSession && withoutSession != withSession;
    EXPECT_EQ(refusedForSession, sessionExpired(own)) << path << " answers " << own.bytes;
    EXPECT_FALSE(withSession && sessionExpired(sessionRoutesParse(*withSession))) << path;
    if (sessionExpired(own)) needing.push_back({path, own});
  }
  // The routes of every feature that acts for the member of the session.
  EXPECT_GE(needing.size(), 60u);

  // Over the socket, all at once: the answer comes while the body is missing.
  std::vector<std::string> lines;
  for (const Needing &n : needing) lines.push_back("POST " + n.path + " HTTP/1.1");
  const std::vector<SessionRoutesAnswer> heads = answersToUnfinished(lines);
  for (size_t i = 0; i < needing.size(); ++i) {
    const SessionRoutesAnswer &head = heads[i];
    EXPECT_EQ(head.status, needing[i].own.status) << needing[i].path << ": " << head.bytes;
    EXPECT_EQ(head.contentType, needing[i].own.contentType) << needing[i].path;
    EXPECT_EQ(head.body, needing[i].own.body) << needing[i].path;
  }
}

// A head is matched against the path the route sees: decoded, without its
// query, however many blanks part the request line's words. Before,
// "/im/%75pload/<ticket>" reached the upload route with its whole body read
// first (1 MB declared: answered 408 after 14 s, never "no such ticket").
TEST_F(HostSessionRoutes, TheHeadIsMatchedAgainstTheDecodedPath) {
  const std::string ticket(32, 'a');
  struct Case {
    std::string requestLine;
    int status;
    std::string inBody;
  };
  const std::vector<Case> cases = {
      {"POST /im/upload/" + ticket + " HTTP/1.1", 403, "no such ticket"},
      {"POST /im/%75pload/" + ticket + " HTTP/1.1", 403, "no such ticket"},
      {"POST /im%2Fupload/" + ticket + " HTTP/1.1", 403, "no such ticket"},
      {"POST /%69m/upload/" + ticket + "?x=%2F HTTP/1.1", 403, "no such ticket"},
      {"POST  /im/%75pload/" + ticket + "   HTTP/1.1", 403, "no such ticket"},
      {"POST /api/ViewData/%55pdateUser HTTP/1.1", 200, "-44"},
      {"POST //api%2FViewData/UpdateUser?token=x HTTP/1.1", 200, "-44"},
      {"POST /img/home/%55pload HTTP/1.1", 200, "-44"},
  };
  std::vector<std::string> lines;
  for (const Case &c : cases) lines.push_back(c.requestLine);
  const std::vector<SessionRoutesAnswer> answers = answersToUnfinished(lines);
  for (size_t i = 0; i < cases.size(); ++i) {
    const SessionRoutesAnswer &a = answers[i];
    EXPECT_EQ(a.status, cases[i].status) << cases[i].requestLine << ": " << a.bytes;
    EXPECT_NE(a.body.find(cases[i].inBody), std::string::npos) << cases[i].requestLine << ": " << a.bytes;
  }
}

// A target with a fragment is refused from its head (400), and so is a
// request line the library refuses; a path nobody serves is answered 404
// from its head, and still said and recorded as such. With 1 MB declared and
// never sent, each answer comes and the connection closes. Before, "…#x" was
// served as the path before the "#" and an unknown path answered 404, each
// after its whole body: here, nothing before the body stalled (30 s). A
// "%23" in a path is no fragment; it names no route.
TEST_F(HostSessionRoutes, AFragmentOrAPathNobodyServesIsAnsweredFromTheHead) {
  const std::string api = Standin::apiPrefix(), image = Standin::imagePrefix(), dating = Standin::datingPrefix();
  struct Case {
    std::string requestLine;
    int status;
    std::string unserved;  // what the host records as not served, if anything
  };
  const std::vector<Case> cases = {
      {"POST " + api + "api/ViewData/UpdateUser#x HTTP/1.1", 400, ""},
      {"POST " + api + "api/ViewData/UpdateUser?token=x#y HTTP/1.1", 400, ""},
      {"POST " + image + "home/Upload#x HTTP/1.1", 400, ""},
      {"POST " + dating + "api/Marriage/Attention#x HTTP/1.1", 400, ""},
      {"POST " + api + "API/AddSincerityring2#x HTTP/1.1", 400, ""},
      {"POST " + api + "API/AddSincerityring1#x HTTP/1.1", 400, ""},
      {"POST " + api + "api/ViewData/UpdateUser HTTP/2.0", 400, ""},
      {"BREW " + api + "api/ViewData/UpdateUser HTTP/1.1", 400, ""},
      {"POST " + api + "API/NoSuchRoute HTTP/1.1", 404, "POST " + api + "API/NoSuchRoute"},
      {"POST /404 HTTP/1.1", 404, "POST /404"},
      {"POST " + api + "api/ViewData/UpdateUser%23x HTTP/1.1", 404, "POST " + api + "api/ViewData/UpdateUser#x"},
      {"PUT " + api + "api/ViewData/UpdateUser HTTP/1.1", 404, "PUT " + api + "api/ViewData/UpdateUser"},
      {"PATCH /x HTTP/1.1", 404, "PATCH /x"},
      {"DELETE /x HTTP/1.1", 404, "DELETE /x"},
      {"GET " + api + "API/NoSuchPage HTTP/1.1", 404, "GET " + api + "API/NoSuchPage"},
  };
  UnservedRequests::take();
  std::vector<std::string> lines;
  for (const Case &c : cases) lines.push_back(c.requestLine);
  const std::vector<SessionRoutesAnswer> answers = answersToUnfinished(lines);
  std::vector<std::string> unserved;
  for (size_t i = 0; i < cases.size(); ++i) {
    const SessionRoutesAnswer &a = answers[i];
    EXPECT_EQ(a.status, cases[i].status) << cases[i].requestLine << ": " << a.bytes;
    if (cases[i].status == 404) EXPECT_EQ(a.body, "not served") << cases[i].requestLine;
    if (!cases[i].unserved.empty()) unserved.push_back(cases[i].unserved);
  }
  std::vector<std::string> recorded = UnservedRequests::take();
  std::sort(recorded.begin(), recorded.end());
  std::sort(unserved.begin(), unserved.end());
  EXPECT_EQ(recorded, unserved);
}

// Eight senders, each from an address block of its own, send forms of five
// million empty fields (15 MB) without a session to the avatar route, over
// and over, while a member uploads pictures. Before, the route read each form
// before the session, holding one of the host's two form slots for seconds,
// and the member's uploads waited for them (4 to 11 s, or 20 s and 503). Now
// the route refuses them from the head, and the member's uploads are answered
// within a second of what one takes with nobody else sending.
TEST_F(HostSessionRoutes, StrangersLargeFormsNeverHoldUpAMembersUploads) {
  std::string fields;
  fields.reserve(15000000);
  for (int i = 0; i < 5000000; ++i) fields += "a=&";
  QImage picture(60, 40, QImage::Format_RGB32);
  picture.fill(qRgb(200, 120, 40));
  const std::string upload =
      "imgs=" + QByteArray(TestImages::pngOf(picture).toBase64()).toPercentEncoding().toStdString() + "&type=7";
  // An upload's time, answered as stored.
  const auto timedUpload = [&]() -> milliseconds {
    const auto start = std::chrono::steady_clock::now();
    auto res = client().Post(Standin::imagePrefix() + "home/Upload", httplib::Headers{{"token", zhangToken}}, upload,
                             "application/x-www-form-urlencoded");
    const auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_TRUE(res) << httplib::to_string(res.error());
    if (res)
      EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt(), 1)
          << res->status << " " << res->body;
    return took;
  };
  // What an upload takes on this machine now, with nobody else sending: the
  // senders may add nothing to it that a member would notice.
  milliseconds alone{0};
  for (int i = 0; i < 3; ++i) alone = std::max(alone, timedUpload());
  {
    const char *route = "/api/ViewData/UpdateUser";
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 8; ++i) {
      senders.emplace_back([&, i] {
        const std::string from = "127.0." + std::to_string(10 + i) + ".1";
        bool counted = false;
        while (!stop) {
          const int fd = sessionRoutesConnect(host->httpPort(), from.c_str());
          if (fd < 0) {
            std::this_thread::sleep_for(milliseconds(20));
            continue;
          }
          sessionRoutesSend(fd, "POST " + std::string(route) +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                                    "Content-Length: " + std::to_string(fields.size()) + "\r\n\r\n" + fields);
          // Sent whole, or refused before the end of it.
          if (!counted) ++delivered;
          counted = true;
          timeval wait{0, 200000};
          ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
          char buffer[4096];
          while (!stop) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
          }
          ::close(fd);
          std::this_thread::sleep_for(milliseconds(20));
        }
      });
    }
    const auto until = std::chrono::steady_clock::now() + seconds(60);
    while (delivered < 8 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(milliseconds(10));
    EXPECT_EQ(delivered, 8) << "each sender's form was sent once";
    for (int i = 0; i < 5; ++i) {
      const milliseconds took = timedUpload();
      EXPECT_LT(took.count(), alone.count() + 1000) << "upload " << i << "; alone " << alone.count() << " ms";
    }
    stop = true;
    for (std::thread &t : senders) t.join();
  }
}

// A head finds the route the library would serve it with: the first
// registered of its method whose pattern matches, whether the pattern is
// plain text or more, so a refusal registered behind another route never
// answers that route's requests, and one in front of it always does.
TEST(HostHeadRoutes, TheFirstMatchingRouteInTheLibrarysOrderDecides) {
  const StandinHttp::Refusal refuse = [](httplib::Response &res) { res.set_content("refused", "text/plain"); };
  const auto served = [](const httplib::Request &, httplib::Response &) {};
  StandinHttp http;
  http.Post(R"(/a/(\w+))", served);
  http.Post("/a/b", refuse, served);
  http.Post("/c/d", refuse, served);
  http.Post(R"(/c/(\w+))", served);
  http.Post("/e/f", served);
  http.Post("/e/f", refuse, served);
  http.Post("/g.h", refuse, served);
  http.Put("/c/d", served);
  struct Case {
    const char *method, *path;
    bool refused;
  };
  const Case cases[] = {
      {"POST", "/a/b", false},   // a pattern in front
      {"POST", "/a/x", false},
      {"POST", "/c/d", true},    // plain, in front of a pattern
      {"POST", "/c/x", false},
      {"POST", "/e/f", false},   // the same path twice: the first
      {"POST", "/g.h", true},
      {"POST", "/gxh", true},    // "." is any character, as the library reads it
      {"POST", "/a/b/", false},  // no route
      {"PUT", "/c/d", false},    // another method's
  };
  for (const Case &c : cases) {
    const std::optional<std::string> answer = http.answerFromHead(c.method, c.path, {});
    EXPECT_EQ(answer.has_value(), c.refused) << c.method << " " << c.path;
    if (answer) EXPECT_NE(answer->find("\r\n\r\nrefused"), std::string::npos) << *answer;
  }
}

}  // namespace
