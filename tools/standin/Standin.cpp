#include "Standin.h"
#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "Routes.h"
#include "StandinStore.h"
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <sys/socket.h>

namespace {
// Pending connections the kernel keeps for the host (the library asks for 5).
constexpr int kListenBacklog = 512;

void tuneHttpServer(httplib::Server &http, const StandinLimits &limits, const std::shared_ptr<int> &listenSocket) {
  // The connections' deadlines are kept without the library (StandinConnections);
  // it only names them in its replies' "Keep-Alive" header.
  http.set_keep_alive_timeout(std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(limits.keepAlive).count()));
  http.set_keep_alive_max_count(limits.requestsPerConnection);
  http.set_payload_max_length(limits.maxBodyBytes);
  // A large reply goes out in more than one piece: without this its last
  // piece waits for the client's delayed acknowledgement (up to 40 ms).
  http.set_tcp_nodelay(true);
  http.set_socket_options([listenSocket](socket_t sock) {
    httplib::default_socket_options(sock);
    *listenSocket = int(sock);
  });
  // A failing handler answers a plain 500; what went wrong stays in the host.
  http.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
    res.status = 500;
    res.set_content("internal error", "text/plain");
  });
}

std::string pathOf(const char *address) {
  std::string p = QUrl(QString::fromUtf8(address)).path().toStdString();
  return p.empty() ? std::string("/") : p;
}
}  // namespace

Standin::Standin(const QString &dataDir, QObject *parent)
    : QObject(parent),
      store_(std::make_unique<StandinStore>(dataDir)),
      accounts_(std::make_unique<ImAccountBook>(*store_)),
      hub_(new ImHub(*accounts_, *store_, this)) {
  // A member's sign-out ends the member's API sessions too.
  hub_->setSignedOutHandler([store = store_.get()](const QString &account) {
    AccountRoutes::revokeTokensOf(*store, account);
  });
}

Standin::~Standin() { stop(); }

std::string Standin::apiPrefix() { return pathOf(BuildConfig::kApiHost); }
std::string Standin::imagePrefix() { return pathOf(BuildConfig::kImageHost); }
std::string Standin::datingPrefix() { return pathOf(BuildConfig::kDatingHost); }
std::string Standin::downloadPrefix() { return pathOf(BuildConfig::kDownloadHost); }
quint16 Standin::defaultHttpPort() { return quint16(QUrl(QString::fromUtf8(BuildConfig::kApiHost)).port(18080)); }
quint16 Standin::defaultWsPort() { return quint16(QUrl(QString::fromUtf8(BuildConfig::kImHost)).port(18081)); }

quint16 Standin::wsPort() const { return hub_->port(); }

bool Standin::start(quint16 httpPort, quint16 wsPort) {
  if (running_) return true;
  if (!hub_->listen(wsPort)) return false;
  http_ = std::make_unique<StandinHttp>(limits_);
  httplib::Server &server = http_->server();
  const auto listenSocket = std::make_shared<int>(-1);
  tuneHttpServer(server, limits_, listenSocket);
  registerAllRoutes(*this);
  const int bound = httpPort == 0 ? server.bind_to_any_port("127.0.0.1")
                                  : (server.bind_to_port("127.0.0.1", httpPort) ? httpPort : -1);
  if (bound <= 0) {
    hub_->close();
    http_.reset();
    return false;
  }
  // Listening again on the bound socket only deepens its queue, so a burst
  // of connections waits in it instead of being dropped.
  if (*listenSocket >= 0) ::listen(*listenSocket, kListenBacklog);
  httpPort_ = quint16(bound);
  hub_->setHttpPort(httpPort_);
  listenReturned_ = false;
  httpThread_ = std::thread([this]() {
    http_->server().listen_after_bind();
    listenReturned_ = true;
  });
  running_ = true;
  return true;
}

void Standin::stop() {
  if (!running_) return;
  running_ = false;
  // stop() only takes effect once the listening loop runs.
  while (!http_->server().is_running() && !listenReturned_) std::this_thread::yield();
  http_->server().stop();
  if (httpThread_.joinable()) httpThread_.join();
  http_.reset();
  hub_->close();
  httpPort_ = 0;
}

void Standin::postToMain(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}
