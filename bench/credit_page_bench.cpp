// The own credit page (个人 → 信用): from the tap on its row to the first
// paint of the page, which shows with its loading sign whatever its web
// content takes. Goal: under 100 ms. The first tap of a run loads the web
// engine ("first_ms"); the later ones are reported as min / median / max.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>
#include <vector>

#include "BenchKit.h"
#include "HostConfig.h"
#include "ImSeedSession.h"
#include "LoginManager.h"
#include "MyInformationViewController.h"
#include "MyVelquorViewController.h"
#include "NavigationController.h"
#include "Preferences.h"
#include "Standin.h"
#include "StatusHud.h"
#include "TabBarController.h"
#include "Window.h"

namespace {

// Notes the first paint of the credit page's view after a tap.
class CreditPagePaintWatch : public QObject {
 public:
  ui::NavigationController *nav = nullptr;
  bool painted = false;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (painted || event->type() != QEvent::Paint || !nav) return false;
    auto *page = qobject_cast<MyVelquorViewController *>(nav->topViewController());
    if (page && page->isViewLoaded() && watched == page->view()) painted = true;
    return false;
  }
};

struct CreditPageWorld {
  QTemporaryDir dir;
  std::unique_ptr<Standin> host;
  std::unique_ptr<ui::Window> window;
  ui::NavigationController *meNav = nullptr;
  MyInformationViewController *me = nullptr;

  CreditPageWorld() {
    Preferences::setDataDirectory(dir.filePath("prefs"));
    host = std::make_unique<Standin>(dir.filePath("standin"));
    host->start();
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(host->httpPort()));
    Preferences::standard().setString(QStringLiteral("token"), imseed::apiToken(host->httpPort(), imseed::kZhang));
    Preferences::standard().setObject(QStringLiteral("userInfo"),
                                      QVariantMap{{"cruID", "100231"}, {"CUID", "C100231"}, {"SUID", "520231"}});
    LoginManager::sharedManager()->setIsOver(true);
    window = std::make_unique<ui::Window>();
    window->resize(375, 667);
    auto *tabs = new ui::TabBarController;
    me = new MyInformationViewController;
    meNav = new ui::NavigationController(me);
    tabs->setViewControllers({new ui::ViewController, meNav});
    tabs->setSelectedIndex(1);
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    benchAwait([&] { return !me->detailMutArr().isEmpty(); }, 10000, "the member's own page");
  }
  static std::unique_ptr<CreditPageWorld> &slot() {
    static std::unique_ptr<CreditPageWorld> world;
    return world;
  }
};

double creditPageMedian(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void BM_CreditPageTapToFirstPaint(benchmark::State &state) {
  auto &slot = CreditPageWorld::slot();
  if (!slot) slot = std::make_unique<CreditPageWorld>();
  CreditPageWorld &world = *slot;
  CreditPagePaintWatch watch;
  watch.nav = world.meNav;
  qApp->installEventFilter(&watch);
  std::vector<double> times, pushed;
  for (auto _ : state) {
    watch.painted = false;
    QElapsedTimer t;
    t.start();
    world.me->didSelectRowAtIndexPath(world.me->personalTable(), {1, 5});
    double pushedMs = -1;
    const bool painted = benchSpin([&] {
      if (pushedMs < 0 && qobject_cast<MyVelquorViewController *>(world.meNav->topViewController()))
        pushedMs = double(t.nsecsElapsed()) / 1e6;
      return watch.painted;
    }, 30000);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (!painted) {
      state.SkipWithError("the credit page never painted");
      break;
    }
    pushed.push_back(pushedMs);
    state.SetIterationTime(ms / 1000.0);
    times.push_back(ms);
    // Untimed: the page loads, then goes, as the member's back tap takes it.
    benchAwait([] { return !ui::StatusHud::isVisible(); }, 30000, "the credit page loaded");
    world.meNav->popToRootViewController(false);
    benchSettle(200);
  }
  qApp->removeEventFilter(&watch);
  if (times.empty()) return;
  state.counters["first_ms"] = times.front();
  // The part before the page exists: the credit check the row sends first.
  state.counters["first_check_ms"] = pushed.front();
  state.counters["median_check_ms"] = creditPageMedian(pushed);
  const std::vector<double> later(times.begin() + (times.size() > 1 ? 1 : 0), times.end());
  state.counters["min_ms"] = *std::min_element(later.begin(), later.end());
  state.counters["median_ms"] = creditPageMedian(later);
  state.counters["max_ms"] = *std::max_element(later.begin(), later.end());
}

}  // namespace

BENCHMARK(BM_CreditPageTapToFirstPaint)->Iterations(benchIterations(9))->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return benchMain(argc, argv, {}, [] { CreditPageWorld::slot().reset(); });
}
