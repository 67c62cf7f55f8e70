/*
 * Draws a short code as a picture: noise on a pale ground, then one glyph for each character,
 * built from polylines in a fixed table. The same table answers whether a character can be drawn,
 * so a caller can check a code before drawing it. Position, tilt and colours are random on each
 * call, so one code gives differing pictures.
 */
#include "CaptchaPicture.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <vector>

namespace {
using Stroke = std::vector<QPointF>;
using Glyph = std::vector<Stroke>;

// Glyphs on a 4 x 6 grid, each a few polylines.
const QHash<QChar, Glyph> &glyphs() {
  // Built on the first call and only read afterwards. y grows downwards, and a stroke needs at
  // least one point because draw() takes its front. Keys are case-sensitive: 'A' is found, 'a' is
  // not.
  static const QHash<QChar, Glyph> table = {
      {'2', {{{0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 2}, {0, 6}, {4, 6}}}},
      {'3', {{{0, 0}, {4, 0}, {2, 2.5}, {4, 3.5}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}},
      {'4', {{{3, 6}, {3, 0}, {0, 4}, {4, 4}}}},
      {'5', {{{4, 0}, {0, 0}, {0, 3}, {3, 2.5}, {4, 3.5}, {4, 5}, {3, 6}, {0, 6}}}},
      {'6', {{{4, 0}, {1, 0}, {0, 2}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 4}, {3, 3}, {0, 3}}}},
      {'7', {{{0, 0}, {4, 0}, {1, 6}}}},
      {'9', {{{4, 3}, {1, 3}, {0, 2}, {0, 1}, {1, 0}, {3, 0}, {4, 1}, {4, 4}, {3, 6}, {0, 6}}}},
      {'A', {{{0, 6}, {2, 0}, {4, 6}}, {{1, 4}, {3, 4}}}},
      {'C', {{{4, 0}, {1, 0}, {0, 1}, {0, 5}, {1, 6}, {4, 6}}}},
      {'E', {{{4, 0}, {0, 0}, {0, 6}, {4, 6}}, {{0, 3}, {3, 3}}}},
      {'F', {{{4, 0}, {0, 0}, {0, 6}}, {{0, 3}, {3, 3}}}},
      {'H', {{{0, 0}, {0, 6}}, {{4, 0}, {4, 6}}, {{0, 3}, {4, 3}}}},
      {'K', {{{0, 0}, {0, 6}}, {{4, 0}, {0, 3.5}}, {{1.5, 2.5}, {4, 6}}}},
      {'L', {{{0, 0}, {0, 6}, {4, 6}}}},
      {'M', {{{0, 6}, {0, 0}, {2, 3}, {4, 0}, {4, 6}}}},
      {'N', {{{0, 6}, {0, 0}, {4, 6}, {4, 0}}}},
      {'P', {{{0, 6}, {0, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 3}, {0, 3}}}},
      {'T', {{{0, 0}, {4, 0}}, {{2, 0}, {2, 6}}}},
      {'U', {{{0, 0}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 0}}}},
      {'V', {{{0, 0}, {2, 6}, {4, 0}}}},
      {'W', {{{0, 0}, {1, 6}, {2, 2}, {3, 6}, {4, 0}}}},
      {'X', {{{0, 0}, {4, 6}}, {{4, 0}, {0, 6}}}},
      {'Y', {{{0, 0}, {2, 3}, {4, 0}}, {{2, 3}, {2, 6}}}},
      {'Z', {{{0, 0}, {4, 0}, {0, 6}, {4, 6}}}},
  };
  return table;
}

// Uniform from -span up to, but not including, span, as generateDouble() gives 0 up to 1.
double jitter(QRandomGenerator &rng, double span) { return (rng.generateDouble() * 2 - 1) * span; }
}  // namespace

bool CaptchaPicture::canDraw(QChar c) { return glyphs().contains(c); }

QImage CaptchaPicture::draw(const QString &code) {
  QRandomGenerator rng(QRandomGenerator::system()->generate());
  QImage img(kWidth, kHeight, QImage::Format_RGB32);
  img.fill(QColor(238, 244, 238));
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);

  // Noise first, so the strokes stay on top and readable.
  for (int i = 0; i < 4; ++i) {
    p.setPen(QPen(QColor(150 + rng.bounded(80), 150 + rng.bounded(80), 150 + rng.bounded(80)), 1));
    p.drawLine(QPointF(rng.bounded(kWidth), rng.bounded(kHeight)), QPointF(rng.bounded(kWidth), rng.bounded(kHeight)));
  }
  for (int i = 0; i < 60; ++i) {
    p.setPen(QPen(QColor(120 + rng.bounded(120), 120 + rng.bounded(120), 120 + rng.bounded(120)), 1.5));
    p.drawPoint(QPointF(rng.bounded(kWidth), rng.bounded(kHeight)));
  }

  // Strokes stay dark whatever the draw, so the code is always readable.
  const int n = std::max<qsizetype>(code.size(), 1);
  // Each character gets an equal slot: with four, the first is centred at an eighth of the width.
  // An empty code leaves only the noise.
  const double cell = double(kWidth) / n;
  const double scale = 4.2;  // grid units to pixels: 17 x 25 pixel glyphs
  for (int i = 0; i < code.size(); ++i) {
    const auto it = glyphs().constFind(code.at(i));
    // An unknown character is skipped but keeps its slot, leaving a gap.
    if (it == glyphs().cend()) continue;
    p.save();
    p.translate(cell * i + cell / 2 + jitter(rng, 2), kHeight / 2.0 + jitter(rng, 3));
    p.rotate(jitter(rng, 14));
    p.scale(scale, scale);
    // Qt applies the latest transform to the points first, so this puts the middle of the 4 x 6
    // grid at the origin before scaling, and the tilt turns the glyph about its own centre.
    p.translate(-2, -3);
    p.setPen(QPen(QColor(rng.bounded(60), 40 + rng.bounded(60), rng.bounded(60)), 2.6 / scale, Qt::SolidLine, Qt::RoundCap,
                  Qt::RoundJoin));
    for (const Stroke &stroke : *it) {
      QPainterPath path(stroke.front());
      for (size_t k = 1; k < stroke.size(); ++k) path.lineTo(stroke[k]);
      p.drawPath(path);
    }
    p.restore();
  }
  p.end();
  return img;
}
