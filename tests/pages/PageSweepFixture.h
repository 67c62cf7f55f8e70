#pragma once
// The signed-in app on the in-process stand-in, and a sweep that opens a page
// as the app opens it at 320×480, 375×667 and 690×950, then resizes the one
// opened at 375×667 to 320×480, to 690×950 and back, checking at each stop
// that the member reaches every control (tests/support/PageFit.h), that what
// was hidden at load stays hidden, that every row fits its list, and that
// back at 375×667 every part is as it was at load.
#include <QSize>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "ApiHttpClient.h"
#include "NavigationController.h"
#include "OperationQueue.h"
#include "PageFit.h"
#include "StatusHud.h"
#include "Screen.h"
#include "Screenshots.h"
#include "StandinAppFixture.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Window.h"

class PageSweepFixture : public StandinAppFixture {
 protected:
  static inline const QSize kPhone{375, 667};
  static inline const QSize kSmall{320, 480};
  static inline const QSize kLarge{690, 950};

  // Opens a page the way the app does and answers the page the member sees.
  using Open = std::function<ui::ViewController *()>;
  // Takes it away again (by default: back to the hub's first page).
  using Close = std::function<void(ui::ViewController *)>;

  void SetUp() override {
    StandinAppFixture::SetUp();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(standin->httpPort());
    HostConfig::setImageHost(base + QString::fromStdString(Standin::imagePrefix()));
    HostConfig::setDatingHost(base + QString::fromStdString(Standin::datingPrefix()));
    // The help page's host too: left at the build's address, its load fails
    // whenever nothing listens there, at a moment the sweep cannot foresee.
    HostConfig::setDownloadHost(base + QString::fromStdString(Standin::downloadPrefix()));
  }
  void TearDown() override {
    StandinAppFixture::TearDown();
    ui::Screen::reset();
  }

  // 张伟 signed in, the hub shown.
  void signIn() {
    saveLogin("100231", QStringLiteral("张伟"), "13800138001", "zhangwei123");
    launch();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
    ASSERT_EQ(failures, 0);
    settleRequests();
  }
  // Lets the page's requests come back and their answers land.
  void settleRequests() {
    TestSupport::waitUntil([] { return ApiHttpClient::sharedClient()->operationQueue()->operationCount() == 0; },
                           10000);
    // A page loading over the messaging link (a friend chooser's roster) shows
    // its busy sign until what it loads has landed.
    TestSupport::waitUntil([] { return !ui::StatusHud::isVisible(); }, 10000);
    TestSupport::waitUntil([] { return ApiHttpClient::sharedClient()->operationQueue()->operationCount() == 0; },
                           10000);
    for (int i = 0; i < 4; ++i) {
      clock->advance(0.5);
      settle();
    }
  }
  void resizeTo(QSize size) {
    delegate->window()->resize(size);
    settle();
  }
  ui::NavigationController *hubNav() { return delegate->find(); }
  ui::ViewController *hub() { return hubNav()->viewControllers().value(0); }
  // The page on top of the hub's stack after a push.
  ui::ViewController *pushedOnHub() {
    settle();
    return hubNav()->topViewController();
  }
  // A page presented over the hub, as the app presents its modal pages.
  ui::ViewController *presentedOnHub(ui::ViewController *page) {
    if (!page) return nullptr;
    hub()->presentViewController(page, false);
    settle();
    return hub()->presentedViewController();
  }
  void backToHub() {
    for (ui::ViewController *vc = hub(); vc && vc->presentedViewController();) {
      vc->dismissViewController(false);
      settle();
    }
    hubNav()->popToRootViewController(false);
    delegate->tabBarVC()->tapTab(AppDelegate::FindTab);
    settle();
  }

  static std::string sizeName(QSize s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString();
  }

  // The findings of one stop, each prefixed by where it was found.
  static void checkAt(ui::ViewController *page, const std::string &where, std::vector<std::string> &findings) {
    for (const std::string &f : {pagefit::controlsReachable(page), pagefit::rowsFit(page)})
      if (!f.empty()) findings.push_back(where + ": " + f);
  }
  void keepShot(const std::string &name, QSize size) {
    Screenshots::keep(delegate->window()->grab().toImage(),
                      QStringLiteral("sweep-%1-%2x%3.png")
                          .arg(QString::fromStdString(name))
                          .arg(size.width())
                          .arg(size.height()));
  }

  // The whole sweep of one page: what is wrong with it, empty when nothing.
  std::vector<std::string> sweepFindings(const std::string &name, const Open &open, const Close &close = {}) {
    std::vector<std::string> findings;
    const Close shut = close ? close : Close([this](ui::ViewController *) { backToHub(); });
    for (const QSize start : {kSmall, kLarge, kPhone}) {
      resizeTo(start);
      QPointer<ui::ViewController> page = open();
      if (!page) {
        findings.push_back("did not open at " + sizeName(start));
        return findings;
      }
      settleRequests();
      if (!page) {
        findings.push_back("closed by itself at " + sizeName(start));
        return findings;
      }
      keepShot(name, start);
      checkAt(page, "opened at " + sizeName(start), findings);
      if (start == kPhone) {
        const pagefit::Hidden hidden = pagefit::hiddenParts(page);
        const pagefit::Layout atLoad = pagefit::layoutOf(page);
        for (const QSize stop : {kSmall, kLarge, kPhone}) {
          resizeTo(stop);
          if (!page) {
            findings.push_back("closed by a resize to " + sizeName(stop));
            return findings;
          }
          const std::string where = "resized from " + sizeName(kPhone) + " to " + sizeName(stop);
          checkAt(page, where, findings);
          if (std::string f = pagefit::stillHidden(hidden); !f.empty()) findings.push_back(where + ": " + f);
        }
        keepShot(name + "-round-trip", kPhone);
        if (std::string f = pagefit::sameLayout(atLoad, pagefit::layoutOf(page)); !f.empty())
          findings.push_back("back at " + sizeName(kPhone) + " after the round trip: " + f);
      }
      shut(page);
      settle();
    }
    return findings;
  }
  // Sweeps the page and reports each finding as a failure.
  void sweep(const std::string &name, const Open &open, const Close &close = {}) {
    for (const std::string &f : sweepFindings(name, open, close)) ADD_FAILURE() << name << ", " << f;
  }
};
