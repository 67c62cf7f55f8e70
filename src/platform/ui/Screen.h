#pragma once
// The main screen in points. Layouts are designed for a 320-point-wide
// screen and scaled by width / 320; the app window is phone-sized.
#include <QRectF>
#include <QSizeF>

namespace ui {

class Screen {
 public:
  static constexpr double kDesignWidth = 320.0;
  static constexpr double kDefaultWidth = 375.0;
  static constexpr double kDefaultHeight = 667.0;

  static double width();
  static double height();
  static QSizeF size();
  static QRectF bounds();
  // width / 320: the factor of every designed size.
  static double ratio();
  static double scaled(double designValue) { return designValue * ratio(); }
  // The factor for a part laid out in `width` points: pages and cells scale
  // from their own width, so they follow the window when it is resized.
  static double ratioFor(double width) { return width / kDesignWidth; }

  // Tests and the desktop shell choose the simulated phone.
  static void setSize(const QSizeF &points);
  static void setWidth(double points);
  static void reset();

 private:
  Screen() = delete;
};

}  // namespace ui
