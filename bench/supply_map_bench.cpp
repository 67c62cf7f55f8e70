// The supply home's map. Claims: a map reply of 2,000 posts goes through the
// reply path with its pins and marker views rebuilt in under 100 ms (and
// costs about 20 times 100 posts, not 400: the markers are laid out once a
// reply); with those pins on the map a pan or zoom frame (layout and paint)
// takes under 16 ms. Peak resident memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTemporaryDir>

#include "BenchKit.h"
#include "AlertView.h"
#include "GeoLocator.h"
#include "GeoMapView.h"
#include "HostConfig.h"
#include "JsonText.h"
#include "LocationManager.h"
#include "LoginManager.h"
#include "MapMarkerView.h"
#include "MapPointMarker.h"
#include "Preferences.h"
#include "Screen.h"
#include "SessionStore.h"
#include "StatusHud.h"
#include "SupplysAndDemandsViewController.h"
#include "Window.h"

namespace {

constexpr double kMapBenchLat = 39.9087, kMapBenchLng = 116.3975;

// n posts scattered over about 10 km round the member, as a map reply.
QVariant mapReplyOf(int n) {
  QJsonArray data;
  for (int i = 0; i < n; ++i) {
    const double dx = ((i * 7919) % 1000) / 1000.0 - 0.5, dy = ((i * 104729) % 1000) / 1000.0 - 0.5;
    data.append(QJsonObject{{"ID", i},
                            {"CRUID", QString::number(100231 + i % 50)},
                            {"yl3", "李娜"},
                            {"Title", QStringLiteral("供应明前龙井茶叶礼盒 %1").arg(i)},
                            {"Content", QStringLiteral("明前龙井，产地直供，诚信经营，欢迎联系洽谈合作。")},
                            {"yl1", i % 2 ? 1 : 2},
                            {"yl2", "13912345672"},
                            {"keyword", i % 3 ? QStringLiteral("茶叶,礼盒") : QStringLiteral("进口车厘子")},
                            {"lat", kMapBenchLat + dy * 0.09},
                            {"lng", kMapBenchLng + dx * 0.12},
                            {"HeadImg", QJsonValue::Null},
                            {"Img", "uploads/0123456789abcdef0123456789abcdef.jpg#640#480,"}});
  }
  return JsonText::parseText(QJsonDocument(QJsonObject{{"Result", 1}, {"Data", data}, {"Tag", 14000}})
                                 .toJson(QJsonDocument::Compact));
}

double peakMegabytesOfMap() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// The home in map mode on a shown phone-sized window, after its first fix.
struct MapBenchHome {
  MapBenchHome() {
    window.resize(int(ui::Screen::width()), int(ui::Screen::height()));
    home = new SupplysAndDemandsViewController;
    window.setRootViewController(home);
    window.show();
    home->loadViewIfNeeded();
    home->viewWillAppear(false);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ui::StatusHud::hideStatus();
    map = home->mapView();
  }
  ui::Window window;
  SupplysAndDemandsViewController *home = nullptr;
  GeoMapView *map = nullptr;
};

void BM_MapReplyRebuildsPins(benchmark::State &state) {
  MapBenchHome b;
  const QVariant reply = mapReplyOf(int(state.range(0)));
  for (auto _ : state) {
    b.home->handleSupplyOrDemandReply(reply, false);
    benchmark::DoNotOptimize(b.map->markers().size());
  }
  state.counters["pins"] = double(b.map->markers().size());
  state.counters["peak_MB"] = peakMegabytesOfMap();
}

void BM_PanFrame(benchmark::State &state) {
  MapBenchHome b;
  b.home->handleSupplyOrDemandReply(mapReplyOf(int(state.range(0))), false);
  b.map->repaint();
  const QPointF start(b.map->width() / 2.0, b.map->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, start, b.map->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(b.map, &press);
  int step = 0;
  for (auto _ : state) {
    // Back and forth by 12 points a frame, as a finger drags.
    const double dx = 12.0 * ((step++ % 20) < 10 ? (step % 10) : 10 - (step % 10));
    const QPointF at = start + QPointF(dx, dx / 2);
    QMouseEvent move(QEvent::MouseMove, at, b.map->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b.map, &move);
    b.map->repaint();
  }
  state.counters["pins"] = double(b.map->markers().size());
  int inSight = 0;
  for (const auto &m : b.map->markers()) inSight += b.map->viewForMarker(m.get())->isVisible();
  state.counters["in_sight"] = inSight;
}

// The layout half of a pan frame alone.
void BM_PanLayoutOnly(benchmark::State &state) {
  MapBenchHome b;
  b.home->handleSupplyOrDemandReply(mapReplyOf(int(state.range(0))), false);
  int step = 0;
  for (auto _ : state) {
    b.map->centerOn({kMapBenchLat + (step++ % 10) * 1e-4, kMapBenchLng});
  }
}

void BM_ZoomFrame(benchmark::State &state) {
  MapBenchHome b;
  b.home->handleSupplyOrDemandReply(mapReplyOf(int(state.range(0))), false);
  b.map->repaint();
  int step = 0;
  for (auto _ : state) {
    b.map->setZoom(12.75 + (step++ % 2) * 1.25);
    b.map->repaint();
  }
}

}  // namespace

BENCHMARK(BM_MapReplyRebuildsPins)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrame)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanLayoutOnly)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomFrame)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
  return benchMain(argc, argv, BenchStart{.dataFolder = true, .ready = [] {
    // Nothing answers here: the fix's request fails at once and changes nothing.
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:9/"));
    HostConfig::setImageHost(QStringLiteral("http://127.0.0.1:9/img/"));
    SessionStore::setUserInfoRecord({{"cruID", "100231"}});
    LoginManager::sharedManager()->setIsOver(true);
    LocationManager::simulateDevice(true, LocationManager::AuthorizationStatus::AuthorizedWhenInUse);
    GeoLocator::simulatePosition({kMapBenchLat, kMapBenchLng});
  }});
}
