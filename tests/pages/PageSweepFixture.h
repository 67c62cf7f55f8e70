#pragma once
// The signed-in app on the in-process stand-in, and a sweep that opens a page
// as the app opens it at 320×480, 375×667, 690×700, 690×950 and in wide,
// short windows (1200×600, 1200×900), then resizes the one opened at 375×667
// to 320×480, to 690×950, to 1200×900 and 1280×720 and back, and each one
// opened 690 or 1200 wide to the other height and back (the height alone
// changes the growth there), checking at each stop that the page shows
// something, that the member reaches every control (tests/support/PageFit.h),
// that no eliding label ends in "…" words its frame holds, that what was
// hidden at load stays hidden, that every row fits its list, that wherever it
// was opened too it lays out as the page opened at that size
// (tests/support/OpenedOrResized.h), that back at 375×667 every part is as it
// was at load, and that no opening is made under an alert the one before
// left. A page counts as loaded once all it asked for has landed
// (tests/support/Landed.h). The program runs once in Qt's default font and
// once in the app's own (TEST_PAGES_FONT=app, see CMakeLists.txt): what fits
// in one may not fit in the other.
#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QFontInfo>
#include <QCryptographicHash>
#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QTest>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AccountRoutes.h"
#include "AppFont.h"
#include "AlertView.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImHub.h"
#include "Landed.h"
#include "NavigationController.h"
#include "OpenedOrResized.h"
#include "PageFit.h"
#include "Preferences.h"
#include "Screen.h"
#include "Screenshots.h"
#include "StandinAppFixture.h"
#include "TabBarController.h"
#include "TestSupport.h"
#include "Window.h"

// What a sweep expects its page to show at every stop. By default
// something besides its bars.
struct SweepExpect {
  // What the page shows: "" when it does.
  using Shows = std::function<std::string(ui::ViewController *)>;
  // Nothing besides its bars: a shell page, or a list the stand-in's member
  // has nothing in, which the page leaves out while it is empty.
  bool barsOnly = false;
  // What else it shows.
  Shows shows = {};
};

class PageSweepFixture : public StandinAppFixture {
 protected:
  static inline const QSize kPhone{375, 667};
  static inline const QSize kSmall{320, 480};
  static inline const QSize kLarge{690, 950};
  // Wider than tall: a page grows no further than the window's height allows.
  static inline const QSize kWide{1200, 900};
  static inline const QSize kWideShort{1280, 720};
  // The same widths in shorter windows: the growth is the height's there
  // (1200×600: 1; 690×700: 1.05, against 1.35 and 1.42 at 900 and 950 high).
  static inline const QSize kLargeShort{690, 700};
  static inline const QSize kWideShorter{1200, 600};

  // Opens a page the way the app does and answers the page the member sees.
  using Open = std::function<ui::ViewController *()>;
  // Takes it away again (by default: back to the hub's first page).
  using Close = std::function<void(ui::ViewController *)>;
  using Expect = SweepExpect;

  // The application's font before this test, restored after it.
  const QFont fontBefore_ = QApplication::font();

  void SetUp() override {
    StandinAppFixture::SetUp();
    if (qgetenv("TEST_PAGES_FONT") == "app") {
      AppFont::apply();
      ASSERT_EQ(QFontInfo(QApplication::font()).family().toStdString(), "WenQuanYi Micro Hei")
          << "the app's font is not installed (scripts/setup)";
    }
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
    QApplication::setFont(fontBefore_);
  }

