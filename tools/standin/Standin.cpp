#include "Standin.h"
#include "AccountRoutes.h"
#include "BuildConfig.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "Routes.h"
#include "StandinStore.h"
#include "UnnamedUploads.h"
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <httplib.h>
#include <memory>
#include <utility>

namespace {
// Pending connections the kernel keeps for the host (the library asks for 5;
// the kernel allows 4,096): under a flood of connections a member's waits in
// the queue for a few milliseconds instead of being dropped and sent again
// a second later.
constexpr int kListenBacklog = 4096;

void tuneHttpServer(httplib::Server &http, const StandinLimits &limits) {
  // The connections' deadlines are kept without the library (StandinConnections);
  // it only names them in its replies' "Keep-Alive" header.
  http.set_keep_alive_timeout(std::max<time_t>(1, std::chrono::ceil<std::chrono::seconds>(limits.keepAlive).count()));
  http.set_keep_alive_max_count(limits.requestsPerConnection);
  http.set_payload_max_length(limits.maxBodyBytes);
  // A large reply goes out in more than one piece: without this its last
  // piece waits for the client's delayed acknowledgement (up to 40 ms).
  http.set_tcp_nodelay(true);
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
  // A member's log-off ends the API session his link signed in with (that
  // copy's), never his other copies'.
  hub_->setSignedOutHandler([store = store_.get()](const QString &, const QString &sessionKey) {
    AccountRoutes::endSession(*store, sessionKey);
  });
  // A session that ends closes the messaging links signed in with it.
  AccountRoutes::watchSessionEnds(*store_, [hub = hub_](const QString &key, qint64 at) { hub->sessionMayEnd(key, at); });
  // The unnamed uploads' bounds and sweep let an attachment go only when no
  // message names it.
  unnameduploads::setAttachmentRemover(
      *store_, [hub = hub_](const QString &path) { return hub->hubStore().removeUnnamedFile(path); });
}

Standin::~Standin() {
  stop();
  AccountRoutes::watchSessionEnds(*store_, nullptr);
  unnameduploads::setAttachmentRemover(*store_, nullptr);
}

std::string Standin::apiPrefix() { return pathOf(BuildConfig::kApiHost); }
std::string Standin::imagePrefix() { return pathOf(BuildConfig::kImageHost); }
std::string Standin::datingPrefix() { return pathOf(BuildConfig::kDatingHost); }
std::string Standin::downloadPrefix() { return pathOf(BuildConfig::kDownloadHost); }
quint16 Standin::defaultHttpPort() { return quint16(QUrl(QString::fromUtf8(BuildConfig::kApiHost)).port(18080)); }
quint16 Standin::defaultWsPort() { return quint16(QUrl(QString::fromUtf8(BuildConfig::kImHost)).port(18081)); }

quint16 Standin::wsPort() const { return hub_->port(); }

bool Standin::start(quint16 httpPort, quint16 wsPort) {
  if (running_) return true;
  hub_->setConnectionBounds(ImHubGate::boundsFor(limits_));
  if (!hub_->listen(wsPort)) return false;
  http_ = std::make_unique<StandinHttp>(limits_);
  http_->setSessionCheck([store = store_.get()](const std::string &token) {
    return !AccountRoutes::memberForToken(std::as_const(*store), QString::fromStdString(token).trimmed()).isEmpty();
  });
  httplib::Server &server = http_->server();
  tuneHttpServer(server, limits_);
  registerAllRoutes(*this);
  const int bound = httpPort == 0 ? server.bind_to_any_port("127.0.0.1")
                                  : (server.bind_to_port("127.0.0.1", httpPort) ? httpPort : -1);
  if (bound <= 0 || !http_->serve(kListenBacklog)) {
    http_.reset();
    hub_->close();
    return false;
  }
  httpPort_ = quint16(bound);
  hub_->setHttpPort(httpPort_);
  running_ = true;
  return true;
}

void Standin::stop() {
  if (!running_) return;
  running_ = false;
  http_->stopServing();
  http_.reset();
  hub_->close();
  httpPort_ = 0;
}

void Standin::postToMain(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}
