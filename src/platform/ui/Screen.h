#pragma once
// The main screen in points, and the one rule by which pages grow with it.
// Layouts are designed for a 320-point-wide screen: a size the design gives
// in points stays in points at the phone sizes (320 and 375 wide), a size it
// scales with the width ("x × W / 320", u, k or s in the designs) scales up
// to 375. Above 375 wide both grow by one growth, bounded by the window's
// height as well as its width (docs/ARCHITECTURE.md, "Growth").
#include <QRectF>
#include <QSizeF>

class QFont;
class QLabel;
class QString;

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
  // width / 320, the screen's own factor (unbounded, as FitScreen's).
  static double ratio();
  static double scaled(double designValue) { return designValue * ratio(); }

  // The growth of a part laid out `width` points wide in a window
  // `windowHeight` high: 1 up to 375 wide; above, width / 375 but no more
  // than windowHeight / 667; never below 1.
  static double growth(double width, double windowHeight);
  // The factor of a size the design gives in points, for a part laid out
  // `width` wide (a page or a row, from its own width, so that it follows a
  // resize) in the window as it is now: the growth.
  static double pointsFor(double width) { return growth(width, height()); }
  // The factor of a size the design scales with the width: width / 320 up to
  // 375 wide, above that the factor at 375 times the growth.
  static double scaledFor(double width);
  // The same for a growth already known (read on the main thread): a worker
  // reads nothing of the window.
  static double scaledFor(double width, double growth);
  // A frame's height for a text in `font`: at least the font's line, so that
  // no stroke of a character is cut off at its top or bottom.
  static int lineHeight(const QFont &font);
  static double atLeastLine(double height, const QFont &font);
  // A caption's frame: the designed one grown about its centre to a line of
  // `font` high and, given the words, to their width, so none is cut.
  static QRectF captionFrame(const QRectF &design, const QFont &font, const QString &words = QString());
  // The same for a label, in the font it shows and, with `fitWords`, for its
  // words. The label is polished first: until then, under a style sheet, its
  // font is not yet the one it will show.
  static QRectF captionFrame(const QRectF &design, QLabel *label, bool fitWords = true);

  // Tests and the desktop shell choose the simulated phone.
  static void setSize(const QSizeF &points);
  static void setWidth(double points);
  static void reset();

 private:
  Screen() = delete;
};

// The size a part was laid out or measured at: its width and the growth at
// that width. A part that lays out or measures once per size keeps the one it
// used and does it again when the size now differs: a window made taller or
// shorter alone changes the growth as a new width does.
struct LaidOutSize {
  double width = -1;
  double growth = 0;
  // The size now of a part laid out `width` wide.
  static LaidOutSize at(double width) { return {width, Screen::pointsFor(width)}; }
  bool operator==(const LaidOutSize &) const = default;
  // Takes the size now at `width`; true when it differs from the one before.
  bool update(double width) {
    const LaidOutSize now = at(width);
    if (now == *this) return false;
    *this = now;
    return true;
  }
};

}  // namespace ui
