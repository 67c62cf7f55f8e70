#pragma once
// What a page's parts should measure, written from the design rule and not
// from the app's code: at the phone sizes (up to 375 points wide) a size in
// points stays, a size scaled with the width is width / 320; above 375 both
// grow by min(width / 375, window height / 667), never below 1.
#include <algorithm>

namespace expectedgrowth {

inline double points(double width, double windowHeight) {
  if (width <= 375) return 1.0;
  return std::max(1.0, std::min(width / 375, windowHeight / 667));
}

inline double scaled(double width, double windowHeight) {
  return std::min(width, 375.0) / 320 * points(width, windowHeight);
}

}  // namespace expectedgrowth
