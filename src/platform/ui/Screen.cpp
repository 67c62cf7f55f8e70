/*
 * Keeps one process-wide screen size in points and works out from it the factors by which layouts
 * scale. The setters write that size, and every reading of the screen goes back to it, so a resize
 * takes effect at the next call with nothing cached here. The caption helpers use font metrics
 * alone and do not depend on the size.
 */
#include "Screen.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLabel>
#include <QString>
#include <algorithm>
#include <cmath>

namespace ui {
namespace {
// Made on first use and returned by reference, so that setSize() and reset() write the very value
// the getters read.
QSizeF &current() {
  static QSizeF size(Screen::kDefaultWidth, Screen::kDefaultHeight);
  return size;
}
}  // namespace

double Screen::width() { return current().width(); }
double Screen::height() { return current().height(); }
QSizeF Screen::size() { return current(); }
QRectF Screen::bounds() { return QRectF(QPointF(0, 0), current()); }
double Screen::ratio() { return width() / kDesignWidth; }

// The smaller ratio wins: 750 wide and 667 high gives min(2, 1) = 1, while 750 by 1334 gives 2.
// The outer max keeps a window lower than 667 from shrinking the part.
double Screen::growth(double width, double windowHeight) {
  if (width <= kDefaultWidth) return 1.0;
  return std::max(1.0, std::min(width / kDefaultWidth, windowHeight / kDefaultHeight));
}

double Screen::scaledFor(double width) { return scaledFor(width, pointsFor(width)); }

// At 750 wide with a growth of 1.5 this is 375 / 320 × 1.5, about 1.76; capping the width keeps it
// from being counted twice.
double Screen::scaledFor(double width, double growth) { return std::min(width, kDefaultWidth) / kDesignWidth * growth; }

int Screen::lineHeight(const QFont &font) { return QFontMetrics(font).height(); }

double Screen::atLeastLine(double height, const QFont &font) { return std::max(height, double(lineHeight(font))); }

QRectF Screen::captionFrame(const QRectF &design, const QFont &font, const QString &words) {
  // The words' width in whole pixels, rounded up, so that the frame holds them as drawn.
  const double w = words.isEmpty() ? design.width()
                                   : std::max(design.width(), std::ceil(QFontMetricsF(font).horizontalAdvance(words)));
  const double h = atLeastLine(design.height(), font);
  return QRectF(design.center().x() - w / 2, design.center().y() - h / 2, w, h);
}

QRectF Screen::captionFrame(const QRectF &design, QLabel *label, bool fitWords) {
  label->ensurePolished();
  return captionFrame(design, label->font(), fitWords ? label->text() : QString());
}

void Screen::setSize(const QSizeF &points) {
  // A zero or negative width would turn every scaled size into nonsense.
  if (points.width() <= 0 || points.height() <= 0) return;
  current() = points;
}
void Screen::setWidth(double points) { setSize(QSizeF(points, current().height())); }
void Screen::reset() { current() = QSizeF(kDefaultWidth, kDefaultHeight); }

}  // namespace ui
