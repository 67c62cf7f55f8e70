#pragma once
// Map tiles from an address template ("…/{z}/{x}/{y}.png"), fetched with
// QNetworkAccessManager and kept in a memory cache shared by all maps.
// With an empty template there are no tiles and nothing is fetched.
#include <QCache>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>

class QNetworkReply;

class MapTileLoader : public QObject {
  Q_OBJECT
 public:
  static MapTileLoader &shared();

  // The build setting by default; tests point it at their own host.
  QString urlTemplate() const { return template_; }
  // Only http and https templates are used; anything else disables tiles.
  void setUrlTemplate(const QString &urlTemplate);
  bool enabled() const { return !template_.isEmpty(); }

  // The cached tile, or a null image while it loads (a fetch is started).
  QImage tile(int z, int x, int y);
  QString addressOf(int z, int x, int y) const;

  // Paused loaders start nothing and drop what is under way.
  void setPaused(bool paused);
  bool isPaused() const { return paused_; }
  int pendingCount() const { return int(pending_.size()); }
  void clear();

  static constexpr qint64 kMaxTileBytes = 1 << 20;

 signals:
  void tileLoaded(int z, int x, int y);

 private:
  MapTileLoader();
  void finished(QNetworkReply *reply, const QString &key, int z, int x, int y);

  QString template_;
  QNetworkAccessManager nam_;
  QCache<QString, QImage> cache_;
  QHash<QString, QNetworkReply *> pending_;
  QSet<QString> failed_;
  bool paused_ = false;
};
