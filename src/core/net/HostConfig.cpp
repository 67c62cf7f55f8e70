/*
 * Holds the base addresses in one shared record, filled from the build settings and replaceable at
 * run time, and supplies the session header for pictures on the API host. The header source is
 * installed during static initialisation but reads the API address at each call, so setApiHost
 * also moves where the token may go.
 */
#include "HostConfig.h"
#include "BuildConfig.h"
#include "Preferences.h"
#include "RemoteImage.h"
#include <QUrl>

namespace {
struct Hosts {
  QString api = QString::fromUtf8(BuildConfig::kApiHost);
  QString image = QString::fromUtf8(BuildConfig::kImageHost);
  QString dating = QString::fromUtf8(BuildConfig::kDatingHost);
  QString download = QString::fromUtf8(BuildConfig::kDownloadHost);
};
Hosts &hosts() {
  // Built on the first call, so code running in another file's static initialisation already finds
  // the addresses filled in.
  static Hosts h;
  return h;
}

int hostConfigPort(const QUrl &url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); }

// Pictures the API host serves by who asks (a post's, for those who may see
// it) go with the member's session, as every other request there does; no
// other host ever gets it.
[[maybe_unused]] const bool kPictureSessionInstalled = [] {
  RemoteImage::setHeaderSource([](const QUrl &url) -> QList<QPair<QByteArray, QByteArray>> {
    const QUrl api(hosts().api);
    if (url.scheme() != api.scheme() || url.host().compare(api.host(), Qt::CaseInsensitive) != 0 ||
        hostConfigPort(url) != hostConfigPort(api) || !url.path().startsWith(api.path()))
      return {};
    const QString token = Preferences::standard().objectForKey(QStringLiteral("token")).toString().trimmed();
    // A stored token of blanks only is empty after trimming, and the picture is then asked for
    // without the field.
    if (token.isEmpty()) return {};
    return {{QByteArrayLiteral("token"), token.toUtf8()}};
  });
  return true;
}();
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
