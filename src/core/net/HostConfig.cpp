#include "HostConfig.h"
#include "BuildConfig.h"

namespace {
struct Hosts {
  QString api = QString::fromUtf8(BuildConfig::kApiHost);
  QString image = QString::fromUtf8(BuildConfig::kImageHost);
  QString dating = QString::fromUtf8(BuildConfig::kDatingHost);
  QString download = QString::fromUtf8(BuildConfig::kDownloadHost);
};
Hosts &hosts() {
  static Hosts h;
  return h;
}
}  // namespace

QString HostConfig::apiHost() { return hosts().api; }
QString HostConfig::imageHost() { return hosts().image; }
QString HostConfig::datingHost() { return hosts().dating; }
QString HostConfig::downloadHost() { return hosts().download; }
void HostConfig::setApiHost(const QString &address) { hosts().api = address; }
void HostConfig::setImageHost(const QString &address) { hosts().image = address; }
void HostConfig::setDatingHost(const QString &address) { hosts().dating = address; }
void HostConfig::setDownloadHost(const QString &address) { hosts().download = address; }
void HostConfig::reset() { hosts() = Hosts(); }
