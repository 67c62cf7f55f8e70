#include "ImMessage.h"
#include "NSStringNow.h"

#include <QThread>
#include <atomic>
#include <thread>
#include <vector>

#include "Base64Codec.h"
#include "HostConfig.h"
#include "Preferences.h"
#include "Value.h"

#include <QBuffer>
#include <png.h>
#include <zlib.h>

namespace {

constexpr int kUploadShortSide = 640;

bool isNullValue(const QVariant &v) { return Value::isMissing(v) || Value::isNull(v); }

QString cachedValue(const QString &cacheKey, const QVariant &id) {
  auto &prefs = Preferences::standard();
  const QVariant stored = prefs.objectForKey(cacheKey);
  if (!Value::isMap(stored)) {
    prefs.setObject(cacheKey, QVariantMap());
    return QStringLiteral("");
  }
  const QVariant v = stored.toMap().value(Value::str(id));
  return isNullValue(v) ? QStringLiteral("") : Value::str(v);
}

void storeValue(const QString &cacheKey, const QVariant &value, const QVariant &id, bool nullsToEmpty = false) {
  auto &prefs = Preferences::standard();
  QVariantMap cache = prefs.dictionaryForKey(cacheKey);
  if (Value::isNull(value))
    cache.insert(Value::str(id), value);
  else if (!Value::isMissing(value))
    cache.insert(Value::str(id), Value::str(value));
  if (nullsToEmpty) cache = Value::nullsToEmpty(cache).toMap();
  prefs.setObject(cacheKey, cache);
}

// Scaled so that a shorter side above 640 points becomes 640, aspect kept,
// drawn at one pixel per point; other pictures go up as they are.
QImage uploadSized(const QImage &image) {
  const QSizeF points = image.deviceIndependentSize();
  const double w = points.width(), h = points.height();
  QSize target;
  if (h > w && w > kUploadShortSide)
    target = QSize(kUploadShortSide, qRound(h * kUploadShortSide / w));
  else if (w >= h && h > kUploadShortSide)
    target = QSize(qRound(w * kUploadShortSide / h), kUploadShortSide);
  else
    return image;
  QImage out = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  out.setDevicePixelRatio(1.0);
  return out;
}

// The upload PNG goes through libpng directly rather than the image writer:
// every row Sub-filtered and deflated at level 4 comes out as short as the
// writer's adaptive filters at that level, in about half the time (the
// deflate and the filter trials are where an upload text's time goes).
constexpr int kUploadDeflateLevel = 4;
// The image writer's quality for the same level, for pictures it still writes.
constexpr int kUploadPngQuality = 50;

void appendPngBytes(png_structp png, png_bytep data, png_size_t size) {
  static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(size));
}

// 8-bit RGB, or RGBA when the picture has an alpha channel; an empty result
// for pictures this path does not take (deeper than 8 bits a channel).
QByteArray encodeUploadPng(const QImage &image) {
  if (image.isNull() || image.depth() > 32) return {};
  const bool alpha = image.hasAlphaChannel();
  const QImage src = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
  QByteArray out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendPngBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(src.width()), png_uint_32(src.height()), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, kUploadDeflateLevel);
  // libpng picks Z_FILTERED for filtered rows; the plain strategy is as short
  // on photos and faster.
  png_set_compression_strategy(png, Z_DEFAULT_STRATEGY);
  png_set_compression_buffer_size(png, 1 << 16);
  png_write_info(png, info);
  for (int y = 0; y < src.height(); ++y) png_write_row(png, src.constScanLine(y));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

QString NSStringNow::userNameForCRUID(const QVariant &cruid) { return cachedValue("userNameForCRUID", cruid); }

void NSStringNow::saveUserName(const QVariant &name, const QVariant &cruid) {
  if (Value::isNull(name)) return;  // a null name would show as "<null>"
  storeValue("userNameForCRUID", name, cruid);
}

QString NSStringNow::imgURLForCRUID(const QVariant &cruid) { return cachedValue("imgURLForCRUID", cruid); }

void NSStringNow::saveUserImgURL(const QVariant &path, const QVariant &cruid) {
  if (isNullValue(path)) return;
  storeValue("imgURLForCRUID", path, cruid);
}

QString NSStringNow::clearImgURLForCRUID(const QVariant &cruid) { return cachedValue("clearImgURLForCRUID", cruid); }

void NSStringNow::saveUserClearImgURL(const QVariant &path, const QVariant &cruid) {
  if (Value::isNull(path)) return;
  storeValue("clearImgURLForCRUID", path, cruid);
}

QString NSStringNow::groupImgURLForCRUID(const QVariant &groupId) { return cachedValue("groupURLForCRUID", groupId); }

void NSStringNow::saveGroupImgURL(const QVariant &path, const QVariant &groupId) {
  storeValue("groupURLForCRUID", path, groupId, true);
}

QString NSStringNow::getGroupHeaderUrlWithGroupID(const QVariant &groupId) {
  return QString("%1Upload/app_QTX/%2.jpg").arg(HostConfig::apiHost(), Value::str(groupId));
}

QString NSStringNow::imageStringFromImages(const QList<QImage> &images) {
  // The caller waits for the text, but the pictures are scaled and encoded
  // side by side: nine camera photos one after another take seconds.
  std::vector<QString> texts(size_t(images.size()));
  std::atomic<qsizetype> next{0};
  auto work = [&] {
    for (qsizetype i = next++; i < images.size(); i = next++) {
      const QImage &image = images[i];
      if (image.isNull()) continue;  // nothing to upload; an empty piece would store a broken picture
      const QImage sized = uploadSized(image);
      QByteArray png = encodeUploadPng(sized);
      if (png.isEmpty()) {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!sized.save(&buffer, "PNG", kUploadPngQuality)) continue;
      }
      texts[size_t(i)] = Base64Codec::encode(png, 64);
    }
  };
  const qsizetype helpers = qMin<qsizetype>(images.size(), QThread::idealThreadCount()) - 1;
  std::vector<std::thread> threads;
  for (qsizetype t = 0; t < helpers; ++t) threads.emplace_back(work);
  work();
  for (std::thread &t : threads) t.join();
  QStringList joined;
  for (const QString &text : texts)
    if (!text.isEmpty()) joined.append(text);
  return joined.join(',');
}

QImage NSStringNow::imageScaledForUpload(const QImage &image) { return uploadSized(image); }

// The one-shot POST escapes its body like every form, so "+" travels as
// itself; writing it as "%2B" here would reach the server as "%2B".
QString NSStringNow::imageStringInsteadedFromImages(const QList<QImage> &images) {
  return imageStringFromImages(images);
}

QString NSStringNow::stringForMessage(const std::shared_ptr<ImMessage> &message) {
  if (!message) return QString();
  const ImMessageBody body = message->firstBody();
  return body.bodyKind == ImBodyType::Text ? body.text : QString();
}
