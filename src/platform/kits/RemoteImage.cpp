#include "RemoteImage.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include "Clock.h"
#include "Dispatch.h"
#include "ImageDiskCache.h"
#include "ImageView.h"
#include "UnderWay.h"
#include "WebRequest.h"
#include "WebResponse.h"

namespace {

const char *const kUrlProperty = "remoteImage.url";
const char *const kShownProperty = "remoteImage.shown";

using Apply = std::function<void(QObject *target, const QImage &image)>;

struct Waiter {
  QPointer<QObject> target;
  QString url;  // the key the target must still want
  Apply apply;
  RemoteImage::Completion done;
};

// One picture being read, fetched or decoded, and the views waiting for it;
// under way (UnderWay) until they were given it.
struct Loading {
  QList<Waiter> waiters;
  UnderWay::Hold hold{UnderWay::Kind::Picture};
};

QHash<QString, Loading> &pending() {
  static QHash<QString, Loading> downloads;
  return downloads;
}

void show(QObject *target, const QImage &image, const Apply &apply) {
  target->setProperty(kShownProperty, image);
  apply(target, image);
}

// The view still wants this URL (it was not given another one meanwhile).
bool stillWants(const QPointer<QObject> &target, const QString &key) {
  return target && target->property(kUrlProperty).toString() == key;
}

// pendingKey is the URL's key, or its key at one decoded size. Returns the
// views that still wanted the picture.
QList<Waiter> finish(const QString &pendingKey, const QImage &image) {
  const Loading loading = pending().take(pendingKey);
  const QList<Waiter> &waiters = loading.waiters;
  QList<Waiter> wanting;
  for (const Waiter &w : waiters) {
    const bool wanted = stillWants(w.target, w.url);
    if (!wanted) continue;
    wanting.append(w);
    if (!image.isNull()) show(w.target, image, w.apply);
    if (w.done) w.done(image.isNull() ? w.target->property(kShownProperty).value<QImage>() : image, !image.isNull());
  }
  return wanting;
}

RemoteImage::HeaderSource &headerSource() {
  static RemoteImage::HeaderSource source;
  return source;
}

WebRequest *pictureRequest(const QUrl &url, WebRequest::Completion completion) {
  auto *request = WebRequest::create(url.toString(QUrl::FullyEncoded), WebRequest::Get, QVariant(), QString(), {},
                                     std::move(completion));
  request->setRawReply(true);
  if (headerSource())
    for (const auto &[name, value] : headerSource()(url))
      request->putHeader(QString::fromLatin1(name), QString::fromUtf8(value));
  return request;
}

// ---- checking a kept picture with its host ----
// A picture keeps its address when its owner changes it (a group's, a
// member's, a circle's head picture): a kept copy is asked about again with
// its validator, once per address in a while, and replaced when the host
// has a newer one.
constexpr double kCheckedForSeconds = 300;

struct Showing {
  QPointer<QObject> target;
  Apply apply;
  QSize cover;
};

// A kept picture being checked, and the views shown it meanwhile.
struct Checking {
  QList<Showing> views;
  UnderWay::Hold hold{UnderWay::Kind::Picture};
};

struct Checks {
  QHash<QString, double> checkedAt;  // key -> app clock time
  QHash<QString, Checking> underway;  // key -> the check under way
};

Checks &checks() {
  static Checks c;
  return c;
}

void markChecked(const QString &key) { checks().checkedAt.insert(key, Clock::instance().now()); }

void loadInto(QObject *target, const QUrl &url, const QImage &placeholder, const Apply &apply,
              RemoteImage::Completion done, const QSize &cover);

// The views shown the old picture get the new one, where they still want it.
void showChanged(const QUrl &url, const QString &key) {
  const Checking checking = checks().underway.take(key);
  const QList<Showing> &views = checking.views;
  for (const Showing &v : views)
    if (stillWants(v.target, key))
      loadInto(v.target, url, v.target->property(kShownProperty).value<QImage>(), v.apply, {}, v.cover);
}

void checkWithHost(const QUrl &url, const QString &key, QObject *target, const Apply &apply, const QSize &cover) {
  Checks &c = checks();
  const bool started = c.underway.contains(key);
  c.underway[key].views.append(Showing{target, apply, cover});
  if (started) return;
  const auto it = c.checkedAt.constFind(key);
  if (it != c.checkedAt.constEnd() && Clock::instance().now() - it.value() < kCheckedForSeconds) {
    c.underway.remove(key);
    return;
  }
  ImageDiskCache::shared().queryValidator(key, [url, key](const QString &validator) {
    WebRequest *request = pictureRequest(url, [url, key](const QVariant &reply, const WebResponse &response,
                                                         const WebError &error) {
      if (response.statusCode() == 304) {
        markChecked(key);
        checks().underway.remove(key);
        return;
      }
      const QByteArray bytes = error ? QByteArray() : reply.toByteArray();
      // No answer: the kept copy stays and is asked about at its next showing.
      if (bytes.isEmpty()) return void(checks().underway.remove(key));
      const QString etag = response.header("ETag");
      Dispatch::globalAsync([url, key, bytes, etag] {
        const QImage image = ImageDiskCache::decodeToCover(bytes, QSize());
        Dispatch::mainAsync([url, key, bytes, etag, image] {
          if (image.isNull()) return void(checks().underway.remove(key));
          markChecked(key);
          ImageDiskCache &cache = ImageDiskCache::shared();
          cache.removeFromMemory(key);
          cache.storeImage(image, bytes, key);
          cache.storeValidator(key, etag);
          showChanged(url, key);
        });
      });
    });
    if (!validator.isEmpty()) request->putHeader(QStringLiteral("If-None-Match"), validator);
    request->start();
  });
}

void download(const QUrl &url, const QString &key, const QString &pendingKey, const QSize &cover) {
  WebRequest *request = pictureRequest(
      url, [key, pendingKey, cover](const QVariant &reply, const WebResponse &response, const WebError &error) {
        const QByteArray bytes = error ? QByteArray() : reply.toByteArray();
        if (bytes.isEmpty()) return void(finish(pendingKey, QImage()));
        const QString etag = response.header("ETag");
        // Decoding is slow for big photos: off the main thread, back for the views.
        Dispatch::globalAsync([key, pendingKey, cover, bytes, etag] {
          const QImage image = ImageDiskCache::decodeToCover(bytes, cover);
          Dispatch::mainAsync([key, pendingKey, bytes, image, etag] {
            if (!image.isNull()) {
              markChecked(key);
              ImageDiskCache::shared().storeImage(image, bytes, key, pendingKey);
              ImageDiskCache::shared().storeValidator(key, etag);
            }
            finish(pendingKey, image);
          });
        });
      });
  request->start();
}

void loadInto(QObject *target, const QUrl &url, const QImage &placeholder, const Apply &apply,
              RemoteImage::Completion done, const QSize &cover) {
  if (!target) return;
  // An address ending in "/" is an empty picture path joined to its host's
  // base: it names no picture, so nothing is asked and the placeholder stays.
  const bool namesPicture = (!url.path().isEmpty() && !url.path().endsWith(u'/')) || url.hasQuery();
  const bool fetchable = url.isValid() && !url.host().isEmpty() && namesPicture &&
                         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
  const QString key = fetchable ? url.toString(QUrl::FullyEncoded) : QString();
  target->setProperty(kUrlProperty, key);
  show(target, placeholder, apply);
  if (!fetchable) {
    if (done) done(placeholder, false);
    return;
  }
  ImageDiskCache &cache = ImageDiskCache::shared();
  const bool scaled = cover.isValid() && !cover.isEmpty();
  const QString pendingKey = scaled ? ImageDiskCache::scaledKey(key, cover) : key;
  const QImage inMemory = cache.imageFromMemoryCache(pendingKey);
  if (!inMemory.isNull()) {
    show(target, inMemory, apply);
    if (done) done(inMemory, true);
    checkWithHost(url, key, target, apply, cover);
    return;
  }
  const bool started = pending().contains(pendingKey);
  pending()[pendingKey].waiters.append(Waiter{target, key, apply, std::move(done)});
  if (started) return;
  auto onDisk = [url, key, pendingKey, cover](const QImage &image) {
    if (image.isNull()) return download(url, key, pendingKey, cover);
    // Every view that waited for this read shows the kept copy: each gets
    // the host's newer picture, not only the one that started the read.
    for (const Waiter &w : finish(pendingKey, image))
      if (stillWants(w.target, key)) checkWithHost(url, key, w.target, w.apply, cover);
  };
  if (scaled)
    cache.queryDiskCacheScaled(key, cover, onDisk);
  else
    cache.queryDiskCache(key, onDisk);
}

void load(QObject *target, const QUrl &url, const QImage &placeholder, const Apply &apply,
          RemoteImage::Completion done, const QSize &cover = QSize()) {
  loadInto(target, url, placeholder, apply, std::move(done), cover);
}

void applyToLabel(QObject *target, const QImage &image) {
  if (auto *imageView = qobject_cast<ui::ImageView *>(target)) {
    imageView->setImage(image);
  } else if (auto *label = qobject_cast<QLabel *>(target)) {
    label->setScaledContents(true);
    label->setPixmap(QPixmap::fromImage(image));
  }
}

void applyToButtonImage(QObject *target, const QImage &image) {
  auto *button = static_cast<QAbstractButton *>(target);
  button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  if (!image.isNull()) button->setIconSize(image.size().boundedTo(button->size()));
}

void applyToButtonBackground(QObject *target, const QImage &image) {
  auto *button = static_cast<QAbstractButton *>(target);
  button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
  button->setIconSize(button->size());
}

}  // namespace

