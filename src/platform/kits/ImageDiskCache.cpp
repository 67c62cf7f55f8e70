/*
 * Keeps each picture in two forms: decoded in a memory map with a cost limit, and as its original
 * bytes in a file named from the key. Paths are worked out on the calling thread, then file work
 * goes to one serial queue, so a query made after a store runs after that store's write. Results
 * return through mainAsync, and the memory map is touched there or in the direct calls, not in the
 * queued tasks, which is why it has no lock. Pictures decoded to a smaller size have memory
 * entries of their own but share the key's one file.
 */
#include "ImageDiskCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>

#include "Clock.h"
#include "Dispatch.h"
#include "Log.h"
#include "Preferences.h"
#include "PrivateFiles.h"

struct ImageDiskCache::Impl {
  // Empty means directory() asks Preferences on each call, so the folder can follow a change of
  // data directory.
  QString fixedDirectory;
  // Owns the images put into it and drops the least recently used ones when the total cost passes
  // the limit.
  QCache<QString, QImage> memory{ImageDiskCache::kDefaultMemoryLimit};
  Dispatch::SerialQueue io{QStringLiteral("image-disk-cache")};
};

namespace {

// The invalid QSize skips the scaling in decodeToCover, so this decodes at full size.
QImage decode(const QByteArray &bytes) { return ImageDiskCache::decodeToCover(bytes, QSize()); }

// Cost is the decoded size in bytes, not the file's: 1000 x 1000 pixels at 4 bytes each cost
// 4,000,000, so the default limit holds about 12 of them. The floor of 1 keeps an entry from being
// free.
qsizetype costOf(const QImage &image) { return std::max<qsizetype>(1, image.sizeInBytes()); }

}  // namespace

ImageDiskCache &ImageDiskCache::shared() {
  static ImageDiskCache *cache = new ImageDiskCache();  // lives for the process
  return *cache;
}

ImageDiskCache::ImageDiskCache(const QString &directory) : d(std::make_unique<Impl>()) {
  d->fixedDirectory = directory;
}

// Waits for the queued writes and removals, so destroying a cache can block. Queries that finish
// here still call `done` later, but find `self` null and skip the memory map.
ImageDiskCache::~ImageDiskCache() { d->io.drain(); }

QString ImageDiskCache::directory() const {
  return d->fixedDirectory.isEmpty() ? Preferences::dataDirectory() + QStringLiteral("/images") : d->fixedDirectory;
}

// The hash gives 40 hex digits whatever the key's length or characters, so slashes in a URL cannot
// end up in the file name.
QString ImageDiskCache::cachePathForKey(const QString &key) const {
  const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex();
  return directory() + QLatin1Char('/') + QString::fromLatin1(hash);
}

// Returns a QImage of its own that shares the pixels, because the cached object may be deleted by
// the next insertion. A miss gives a null image.
QImage ImageDiskCache::imageFromMemoryCache(const QString &key) const {
  const QImage *image = d->memory.object(key);
  return image ? *image : QImage();
}

qsizetype ImageDiskCache::maxMemoryCost() const { return d->memory.maxCost(); }
void ImageDiskCache::setMaxMemoryCost(qsizetype bytes) { d->memory.setMaxCost(bytes); }
qsizetype ImageDiskCache::memoryCost() const { return d->memory.totalCost(); }
void ImageDiskCache::clearMemory() { d->memory.clear(); }

QImage ImageDiskCache::decodeToCover(const QByteArray &bytes, const QSize &cover) {
  if (bytes.isEmpty()) return {};
  QByteArray copy = bytes;
  QBuffer buffer(&copy);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  if (cover.isValid() && !cover.isEmpty()) {
    // The reader reports the size as stored, before the orientation is applied. The bit tested
    // below is set for turns of both 90 and 270 degrees.
    QSize full = reader.size();
    // A quarter turn from the file's orientation swaps what must cover what.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) full.transpose();
    if (full.isValid() && (full.width() > cover.width() || full.height() > cover.height())) {
      // A 4000 x 3000 picture for a cover of 100 x 100 becomes 133 x 100, the smallest size that
      // fills both sides. boundedTo stops enlarging: 4000 x 50 would scale to 8000 x 100 and stays
      // 4000 x 50.
      QSize target = full.scaled(cover, Qt::KeepAspectRatioByExpanding).boundedTo(full);
      // Scaling happens before the turn, so the target goes back to the stored orientation.
      if (reader.transformation() & QImageIOHandler::TransformationRotate90) target.transpose();
      if (!target.isEmpty()) reader.setScaledSize(target);
    }
  }
  return reader.read();  // the reader's allocation limit refuses absurd sizes
}

