#include "RemoteImage.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QHash>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QPointer>

#include "Dispatch.h"
#include "ImageDiskCache.h"
#include "ImageView.h"
#include "WebRequest.h"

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

QHash<QString, QList<Waiter>> &pending() {
  static QHash<QString, QList<Waiter>> downloads;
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

// pendingKey is the URL's key, or its key at one decoded size.
void finish(const QString &pendingKey, const QImage &image) {
  const QList<Waiter> waiters = pending().take(pendingKey);
  for (const Waiter &w : waiters) {
    const bool wanted = stillWants(w.target, w.url);
    if (wanted && !image.isNull()) show(w.target, image, w.apply);
    if (w.done && wanted) w.done(image.isNull() ? w.target->property(kShownProperty).value<QImage>() : image,
                                 !image.isNull());
  }
}

RemoteImage::HeaderSource &headerSource() {
  static RemoteImage::HeaderSource source;
  return source;
}

void download(const QUrl &url, const QString &key, const QString &pendingKey, const QSize &cover) {
  auto *request = WebRequest::create(
      url.toString(QUrl::FullyEncoded), WebRequest::Get, QVariant(), QString(), {},
      [key, pendingKey, cover](const QVariant &reply, const WebResponse &, const WebError &error) {
        const QByteArray bytes = error ? QByteArray() : reply.toByteArray();
        if (bytes.isEmpty()) return finish(pendingKey, QImage());
        // Decoding is slow for big photos: off the main thread, back for the views.
        Dispatch::globalAsync([key, pendingKey, cover, bytes] {
          const QImage image = ImageDiskCache::decodeToCover(bytes, cover);
          Dispatch::mainAsync([key, pendingKey, bytes, image] {
            if (!image.isNull()) ImageDiskCache::shared().storeImage(image, bytes, key, pendingKey);
            finish(pendingKey, image);
          });
        });
      });
  request->setRawReply(true);
  if (headerSource())
    for (const auto &[name, value] : headerSource()(url))
      request->putHeader(QString::fromLatin1(name), QString::fromUtf8(value));
  request->start();
}

void load(QObject *target, const QUrl &url, const QImage &placeholder, const Apply &apply,
          RemoteImage::Completion done, const QSize &cover = QSize()) {
  if (!target) return;
  const bool fetchable = url.isValid() && !url.host().isEmpty() &&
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
    return;
  }
  const bool started = pending().contains(pendingKey);
  pending()[pendingKey].append(Waiter{target, key, apply, std::move(done)});
  if (started) return;
  auto onDisk = [url, key, pendingKey, cover](const QImage &image) {
    if (!image.isNull()) return finish(pendingKey, image);
    download(url, key, pendingKey, cover);
  };
  if (scaled)
    cache.queryDiskCacheScaled(key, cover, onDisk);
  else
    cache.queryDiskCache(key, onDisk);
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

int RemoteImage::pendingDownloads() { return int(pending().size()); }

void RemoteImage::setHeaderSource(HeaderSource source) { headerSource() = std::move(source); }
