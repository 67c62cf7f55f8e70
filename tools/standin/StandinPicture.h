#pragma once
// Pictures sent to the stand-in: the declared size is read from the header
// before anything is decoded, so a small body cannot make the host decode a
// giant picture.
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace StandinPicture {

// Longest side accepted, in pixels.
constexpr int kMaxSide = 8000;
// The most one decoded picture may take in memory, in MB: the reader's own
// limit is set to it, and a picture whose header says it needs more is
// refused before decoding, never left to fail inside the decoder. A colour
// picture takes 4 bytes a pixel, so this is 8,000 × 4,000 or 5,792 × 5,793.
constexpr int kMaxDecodedMegabytes = 128;

enum class Outcome { Ok, NotAPicture, TooLarge };

// The largest picture a route takes, in pixels.
struct Bounds {
  int longSide = kMaxSide;
  int shortSide = kMaxSide;
  qint64 area = qint64(kMaxSide) * kMaxSide;
};

// Decodes bytes in format (nullptr: any format Qt reads) into *out; a
// picture beyond bounds, or one that would take more than
// kMaxDecodedMegabytes decoded, is TooLarge, from its header alone.
Outcome decode(const QByteArray &bytes, const char *format, QImage *out, const Bounds &bounds = {});

// A plain square of the colour as JPEG bytes: the drawn avatars of seed
// members, groups and circles.
QByteArray squareJpeg(const QColor &color, int side = 120);

}  // namespace StandinPicture
