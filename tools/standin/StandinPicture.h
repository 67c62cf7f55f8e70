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

enum class Outcome { Ok, NotAPicture, TooLarge };

// The largest picture a route takes, in pixels.
struct Bounds {
  int longSide = kMaxSide;
  int shortSide = kMaxSide;
  qint64 area = qint64(kMaxSide) * kMaxSide;
};

// Decodes bytes in format (nullptr: any format Qt reads) into *out; a
// picture beyond bounds is TooLarge, from its header alone.
Outcome decode(const QByteArray &bytes, const char *format, QImage *out, const Bounds &bounds = {});

// A plain square of the colour as JPEG bytes: the drawn avatars of seed
// members, groups and circles.
QByteArray squareJpeg(const QColor &color, int side = 120);

}  // namespace StandinPicture
