#pragma once
// A check of what a member sees on a page at 320×480 and 690×950: on the page
// opened at each size, then on the page opened at 375×667 and resized to each
// and back.
#include <gtest/gtest.h>
#include <QSize>
#include <functional>
#include <string>
#include <vector>

namespace ateachsize {

inline std::string sizeName(QSize s) { return std::to_string(s.width()) + "x" + std::to_string(s.height()); }

// The check at each of `sizes`: on the page opened at each, then on the page
// opened at 375×667 and resized to each in turn and back. open() answers the
// page (null when it did not open); check(page, where) checks it; close()
// takes it away again.
template <typename Open, typename Check>
void openedAndResizedAt(const std::vector<QSize> &sizes, const std::function<void(QSize)> &resizeTo, const Open &open,
                        const std::function<void()> &close, const Check &check) {
  const QSize phone(375, 667);
  for (const QSize start : sizes) {
    resizeTo(start);
    if (auto *page = open()) check(page, "opened at " + sizeName(start));
    else ADD_FAILURE() << "did not open at " << sizeName(start);
    close();
  }
  resizeTo(phone);
  auto *page = open();
  if (!page) {
    ADD_FAILURE() << "did not open at " << sizeName(phone);
    close();
    return;
  }
  for (const QSize stop : sizes) {
    resizeTo(stop);
    check(page, "resized to " + sizeName(stop));
  }
  resizeTo(phone);
  check(page, "resized back to " + sizeName(phone));
  close();
}

// At 320×480 and 690×950.
template <typename Open, typename Check>
void openedAndResized(const std::function<void(QSize)> &resizeTo, const Open &open, const std::function<void()> &close,
                      const Check &check) {
  openedAndResizedAt({QSize(320, 480), QSize(690, 950)}, resizeTo, open, close, check);
}

}  // namespace ateachsize
