/*
 * Hands out tiles from a memory cache and, on a miss, starts one fetch per key and returns a null
 * image. A running fetch is registered in pending_; finished() then moves its key to cache_ or
 * failed_, and emits tileLoaded() on success so that the caller can ask again. Pausing and
 * clearing both abort the running fetches, but only clearing also forgets the cached tiles.
 */
#include "MapTileLoader.h"

#include <QNetworkReply>
#include <QUrl>

#include "Log.h"

#include "BuildConfig.h"

namespace {
QString keyOf(int z, int x, int y) { return QStringLiteral("%1/%2/%3").arg(z).arg(x).arg(y); }
}  // namespace

MapTileLoader &MapTileLoader::shared() {
  static MapTileLoader *loader = new MapTileLoader;
  return *loader;
}

MapTileLoader::MapTileLoader() {
  cache_.setMaxCost(32 * 1024);  // KiB: about 128 tiles of 256 x 256
  setUrlTemplate(QString::fromUtf8(BuildConfig::kMapTileUrl));
}

void MapTileLoader::setUrlTemplate(const QString &urlTemplate) {
  // The placeholders are masked for this check only; template_ keeps the braces that addressOf()
  // replaces.
  const QUrl probe(QString(urlTemplate).replace(QLatin1Char('{'), QLatin1Char('_')).replace(QLatin1Char('}'), QLatin1Char('_')));
  const bool usable = probe.isValid() && (probe.scheme() == QLatin1String("http") || probe.scheme() == QLatin1String("https"));
  if (!urlTemplate.isEmpty() && !usable) Log::line(QStringLiteral("map tiles: template not used (http/https only)"));
  // Keys hold only z/x/y, so tiles of the former template would otherwise be served for the new
  // one.
  clear();
  template_ = usable ? urlTemplate : QString();
}

QString MapTileLoader::addressOf(int z, int x, int y) const {
  QString url = template_;
  url.replace(QLatin1String("{z}"), QString::number(z));
  url.replace(QLatin1String("{x}"), QString::number(x));
  url.replace(QLatin1String("{y}"), QString::number(y));
  return url;
}

QImage MapTileLoader::tile(int z, int x, int y) {
  if (!enabled()) return {};
  const QString key = keyOf(z, x, y);
  if (QImage *hit = cache_.object(key)) return *hit;
  if (paused_ || pending_.contains(key) || failed_.contains(key)) return {};
  QNetworkRequest request{QUrl(addressOf(z, x, y))};
  request.setTransferTimeout(20000);
  QNetworkReply *reply = nam_.get(request);
  pending_.insert(key, reply);
  // A reply that announces or delivers more than a tile's worth is cut off.
  connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    // The total is -1 while the size is unknown, so the received bytes are checked as well.
    if (received > kMaxTileBytes || total > kMaxTileBytes) reply->abort();
  });
  connect(reply, &QNetworkReply::finished, this, [this, reply, key, z, x, y]() { finished(reply, key, z, x, y); });
  return {};
}

void MapTileLoader::finished(QNetworkReply *reply, const QString &key, int z, int x, int y) {
  reply->deleteLater();
  // clear() empties pending_ before aborting, so its replies end here and cannot mark a key as
  // failed or remove a newer fetch.
  if (pending_.value(key) != reply) return;
  pending_.remove(key);
  if (reply->error() == QNetworkReply::OperationCanceledError && paused_) return;  // fetched again later
  QImage img;
  if (reply->error() == QNetworkReply::NoError) img.loadFromData(reply->read(kMaxTileBytes));
  if (img.isNull()) {
    failed_.insert(key);
    return;
  }
  // The cost is in KiB like the cache limit: 256 x 256 pixels of 4 bytes give 256 + 1 = 257.
  const int cost = int(img.sizeInBytes() / 1024) + 1;
  cache_.insert(key, new QImage(img), cost);
  emit tileLoaded(z, x, y);
}

void MapTileLoader::setPaused(bool paused) {
  // Must be set before the aborts below, because finished() reads it to tell a pause from a failed
  // tile.
  paused_ = paused;
  if (paused) {
    // finished() removes entries from pending_ during the aborts, so the loop walks a copy.
    const auto replies = pending_.values();
    for (QNetworkReply *r : replies) r->abort();
  } else {
    failed_.clear();  // give failed tiles another chance after a break
  }
}

void MapTileLoader::clear() {
  const auto replies = pending_.values();
  pending_.clear();
  for (QNetworkReply *r : replies) r->abort();
  cache_.clear();
  failed_.clear();
}
