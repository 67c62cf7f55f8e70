#include "Standin.h"
#include "BuildConfig.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "Routes.h"
#include "StandinStore.h"
#include <QUrl>
#include <httplib.h>

namespace {
std::string pathOf(const char *address) {
  std::string p = QUrl(QString::fromUtf8(address)).path().toStdString();
  return p.empty() ? std::string("/") : p;
}
}  // namespace

Standin::Standin(const QString &dataDir, QObject *parent)
    : QObject(parent),
      store_(std::make_unique<StandinStore>(dataDir)),
      accounts_(std::make_unique<ImAccountBook>(*store_)),
      hub_(new ImHub(*accounts_, *store_, this)) {}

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
  http_ = std::make_unique<httplib::Server>();
  registerAllRoutes(*this);
  const int bound = httpPort == 0 ? http_->bind_to_any_port("127.0.0.1")
                                  : (http_->bind_to_port("127.0.0.1", httpPort) ? httpPort : -1);
  if (bound <= 0) {
    hub_->close();
    http_.reset();
    return false;
  }
  httpPort_ = quint16(bound);
  hub_->setHttpPort(httpPort_);
  listenReturned_ = false;
  httpThread_ = std::thread([this]() {
    http_->listen_after_bind();
    listenReturned_ = true;
  });
  running_ = true;
  return true;
}

void Standin::stop() {
  if (!running_) return;
  running_ = false;
  // stop() only takes effect once the listening loop runs.
  while (!http_->is_running() && !listenReturned_) std::this_thread::yield();
  http_->stop();
  if (httpThread_.joinable()) httpThread_.join();
  http_.reset();
  hub_->close();
  httpPort_ = 0;
}

void Standin::postToMain(std::function<void()> fn) {
  QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection);
}
