#pragma once
// Media of a call as it travels in binary WebSocket frames (docs/im-protocol.md,
// "Calls"): 20 ms AMR-NB 12.2 frames and JPEG pictures, each with the call id,
// a sequence number and the sender's clock. Decoding checks every length.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>
#include <optional>

namespace ImCallMedia {

enum class Kind : quint8 { Audio = 1, Video = 2 };

struct Packet {
  Kind kind = Kind::Audio;
  QString callId;
  quint32 seq = 0;
  qint64 sentMs = 0;   // sender's clock, ms since 1970
  quint16 width = 0;   // video: the picture's size
  quint16 height = 0;
  QByteArray payload;  // one AMR frame, or a JPEG picture
};

QByteArray encode(const Packet &packet);
std::optional<Packet> decode(const QByteArray &bytes);
// The call id of a frame without reading the rest; empty when malformed.
QString callIdOf(const QByteArray &bytes);

constexpr int kSampleRate = 8000;
constexpr int kSamplesPerFrame = 160;  // 20 ms
constexpr int kAmrFrameBytes = 32;     // mode 12.2 with its header byte
constexpr int kJpegQuality = 70;

// The picture a pushed frame carries: planar 4:2:0 (luma, first chroma,
// second chroma) turned a quarter clockwise from a width x height camera
// frame, so it is height wide and width tall. Null for impossible sizes.
QImage imageFromTurnedPlanar(const uchar *data, qsizetype bytes, int width, int height);
// The same for a planar frame that is upright as it is: width wide, height tall.
QImage imageFromPlanar(const uchar *data, qsizetype bytes, int width, int height);

// AMR-NB 12.2 of 160-sample frames, DTX off.
class AmrEncoder {
 public:
  AmrEncoder();
  ~AmrEncoder();
  AmrEncoder(const AmrEncoder &) = delete;
  AmrEncoder &operator=(const AmrEncoder &) = delete;
  QByteArray encode(const qint16 *samples);

 private:
  void *state_ = nullptr;
};

class AmrDecoder {
 public:
  AmrDecoder();
  ~AmrDecoder();
  AmrDecoder(const AmrDecoder &) = delete;
  AmrDecoder &operator=(const AmrDecoder &) = delete;
  // 160 samples, or none for a frame that is not one 12.2 frame.
  QVector<qint16> decode(const QByteArray &frame);

 private:
  void *state_ = nullptr;
};

}  // namespace ImCallMedia
