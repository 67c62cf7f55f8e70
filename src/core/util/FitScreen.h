#pragma once
// Design values for a 320-point-wide screen, scaled by screen width / 320.
// Heights and positions use the same width factor. Pages lay out from their
// own width with pointsFrameIn and scaledFrameIn, which grow by the app's one
// rule (ui::Screen::pointsFor, ui::Screen::scaledFor).
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

class FitScreen {
 public:
  static double ratio();
  static double flexibleFloat(double x);
  static double floatFromIphone5Float(double x);
  static double fontSizeFromIpone5FontSize(double x);
  static QSizeF sizeFromIphone5Size(const QSizeF &size);
  static QPointF pointFromIpone5Point(const QPointF &point);
  static QRectF frameFromIphone5Frame(const QRectF &frame);
  // A design frame scaled and rounded to whole pixels.
  static QRect frame(double x, double y, double w, double h) {
    return frameFromIphone5Frame(QRectF(x, y, w, h)).toRect();
  }
  static double massFromIpone5Mass(double x);
  // A design frame for a page or part laid out `width` points wide (its own
  // width, so it follows a resize), rounded to whole pixels: given in points
  // (ui::Screen::pointsFor), or scaled with the width (ui::Screen::scaledFor).
  static QRect pointsFrameIn(double width, double x, double y, double w, double h);
  static QRect scaledFrameIn(double width, double x, double y, double w, double h);
};
