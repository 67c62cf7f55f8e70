/*
 * Packs call audio and pictures into binary frames and back, turns planar camera frames into RGB
 * images, and wraps the AMR-NB codec. A frame is a fixed header around a variable-length call id,
 * with the picture size added for video and the payload running to the end. encode() and decode()
 * must agree on that layout byte for byte. The codec objects own their library state and carry it
 * from frame to frame, so a stream needs its own pair, fed in order.
 */
#include "ImCallMedia.h"

#include <QtEndian>
#include <algorithm>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

namespace ImCallMedia {

namespace {
// Makes 14 bytes besides the id; video adds 4 for width and height. With a 36-character id, a
// 32-byte audio payload travels as 14 + 36 + 32 = 82 bytes.
constexpr int kFixedBytes = 1 + 1 + 4 + 8;  // kind, id length, seq, time
constexpr int kMaxIdBytes = 64;
}  // namespace

QByteArray encode(const Packet &p) {
  const QByteArray id = p.callId.toLatin1();
  QByteArray out;
  out.reserve(kFixedBytes + id.size() + 4 + p.payload.size());
  out.append(char(p.kind));
  out.append(char(id.size()));
  out.append(id);
  char buf[8];
  qToBigEndian<quint32>(p.seq, buf);
  out.append(buf, 4);
  qToBigEndian<qint64>(p.sentMs, buf);
  out.append(buf, 8);
  if (p.kind == Kind::Video) {
    qToBigEndian<quint16>(p.width, buf);
    qToBigEndian<quint16>(p.height, buf + 2);
    out.append(buf, 4);
  }
  out.append(p.payload);
  return out;
}

QString callIdOf(const QByteArray &bytes) {
  if (bytes.size() < 2) return {};
  const int n = quint8(bytes[1]);
  if (n < 1 || n > kMaxIdBytes || bytes.size() < 2 + n) return {};
  return QString::fromLatin1(bytes.constData() + 2, n);
}

std::optional<Packet> decode(const QByteArray &bytes) {
  if (bytes.size() < kFixedBytes) return std::nullopt;
  const quint8 kind = quint8(bytes[0]);
  if (kind != quint8(Kind::Audio) && kind != quint8(Kind::Video)) return std::nullopt;
  // Read as unsigned: where char is signed, a length byte of 200 would otherwise turn into -56.
  const int n = quint8(bytes[1]);
  if (n < 1 || n > kMaxIdBytes || bytes.size() < kFixedBytes + n) return std::nullopt;
  Packet p;
  p.kind = Kind(kind);
  p.callId = QString::fromLatin1(bytes.constData() + 2, n);
  const char *at = bytes.constData() + 2 + n;
  p.seq = qFromBigEndian<quint32>(at);
  p.sentMs = qFromBigEndian<qint64>(at + 4);
  qsizetype offset = kFixedBytes + n;
  if (p.kind == Kind::Video) {
    // The first length check covered only the part common to both kinds, so the four size bytes
    // need their own.
    if (bytes.size() < offset + 4) return std::nullopt;
    p.width = qFromBigEndian<quint16>(bytes.constData() + offset);
    p.height = qFromBigEndian<quint16>(bytes.constData() + offset + 2);
    offset += 4;
  }
  p.payload = bytes.mid(offset);
  if (p.payload.isEmpty()) return std::nullopt;
  return p;
}

namespace {
// Planar 4:2:0 of w x h to RGB.
QImage imageFromPlanarPlanes(const uchar *data, int w, int h) {
  const uchar *yPlane = data;
  const uchar *uPlane = data + qsizetype(w) * h;
  const uchar *vPlane = uPlane + qsizetype(w) * h / 4;
  QImage out(w, h, QImage::Format_RGB32);
  for (int row = 0; row < h; ++row) {
    auto *line = reinterpret_cast<QRgb *>(out.scanLine(row));
    const uchar *yRow = yPlane + qsizetype(row) * w;
    // One chroma sample serves a 2 x 2 block of pixels, hence the halved row, column and stride.
    const uchar *uRow = uPlane + qsizetype(row / 2) * (w / 2);
    const uchar *vRow = vPlane + qsizetype(row / 2) * (w / 2);
    for (int col = 0; col < w; ++col) {
      const int y = yRow[col] - 16, u = uRow[col / 2] - 128, v = vRow[col / 2] - 128;
      // BT.601 video-range conversion in integers scaled by 256; adding 128 rounds before the
      // shift. White (y 235, neutral chroma) gives 298 * 219 + 128 = 65390, which shifts down to
      // 255. Values outside the range go negative or past 255 and are clamped.
      const int c = 298 * y;
      line[col] = qRgb(std::clamp((c + 409 * v + 128) >> 8, 0, 255), std::clamp((c - 100 * u - 208 * v + 128) >> 8, 0, 255),
                       std::clamp((c + 516 * u + 128) >> 8, 0, 255));
    }
  }
  return out;
}

bool planarSizeFits(const uchar *data, qsizetype bytes, int width, int height) {
  // Odd sizes are refused because the halved chroma planes would not line up with the luma plane.
  if (!data || width < 2 || height < 2 || width % 2 || height % 2 || width > 4096 || height > 4096) return false;
  // Luma takes one byte a pixel and the two chroma planes a quarter each: 640 x 480 needs 460800
  // bytes. Extra bytes are accepted.
  return bytes >= qsizetype(width) * height * 3 / 2;
}
}  // namespace

QImage imageFromTurnedPlanar(const uchar *data, qsizetype bytes, int width, int height) {
  if (!planarSizeFits(data, bytes, width, height)) return {};
  // After the turn the luma plane has `height` columns and `width` rows.
  return imageFromPlanarPlanes(data, height, width);
}

QImage imageFromPlanar(const uchar *data, qsizetype bytes, int width, int height) {
  if (!planarSizeFits(data, bytes, width, height)) return {};
  return imageFromPlanarPlanes(data, width, height);
}

AmrEncoder::AmrEncoder() : state_(Encoder_Interface_init(0)) {}
AmrEncoder::~AmrEncoder() {
  if (state_) Encoder_Interface_exit(state_);
}

// Reads exactly 160 samples from the pointer, so the caller must have that many ready. The result
// is empty when the encoder could not be set up or yields nothing.
QByteArray AmrEncoder::encode(const qint16 *samples) {
  if (!state_) return {};
  unsigned char out[64];
  const int n = Encoder_Interface_Encode(state_, MR122, samples, out, 0);
  if (n <= 0) return {};
  return QByteArray(reinterpret_cast<const char *>(out), n);
}

AmrDecoder::AmrDecoder() : state_(Decoder_Interface_init()) {}
AmrDecoder::~AmrDecoder() {
  if (state_) Decoder_Interface_exit(state_);
}

QVector<qint16> AmrDecoder::decode(const QByteArray &frame) {
  // Only whole 12.2 frames (header byte 0x3C with its mode bits) are decoded.
  if (!state_ || frame.size() != kAmrFrameBytes || ((quint8(frame[0]) >> 3) & 0x0F) != 7) return {};
  QVector<qint16> out(kSamplesPerFrame);
  Decoder_Interface_Decode(state_, reinterpret_cast<const unsigned char *>(frame.constData()), out.data(), 0);
  return out;
}

}  // namespace ImCallMedia
