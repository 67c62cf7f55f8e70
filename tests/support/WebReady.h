#pragma once
// The web engine must be prepared before the application object exists;
// including this header does it during static initialisation.
//
// It also holds the waits of the web tests. Each is bounded and ends in a
// failure that says what it waited for: a page whose load never ends (the
// engine starved beside busy loops) fails its case long before the test
// program's time limit, and a case stops at its first such failure.
#include <gtest/gtest.h>

#include <QPointer>
#include <QString>
#include <memory>

#include "TestSupport.h"
#include "WebView.h"

inline const bool kWebReady = (ui::WebView::prepareEnvironment(), true);

namespace webready {

// Longest wait for one step of a page's load. The first load starts
// Chromium, a few seconds on two busy cores; a program's web cases stay well
// inside its time limit even when every one of them runs out.
constexpr int kLoadMs = 15000;

// Waits until the page's text holds `needle`, asking for it again while it
// does not. The text comes back asynchronously: the answer is kept by
// whoever is still there when it comes.
inline ::testing::AssertionResult pageTextHolds(ui::WebView *view, const QString &needle, int timeoutMs = kLoadMs,
                                                QString *text = nullptr) {
  struct Asked {
    bool pending = false;
    QString text;
  };
  auto asked = std::make_shared<Asked>();
  QPointer<ui::WebView> alive(view);
  const bool holds = TestSupport::waitUntil(
      [&] {
        if (!alive) return true;
        if (!asked->pending) {
          asked->pending = true;
          view->pageText([asked](const QString &t) {
            asked->text = t;
            asked->pending = false;
          });
        }
        return asked->text.contains(needle);
      },
      timeoutMs);
  if (!alive)
    return ::testing::AssertionFailure() << "the web view was deleted before its page held \"" << needle.toStdString()
                                         << "\"";
  if (text) *text = asked->text;
  if (holds) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the page did not hold \"" << needle.toStdString() << "\" within "
                                       << timeoutMs << " ms (" << (view->isLoading() ? "still loading" : "not loading")
                                       << ", asked for " << view->requestUrl().toString().toStdString()
                                       << "); its text: \"" << asked->text.left(200).toStdString() << "\"";
}

}  // namespace webready
