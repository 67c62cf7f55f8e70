#include "TestHost.h"
#include "NothingUnderWay.h"
#include "TestSupport.h"
#include "WholeBody.h"
#include <gtest/gtest.h>
#include <httplib.h>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace {

QString qs(const std::string &s) { return QString::fromStdString(s); }

std::atomic<int> testHostsHeld{0};

QList<QPair<QString, QString>> parseForm(const QByteArray &body) {
  QList<QPair<QString, QString>> out;
  for (const QByteArray &pair : body.split('&')) {
    if (pair.isEmpty()) continue;
    const qsizetype eq = pair.indexOf('=');
    QByteArray name = eq < 0 ? pair : pair.left(eq);
    QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
    // Form decoding: "+" is a blank, then %XX escapes.
    name.replace('+', ' ');
    value.replace('+', ' ');
    out.append({QString::fromUtf8(QByteArray::fromPercentEncoding(name)),
                QString::fromUtf8(QByteArray::fromPercentEncoding(value))});
  }
  return out;
}

}  // namespace

struct TestHost::Impl {
  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable released;
  quint64 releaseGeneration = 0;
  // Replies held and not yet released, in all and by route. A release
  // counts them out at once, before their workers wake: a test that reads
  // the counts never takes a reply on its way out for one still held.
  int held = 0;
  std::map<std::string, int> heldOn;
  std::map<std::string, quint64> routeReleases;  // release(route) calls, by route
  bool stopping = false;
  std::map<std::string, std::vector<Reply>> scripts;
  std::map<std::string, size_t> used;
  QList<Request> requests;

  // The route a request takes: a path and form field scripted apart
  // (TestHost::withForm), else its path.
  std::string routeForLocked(const std::string &path, const QList<QPair<QString, QString>> &form) const {
    for (const auto &[name, value] : form) {
      const std::string key = TestHost::withForm(qs(path), name, value).toStdString();
      if (scripts.count(key)) return key;
    }
    return path;
  }

  // Called with the mutex held, so a request's place in `requests` and its
  // place in the path's sequence of replies always agree.
  Reply replyForLocked(const std::string &path) {
    auto it = scripts.find(path);
    if (it == scripts.end() || it->second.empty()) {
      Reply r;
      r.status = 404;
      r.contentType = "text/plain";
      return r;
    }
    size_t &n = used[path];
    const Reply r = it->second[std::min(n, it->second.size() - 1)];
    ++n;
    return r;
  }

  void handle(const httplib::Request &req, httplib::Response &res) {
    Request rec;
    rec.method = qs(req.method);
    rec.path = qs(req.path);
    const auto q = req.target.find('?');
    rec.query = q == std::string::npos ? QString("") : qs(req.target.substr(q + 1));
    for (const auto &h : req.headers) rec.headers.append({qs(h.first), qs(h.second)});
    rec.body = QByteArray::fromStdString(req.body);
    if (req.get_header_value("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0 ||
        (!req.has_header("Content-Type") && !req.body.empty()))
      rec.formFields = parseForm(rec.body);

    Reply reply;
    {
      std::unique_lock<std::mutex> lock(mutex);
      const std::string route = routeForLocked(req.path, rec.formFields);
      reply = replyForLocked(route);
      requests.append(rec);
      if (reply.hold) {
        const quint64 gen = releaseGeneration, routeGen = routeReleases[route];
        ++held;
        ++heldOn[route];
        ++testHostsHeld;
        auto let = [&] { return releaseGeneration != gen || routeReleases[route] != routeGen; };
        released.wait(lock, [&] { return stopping || let(); });
        if (!let()) {  // stopping: the release counted nothing
          --held;
          --heldOn[route];
          --testHostsHeld;
        }
      } else if (reply.delayMs > 0) {
        released.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [&] { return stopping; });
      }
    }

    res.status = reply.status;
    for (const auto &h : reply.headers) res.set_header(h.first.c_str(), h.second);
    if (reply.fault == Reply::Fault::None) {
      res.set_content(reply.body, reply.contentType.c_str());
      return;
    }
    // Announce the whole length, then stop early: the client sees the
    // connection close in the middle of the reply.
    const size_t total = std::max<size_t>(reply.body.size(), 16);
    const std::string body = reply.body;
    const bool mid = reply.fault == Reply::Fault::CloseMidBody;
    res.set_content_provider(total, reply.contentType.c_str(),
                             [body, mid, total](size_t offset, size_t, httplib::DataSink &sink) {
                               if (!mid || offset > 0) return false;
                               const size_t half = std::min(body.size(), total) / 2;
                               if (half == 0) return false;
                               sink.write(body.data(), half);
                               return true;
                             });
  }
};

bool TestHost::Request::hasHeader(const QString &name) const { return !header(name).isNull(); }

QString TestHost::Request::header(const QString &name) const {
  for (const auto &h : headers) {
    if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second.isNull() ? QString("") : h.second;
  }
  return QString();
}