void RemoteImage::setImage(QLabel *view, const QUrl &url, const QImage &placeholder, Completion done) {
  load(view, url, placeholder, applyToLabel, std::move(done));
}

void RemoteImage::setImage(QLabel *view, const QUrl &url, const QImage &placeholder, const QSize &cover,
                           Completion done) {
  load(view, url, placeholder, applyToLabel, std::move(done), cover);
}

void RemoteImage::setImage(QLabel *view, const QString &url, const QImage &placeholder, Completion done) {
  setImage(view, QUrl(url), placeholder, std::move(done));
}

void RemoteImage::setButtonImage(QAbstractButton *button, const QUrl &url, const QImage &placeholder,
                                 Completion done) {
  load(button, url, placeholder, applyToButtonImage, std::move(done));
}

void RemoteImage::setButtonBackground(QAbstractButton *button, const QUrl &url, const QImage &placeholder,
                                      Completion done) {
  load(button, url, placeholder, applyToButtonBackground, std::move(done));
}

QString RemoteImage::currentURL(const QObject *view) {
  return view ? view->property(kUrlProperty).toString() : QString();
}

QImage RemoteImage::shownImage(const QObject *view) {
  return view ? view->property(kShownProperty).value<QImage>() : QImage();
}

void RemoteImage::cancel(QObject *view) {
  if (view) view->setProperty(kUrlProperty, QString());
}

void RemoteImage::release(QObject *view) {
  if (!view) return;
  view->setProperty(kUrlProperty, QString());
  view->setProperty(kShownProperty, QVariant());
}

void RemoteImage::askAgain(const QString &url) { checks().checkedAt.remove(QUrl(url).toString(QUrl::FullyEncoded)); }

int RemoteImage::pendingDownloads() { return int(pending().size() + checks().underway.size()); }

void RemoteImage::setHeaderSource(HeaderSource source) { headerSource() = std::move(source); }
