/*
 * Scales design values by a factor taken from the screen's width or, for the two frame helpers at
 * the end, from a width the caller gives. The factor is worked out at each call and not stored.
 */
#include "FitScreen.h"
#include "Screen.h"

// A screen 480 wide gives 1.5, so a design value of 10 becomes 15.
double FitScreen::ratio() { return ui::Screen::width() / 320.0; }
double FitScreen::flexibleFloat(double x) { return x * ratio(); }
double FitScreen::floatFromIphone5Float(double x) { return flexibleFloat(x); }
double FitScreen::fontSizeFromIpone5FontSize(double x) { return flexibleFloat(x); }

QSizeF FitScreen::sizeFromIphone5Size(const QSizeF &s) {
  return {flexibleFloat(s.width()), flexibleFloat(s.height())};
}

QPointF FitScreen::pointFromIpone5Point(const QPointF &p) { return {flexibleFloat(p.x()), flexibleFloat(p.y())}; }

QRectF FitScreen::frameFromIphone5Frame(const QRectF &r) {
  return {flexibleFloat(r.x()), flexibleFloat(r.y()), flexibleFloat(r.width()), flexibleFloat(r.height())};
}

// Divides by the ratio twice: at a ratio of 2, a mass of 8 becomes 2.
double FitScreen::massFromIpone5Mass(double x) { return x / ratio() / ratio(); }

namespace {
QRect fitScreenFrameBy(double f, double x, double y, double w, double h) {
  return QRectF(x * f, y * f, w * f, h * f).toRect();
}
}  // namespace

QRect FitScreen::pointsFrameIn(double width, double x, double y, double w, double h) {
  return fitScreenFrameBy(ui::Screen::pointsFor(width), x, y, w, h);
}

QRect FitScreen::scaledFrameIn(double width, double x, double y, double w, double h) {
  return fitScreenFrameBy(ui::Screen::scaledFor(width), x, y, w, h);
}
