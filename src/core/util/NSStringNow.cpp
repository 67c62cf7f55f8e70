#include "ImMessage.h"
#include "NSStringNow.h"

#include <QThread>
#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "Base64Codec.h"
#include "HostConfig.h"
#include "Preferences.h"
#include "Value.h"

#include <QBuffer>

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

// The upload PNG, written here rather than by the image writer: every row
// Sub-filtered and deflated at level 4 comes out as short as the writer's
// adaptive filters at that level, in about half the time (the deflate
// and the filter trials are where an upload text's time goes).
constexpr int kUploadDeflateLevel = 4;
// The image writer's quality for the same level, for pictures it still writes.
constexpr int kUploadPngQuality = 50;

constexpr std::array<quint32, 256> kPngCrcTable = [] {
  std::array<quint32, 256> table{};
  for (quint32 n = 0; n < 256; ++n) {
    quint32 c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

quint32 pngCrc(const char *data, qsizetype size, quint32 crc = 0xffffffffu) {
  for (qsizetype i = 0; i < size; ++i) crc = kPngCrcTable[(crc ^ quint8(data[i])) & 0xff] ^ (crc >> 8);
  return crc;
}

void appendBigEndian(QByteArray &out, quint32 v) {
  const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  out.append(bytes, 4);
}

void appendPngChunk(QByteArray &out, const char *type, QByteArrayView data) {
  appendBigEndian(out, quint32(data.size()));
  const qsizetype start = out.size();
  out.append(type, 4);
  out.append(data);
  appendBigEndian(out, pngCrc(out.constData() + start, out.size() - start) ^ 0xffffffffu);
}

// 8-bit RGB, or RGBA when the picture has an alpha channel; an empty result
// for pictures this writer does not take (deeper than 8 bits a channel).
QByteArray encodeUploadPng(const QImage &image) {
  if (image.isNull() || image.depth() > 32) return {};
  const bool alpha = image.hasAlphaChannel();
  const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  const int w = src.width(), h = src.height(), bpp = alpha ? 4 : 3;
  const qsizetype stride = qsizetype(w) * bpp + 1;
  QByteArray raw(stride * h, Qt::Uninitialized);
  for (int y = 0; y < h; ++y) {
    const auto *in = reinterpret_cast<const QRgb *>(src.constScanLine(y));
    auto *row = reinterpret_cast<quint8 *>(raw.data() + stride * y);
    row[0] = 1;  // Sub: each byte less the same channel of the pixel before
    quint8 pr = 0, pg = 0, pb = 0, pa = 0;
    quint8 *o = row + 1;
    for (int x = 0; x < w; ++x) {
      const QRgb p = in[x];
      const quint8 r = quint8(qRed(p)), g = quint8(qGreen(p)), b = quint8(qBlue(p));
      *o++ = quint8(r - pr);
      *o++ = quint8(g - pg);
      *o++ = quint8(b - pb);
      pr = r, pg = g, pb = b;
      if (alpha) {
        const quint8 a = quint8(qAlpha(p));
        *o++ = quint8(a - pa);
        pa = a;
      }
    }
  }
  const QByteArray packed = qCompress(raw, kUploadDeflateLevel);  // length prefix, then the zlib stream
  raw = QByteArray();
  if (packed.size() <= 4) return {};
  QByteArray header;
  appendBigEndian(header, quint32(w));
  appendBigEndian(header, quint32(h));
  header.append(char(8));               // bits a channel
  header.append(char(alpha ? 6 : 2));   // RGBA or RGB
  header.append(3, char(0));            // deflate, adaptive filtering, no interlace
  QByteArray png("\x89PNG\r\n\x1a\n", 8);
  png.reserve(packed.size() + 64);
  appendPngChunk(png, "IHDR", header);
  appendPngChunk(png, "IDAT", QByteArrayView(packed).sliced(4));
  appendPngChunk(png, "IEND", {});
  return png;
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
