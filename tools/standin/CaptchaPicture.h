#pragma once
// The captcha picture: the code drawn as jittered strokes over noise. It
// needs no font, so it draws in the stand-in's plain (non-GUI) process.
#include <QImage>
#include <QString>

class CaptchaPicture {
 public:
  static constexpr int kWidth = 100;
  static constexpr int kHeight = 40;
  // Characters it can draw: 2-9 without 8's twin, and capital letters that
  // cannot be taken for digits.
  static bool canDraw(QChar c);
  static QImage draw(const QString &code);
};
