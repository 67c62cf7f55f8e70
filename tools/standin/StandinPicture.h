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

// Decodes bytes in format (nullptr: any format Qt reads) into *out.
Outcome decode(const QByteArray &bytes, const char *format, QImage *out);

// A plain square of the colour as JPEG bytes: the drawn avatars of seed
// members, groups and circles.
QByteArray squareJpeg(const QColor &color, int side = 120);

}  // namespace StandinPicture