// Key "a" with a cover of 100 x 200 gives "a#cover=100x200". removeFromMemory finds these entries
// by the "#cover=" part, so the two must change together.
QString ImageDiskCache::scaledKey(const QString &key, const QSize &cover) {
  return key + QStringLiteral("#cover=%1x%2").arg(cover.width()).arg(cover.height());
}

// Goes to the file without looking in memory first. `done` is called later even for an empty key,
// not from inside this call, and it is called even if the cache has been destroyed meanwhile.
void ImageDiskCache::queryDiskCacheScaled(const QString &key, const QSize &cover,
                                          std::function<void(const QImage &)> done) {
  if (key.isEmpty()) {
    Dispatch::mainAsync([done] { done(QImage()); });
    return;
  }
  const QString path = cachePathForKey(key);
  const QString memoryKey = scaledKey(key, cover);
  QPointer<ImageDiskCache> self(this);
  d->io.async([self, memoryKey, path, cover, done] {
    QFile file(path);
    const QImage image = file.open(QIODevice::ReadOnly) ? decodeToCover(file.readAll(), cover) : QImage();
    Dispatch::mainAsync([self, memoryKey, image, done] {
      // insert takes ownership of the new copy and deletes it at once if it costs more than the
      // whole limit, so `done` is given the separate `image`.
      if (self && !image.isNull()) self->d->memory.insert(memoryKey, new QImage(image), costOf(image));
      done(image);
    });
  });
}

void ImageDiskCache::storeImage(const QImage &image, const QByteArray &data, const QString &key) {
  storeImage(image, data, key, key);
}

void ImageDiskCache::storeImage(const QImage &image, const QByteArray &data, const QString &key,
                                const QString &memoryKey) {
  if (key.isEmpty()) return;
  // The two halves are independent: a null image with data still writes the file, and an image
  // without data lives in memory only.
  if (!image.isNull() && !memoryKey.isEmpty()) d->memory.insert(memoryKey, new QImage(image), costOf(image));
  if (data.isEmpty()) return;
  const QString dir = directory();
  const QString path = cachePathForKey(key);
  d->io.async([dir, path, data] {
    // Written whole or not at all: a kill or a full disk leaves no half
    // picture. Private like the rest of the app's data folder.
    if (!PrivateFiles::makePrivateDir(dir) || !PrivateFiles::writeAtomically(path, data))
      Log::line(QStringLiteral("image cache: cannot write %1").arg(path));
  });
}

// Reads past the queue, so a store still waiting there is not seen unless waitForDisk runs first.
QImage ImageDiskCache::imageFromDiskCache(const QString &key) {
  if (key.isEmpty()) return {};
  QFile file(cachePathForKey(key));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QImage image = decode(file.readAll());
  if (!image.isNull()) d->memory.insert(key, new QImage(image), costOf(image));
  return image;
}

void ImageDiskCache::queryDiskCache(const QString &key, std::function<void(const QImage &)> done) {
  if (key.isEmpty()) {
    Dispatch::mainAsync([done] { done(QImage()); });
    return;
  }
  const QString path = cachePathForKey(key);
  QPointer<ImageDiskCache> self(this);
  d->io.async([self, key, path, done] {
    QFile file(path);
    const QImage image = file.open(QIODevice::ReadOnly) ? decode(file.readAll()) : QImage();
    Dispatch::mainAsync([self, key, image, done] {
      if (self && !image.isNull()) self->d->memory.insert(key, new QImage(image), costOf(image));
      done(image);
    });
  });
}

// The removal queues behind earlier stores, so it also deletes a file whose write was still
// waiting; a store made after this call survives.
void ImageDiskCache::removeImage(const QString &key) {
  removeFromMemory(key);
  const QString path = cachePathForKey(key);
  const QString validator = validatorPath(key);
  d->io.async([path, validator] {
    QFile::remove(path);
    QFile::remove(validator);
  });
}

