#pragma once
// The shared cache of downloaded pictures: decoded images in memory under a
// cost limit, and the downloaded bytes on disk in <data folder>/images, one
// file a URL named by the SHA-1 of the URL, each written atomically.
// Main thread for the calls; disk work runs on a serial queue and reports
// back on the main thread.
#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class ImageDiskCache : public QObject {
  Q_OBJECT
 public:
  static constexpr qsizetype kDefaultMemoryLimit = 48 * 1024 * 1024;
  static constexpr double kDefaultMaxAgeSeconds = 7 * 24 * 3600;

  static ImageDiskCache &shared();
  // A cache in `directory`; an empty one follows Preferences::dataDirectory().
  explicit ImageDiskCache(const QString &directory = QString());
  ~ImageDiskCache() override;

  QString directory() const;
  QString cachePathForKey(const QString &key) const;

  // Memory.
  QImage imageFromMemoryCache(const QString &key) const;
  qsizetype maxMemoryCost() const;
  void setMaxMemoryCost(qsizetype bytes);
  qsizetype memoryCost() const;
  void clearMemory();
  void purgeMemory() { clearMemory(); }

  // Memory now, disk in the background. Empty data writes no file.
  void storeImage(const QImage &image, const QByteArray &data, const QString &key);
  // Reads and decodes the file off the main thread; `done` gets a null image
  // when there is no readable picture. A picture found goes to memory too.
  void queryDiskCache(const QString &key, std::function<void(const QImage &)> done);
  // The picture decoded no larger than it takes to cover `cover` (pixels,
  // aspect kept, never enlarged): the decoder scales while it reads, so a
  // photo shown on a screen never costs its full size. Kept in memory under
  // scaledKey(key, cover).
  void queryDiskCacheScaled(const QString &key, const QSize &cover, std::function<void(const QImage &)> done);
  static QString scaledKey(const QString &key, const QSize &cover);
  // Decodes bytes to cover `cover` (an empty size: full size).
  static QImage decodeToCover(const QByteArray &bytes, const QSize &cover);
  // Same, at once, on the calling thread.
  QImage imageFromDiskCache(const QString &key);
  // The image in memory under memoryKey, the bytes on disk under key.
  void storeImage(const QImage &image, const QByteArray &data, const QString &key, const QString &memoryKey);
  void removeImage(const QString &key);
  // Drops the picture of `key` from memory at every decoded size.
  void removeFromMemory(const QString &key);

  // The host's validator (its "ETag") of the bytes kept under `key`, kept
  // beside them; `done` gets "" when there is none.
  void storeValidator(const QString &key, const QString &validator);
  void queryValidator(const QString &key, std::function<void(const QString &)> done);

  // Disk housekeeping; each reports on the main thread when done.
  void clearDisk(std::function<void()> done = {});
  void wipeDisk(std::function<void()> done = {}) { clearDisk(std::move(done)); }
  // Removes files older than maxAgeSeconds() (by the app clock).
  void pruneDisk(std::function<void()> done = {});
  void measureDisk(std::function<void(int count, qint64 bytes)> done);
  qint64 diskBytes() const;
  int diskCount() const;
  double maxAgeSeconds() const { return maxAge_; }
  void setMaxAgeSeconds(double seconds) { maxAge_ = seconds; }

  // Blocks until every queued disk write and removal has run.
  void waitForDisk();

 private:
  static constexpr qint64 kMaxValidatorBytes = 256;
  QString validatorPath(const QString &key) const;
  struct Impl;
  std::unique_ptr<Impl> d;
  double maxAge_ = kDefaultMaxAgeSeconds;
};