  // 张伟 signed in, the hub shown, his messaging link on the session the
  // launch's API sign-in brought.
  void signIn() {
    const QString member = QStringLiteral("100231");
    saveLogin(member, QStringLiteral("张伟"), "13800138001", "zhangwei123");
    const QString held = Preferences::standard().stringForKey(QStringLiteral("token"));
    launch();
    ASSERT_TRUE(TestSupport::waitUntil([&] { return logins > 0 || failures > 0; }, 10000));
    ASSERT_EQ(failures, 0);
    ASSERT_EQ(settleRequests(), "") << "after signing in";
    // The API sign-in replaced the session the copy held, and a messaging
    // link may have signed in with that one before: it is cut at the new
    // session's first use, which else is a page's first request, and the
    // page's messaging requests under way fail. That use is made here; the
    // host closes the links of the replaced session at its next turn.
    const QString current = Preferences::standard().stringForKey(QStringLiteral("token"));
    ASSERT_NE(current, held) << "the launch's API sign-in brought no session";
    ASSERT_EQ(AccountRoutes::memberForToken(standin->store(), current), member);
    QCoreApplication::sendPostedEvents(&standin->hub(), QEvent::MetaCall);
    const QString heldKey =
        QString::fromLatin1(QCryptographicHash::hash(held.toUtf8(), QCryptographicHash::Sha256).toHex());
    ASSERT_EQ(AccountRoutes::sessionEndsBy(std::as_const(standin->store()), heldKey), 0)
        << "the session the copy held outlived the new one's first use";
    ImChatService &chat = ImClient::shared().chatService();
    ASSERT_TRUE(TestSupport::waitUntil(
        [&] { return standin->hub().isOnline(member) && chat.state() == ImChatService::State::LoggedIn; }, 10000))
        << "the messaging link signed in again on the new session";
    ASSERT_EQ(settleRequests(), "") << "after the messaging link's sign-in on the new session";
  }
  // Lets what the page asked for land, then the clock run past what the
  // answers set going (a hint fading, a short delay) and that land too.
  // "" when it did; else what was still under way.
  [[nodiscard]] std::string settleRequests() {
    std::string late = landed::waitUntilLanded();
    for (int i = 0; i < 4; ++i) {
      clock->advance(0.5);
      settle();
    }
    if (late.empty()) late = landed::waitUntilLanded();
    return late;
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

  // The alerts on the window: an opening is measured, and its shot taken,
  // under none that an earlier opening left (its close takes them away, as
  // the member would).
  using AlertsShown = QList<QPointer<ui::AlertView>>;
  static AlertsShown alertsShown() {
    AlertsShown shown;
    for (ui::AlertView *a : ui::AlertView::visibleAlerts()) shown << a;
    return shown;
  }
  static std::string stillShown(const AlertsShown &before) {
    QStringList left;
    for (const QPointer<ui::AlertView> &a : before)
      if (a && a->isVisible()) left << QStringLiteral("«%1 / %2»").arg(a->title(), a->message());
    return left.isEmpty() ? std::string()
                          : "under alerts an earlier opening left: " + left.join(QStringLiteral(", ")).toStdString();
  }

  static std::string sizeName(QSize s) {
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString();
  }

  // The findings of one stop, each prefixed by where it was found.
  static void checkAt(ui::ViewController *page, const std::string &where, std::vector<std::string> &findings,
                      const Expect &expect) {
    for (const std::string &f : {expect.barsOnly ? std::string() : pagefit::showsSomething(page),
                                 pagefit::controlsReachable(page), pagefit::rowsFit(page),
                                 pagefit::elidedThoughItFits(page), expect.shows ? expect.shows(page) : std::string()})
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
  std::vector<std::string> sweepFindings(const std::string &name, const Open &open, const Close &close = {},
                                         const Expect &expect = {}) {
    std::vector<std::string> findings;
    const Close shut = close ? close : Close([this](ui::ViewController *) { backToHub(); });
    std::map<std::string, pagefit::Copy> opened;  // by size, as opened at that size
    // The page as resized to a size, compared once every opening is made.
    struct Resized {
      std::string where, size;
      pagefit::Copy copy;
    };
    std::vector<Resized> resized;
    // Resized to `stop`, the page is checked there; false when the resize closed it.
    const auto resizedTo = [&](const QPointer<ui::ViewController> &page, QSize from, QSize stop) {
      resizeTo(stop);
      if (!page) {
        findings.push_back("closed by a resize to " + sizeName(stop));
        return false;
      }
      const std::string where = "resized from " + sizeName(from) + " to " + sizeName(stop);
      checkAt(page, where, findings, expect);
      if (stop != kPhone && stop != kWideShort) resized.push_back({where, sizeName(stop), pagefit::copyOf(page)});
      return true;
    };
    // The same width in a shorter or a taller window: the growth follows the
    // height there, and a page must follow it as it follows a new width.
    const auto otherHeight = [](QSize s) -> std::optional<QSize> {
      if (s == kLarge) return kLargeShort;
      if (s == kLargeShort) return kLarge;
      if (s == kWide) return kWideShorter;
      if (s == kWideShorter) return kWide;
      return std::nullopt;
    };
    for (const QSize start : {kSmall, kLargeShort, kLarge, kWideShorter, kWide, kPhone}) {
      resizeTo(start);
      const AlertsShown before = alertsShown();
      QPointer<ui::ViewController> page = open();
      if (!page) {
        findings.push_back("did not open at " + sizeName(start));
        return findings;
      }
      if (std::string late = settleRequests(); !late.empty())
        findings.push_back("opened at " + sizeName(start) + ": " + late);
      if (!page) {
        findings.push_back("closed by itself at " + sizeName(start));
        return findings;
      }
      if (std::string f = stillShown(before); !f.empty())
        findings.push_back("opened at " + sizeName(start) + " " + f);
      keepShot(name, start);
      checkAt(page, "opened at " + sizeName(start), findings, expect);
      if (start != kPhone) opened[sizeName(start)] = pagefit::copyOf(page);
      if (const std::optional<QSize> other = otherHeight(start))
        if (!resizedTo(page, start, *other) || !resizedTo(page, *other, start)) return findings;
      if (start == kPhone) {
        const pagefit::Hidden hidden = pagefit::hiddenParts(page);
        const pagefit::Layout atLoad = pagefit::layoutOf(page);
        for (const QSize stop : {kSmall, kLarge, kWide, kWideShort, kPhone}) {
          if (!resizedTo(page, kPhone, stop)) return findings;
          if (std::string f = pagefit::stillHidden(hidden); !f.empty())
            findings.push_back("resized from " + sizeName(kPhone) + " to " + sizeName(stop) + ": " + f);
        }
        keepShot(name + "-round-trip", kPhone);
        if (std::string f = pagefit::sameLayout(atLoad, pagefit::layoutOf(page)); !f.empty())
          findings.push_back("back at " + sizeName(kPhone) + " after the round trip: " + f);
      }
      shut(page);
      settle();
    }
    for (const Resized &r : resized)
      if (std::string f = pagefit::sameAsOpened(opened.at(r.size), r.copy); !f.empty())
        findings.push_back(r.where + ", unlike the page opened at " + r.size + ": " + f);
    return findings;
  }
  // Sweeps the page and reports each finding as a failure.
  void sweep(const std::string &name, const Open &open, const Close &close = {}, const Expect &expect = {}) {
    for (const std::string &f : sweepFindings(name, open, close, expect)) ADD_FAILURE() << name << ", " << f;
  }
};