void ImageDiskCache::removeFromMemory(const QString &key) {
  d->memory.remove(key);
  const QString scaledPrefix = key + QStringLiteral("#cover=");
  // keys() returns a list of its own, so entries can be removed while looping over it.
  for (const QString &k : d->memory.keys())
    if (k.startsWith(scaledPrefix)) d->memory.remove(k);
}

// In a folder of their own: the pictures' count and size leave them out.
QString ImageDiskCache::validatorPath(const QString &key) const {
  // Uses the same hashed name as the picture, which lets removeImage find both files from the key.
  return directory() + QStringLiteral("/validators/") + QFileInfo(cachePathForKey(key)).fileName();
}

void ImageDiskCache::storeValidator(const QString &key, const QString &validator) {
  if (key.isEmpty()) return;
  const QString path = validatorPath(key);
  const QString dir = QFileInfo(path).path();
  const QByteArray text = validator.toUtf8();
  d->io.async([dir, path, text] {
    // An empty validator deletes the old one, so it does not stay on beside newer bytes it does
    // not describe.
    if (text.isEmpty()) {
      QFile::remove(path);
      return;
    }
    if (!PrivateFiles::makePrivateDir(dir) || !PrivateFiles::writeAtomically(path, text))
      Log::line(QStringLiteral("image cache: cannot write %1").arg(path));
  });
}

void ImageDiskCache::queryValidator(const QString &key, std::function<void(const QString &)> done) {
  // An empty key still passes through the queue with an empty path, so its "" arrives in the same
  // way as other answers.
  const QString path = key.isEmpty() ? QString() : validatorPath(key);
  d->io.async([path, done] {
    QFile file(path);
    // A validator is one short header value; anything longer is no validator.
    const QByteArray text = !path.isEmpty() && file.open(QIODevice::ReadOnly) ? file.read(kMaxValidatorBytes + 1) : QByteArray();
    // The read asks for one byte over the limit: 256 bytes are accepted, while 257 show that the
    // file is too long and give "".
    const QString validator = text.size() <= kMaxValidatorBytes ? QString::fromUtf8(text).trimmed() : QString();
    Dispatch::mainAsync([done, validator] { done(validator); });
  });
}

void ImageDiskCache::clearDisk(std::function<void()> done) {
  const QString dir = directory();
  d->io.async([dir, done] {
    // Takes the validators folder along. Pictures in memory stay, and the next store makes the
    // folder again.
    QDir(dir).removeRecursively();
    if (done) Dispatch::mainAsync(done);
  });
}

void ImageDiskCache::pruneDisk(std::function<void()> done) {
  const QString dir = directory();
  // The cutoff is fixed when the call is made. With the default age of 604,800 seconds and a clock
  // at 1,000,000, files last modified before 395,200 go and one at exactly 395,200 stays. Reading
  // a picture does not renew its age.
  const double oldest = Clock::instance().now() - maxAge_;
  d->io.async([dir, oldest, done] {
    QDirIterator it(dir, QDir::Files);
    while (it.hasNext()) {
      it.next();
      const QDateTime modified = it.fileInfo().lastModified();
      if (modified.toMSecsSinceEpoch() / 1000.0 < oldest) QFile::remove(it.filePath());
    }
    if (done) Dispatch::mainAsync(done);
  });
}

void ImageDiskCache::measureDisk(std::function<void(int count, qint64 bytes)> done) {
  const QString dir = directory();
  d->io.async([dir, done] {
    int count = 0;
    qint64 bytes = 0;
    QDirIterator it(dir, QDir::Files);
    while (it.hasNext()) {
      it.next();
      ++count;
      bytes += it.fileInfo().size();
    }
    // Called without a check, unlike in clearDisk and pruneDisk, so `done` must not be empty.
    Dispatch::mainAsync([done, count, bytes] { done(count, bytes); });
  });
}

// Walks the folder on the calling thread without queueing, so writes still waiting are not
// counted; diskCount works the same way.
qint64 ImageDiskCache::diskBytes() const {
  qint64 bytes = 0;
  QDirIterator it(directory(), QDir::Files);
  while (it.hasNext()) {
    it.next();
    bytes += it.fileInfo().size();
  }
  return bytes;
}

int ImageDiskCache::diskCount() const {
  int count = 0;
  QDirIterator it(directory(), QDir::Files);
  while (it.hasNext()) {
    it.next();
    ++count;
  }
  return count;
}

void ImageDiskCache::waitForDisk() { d->io.drain(); }