bool TestHost::Request::hasForm(const QString &name) const { return !form(name).isNull(); }

QString TestHost::Request::form(const QString &name) const {
  for (const auto &f : formFields) {
    if (f.first == name) return f.second.isNull() ? QString("") : f.second;
  }
  return QString();
}

TestHost::TestHost() : d(std::make_shared<Impl>()) {
  Impl *impl = d.get();
  auto handler = [impl](const httplib::Request &req, httplib::Response &res) { impl->handle(req, res); };
  d->server.Get(".*", handler);
  // Bodies through a content reader: a long form is recorded whole, as the
  // app's hosts take it, not refused at the library's 8 KB form limit.
  d->server.Post(".*", wholebody::reading(handler));
  d->server.Put(".*", wholebody::reading(handler));
  d->server.Delete(".*", wholebody::reading(handler));
  d->server.Patch(".*", wholebody::reading(handler));
  d->server.Options(".*", handler);
  // One request per connection: stopping then never waits on an idle keep-alive.
  d->server.set_keep_alive_max_count(1);
  // A connection the client opened and then left idle (a spare one, its
  // request served by another) holds a worker until its keep-alive time
  // (5 s) runs out. The app's two network managers open up to six a host
  // each: with the library's eight workers, a few spares kept the next
  // request waiting that long.
  d->server.new_task_queue = [] { return new httplib::ThreadPool(32); };
  d->port = d->server.bind_to_any_port("127.0.0.1");
  d->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // stop() only reaches a running server: wait for the loop to start.
  for (int i = 0; i < 5000 && !d->server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHost::~TestHost() { stop(); }

void TestHost::on(const QString &path, Reply reply) { onSequence(path, {std::move(reply)}); }

void TestHost::onSequence(const QString &path, std::vector<Reply> replies) {
  std::lock_guard<std::mutex> lock(d->mutex);
  d->scripts[path.toStdString()] = std::move(replies);
  d->used.erase(path.toStdString());
}

QString TestHost::withForm(const QString &path, const QString &field, const QString &value) {
  // A line break is in no decoded path the app sends.
  return path + QLatin1Char('\n') + field + QLatin1Char('=') + value;
}

int TestHost::port() const { return d->port; }

QString TestHost::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(d->port); }

QString TestHost::url(const QString &path) const { return baseUrl() + path; }

QList<TestHost::Request> TestHost::requests() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->requests;
}

QList<TestHost::Request> TestHost::requestsTo(const QString &path) const {
  std::lock_guard<std::mutex> lock(d->mutex);
  QList<Request> out;
  for (const Request &r : d->requests)
    if (r.path == path) out << r;
  return out;
}

int TestHost::requestCount() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return int(d->requests.size());
}

std::string TestHost::waitUntilLanded() { return TestSupport::waitUntilNothingUnderWay([] { return heldEverywhere(); }); }

void TestHost::clearRequests(std::source_location where) {
  const std::string late = waitUntilLanded();
  if (!late.empty()) ADD_FAILURE_AT(where.file_name(), int(where.line())) << "before the host's requests were cleared, " << late;
  std::lock_guard<std::mutex> lock(d->mutex);
  d->requests.clear();
}

bool TestHost::waitForRequests(int n, int timeoutMs) const {
  return TestSupport::waitUntil([this, n] { return requestCount() >= n; }, timeoutMs);
}

bool TestHost::waitForHeld(int n, int timeoutMs) const {
  return TestSupport::waitUntil([this, n] { return heldCount() >= n; }, timeoutMs);
}

int TestHost::heldCount() const {
  std::lock_guard<std::mutex> lock(d->mutex);
  return d->held;
}

bool TestHost::waitForHeld(const QString &path, int n, int timeoutMs) const {
  return TestSupport::waitUntil([this, path, n] { return heldCount(path) >= n; }, timeoutMs);
}

int TestHost::heldCount(const QString &path) const {
  std::lock_guard<std::mutex> lock(d->mutex);
  const auto it = d->heldOn.find(path.toStdString());
  return it == d->heldOn.end() ? 0 : it->second;
}

int TestHost::heldEverywhere() { return testHostsHeld.load(); }

void TestHost::release() {
  std::lock_guard<std::mutex> lock(d->mutex);
  ++d->releaseGeneration;
  testHostsHeld -= d->held;
  d->held = 0;
  d->heldOn.clear();
  d->released.notify_all();
}

void TestHost::release(const QString &path) {
  std::lock_guard<std::mutex> lock(d->mutex);
  const std::string route = path.toStdString();
  ++d->routeReleases[route];
  d->held -= d->heldOn[route];
  testHostsHeld -= d->heldOn[route];
  d->heldOn[route] = 0;
  d->released.notify_all();
}

void TestHost::stop() {
  {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (d->stopping && !d->thread.joinable()) return;
    d->stopping = true;
    d->released.notify_all();
  }
  d->server.stop();
  if (d->thread.joinable()) d->thread.join();
}
