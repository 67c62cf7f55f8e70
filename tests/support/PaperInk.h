#pragma once
// Where a letter paper's picture draws its lines: the border's sides and the
// rules, measured from its pixels along one row or column, so that a test
// checks the text against the paper as it is drawn, not against numbers the
// reader keeps.
#include <QHash>
#include <QImage>
#include <QList>
#include <cstdlib>

namespace paperink {

struct Line {
  double centre = 0;          // where its ink is centred, in the picture's units
  double first = 0, end = 0;  // the pixels it touches: [first, end)
};

// Down the column `at` (down) or across the row `at`, every run of pixels
// that differ from the paper's own colour, the one most of them have.
inline QList<Line> along(const QImage &picture, bool down, int at) {
  const int n = down ? picture.height() : picture.width();
  const auto pixel = [&](int i) { return down ? picture.pixel(at, i) : picture.pixel(i, at); };
  QHash<QRgb, int> counts;
  for (int i = 0; i < n; ++i) ++counts[pixel(i)];
  QRgb paper = 0;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it)
    if (it.value() > counts.value(paper)) paper = it.key();
  const auto ink = [&](int i) {
    const QRgb p = pixel(i);
    return std::abs(qRed(p) - qRed(paper)) + std::abs(qGreen(p) - qGreen(paper)) + std::abs(qBlue(p) - qBlue(paper));
  };
  QList<Line> lines;
  for (int i = 0; i < n; ++i) {
    if (ink(i) < 6) continue;
    double weight = 0, sum = 0;
    const int first = i;
    for (; i < n && ink(i) >= 6; ++i) {
      weight += ink(i);
      sum += ink(i) * (i + 0.5);
    }
    lines.append({sum / weight, double(first), double(i)});
  }
  return lines;
}

// The border's left and right across the middle row.
inline QList<Line> sides(const QImage &picture) { return along(picture, false, picture.height() / 2); }
// The border's top, the rules and the border's bottom down the middle column.
inline QList<Line> topRulesBottom(const QImage &picture) { return along(picture, true, picture.width() / 2); }

}  // namespace paperink
