// The supply map's pins and the post page's comment rows: making the pin
// views of 2,000 posts must stay near 100 posts' cost per pin (each well under
// 100 ms in all), opening one callout costs one callout whatever the map
// holds, and measuring 2,000 comment rows stays far below a 50 ms first
// screen. Peak resident memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <memory>
#include <vector>

#include "BenchKit.h"
#include "LoginManager.h"
#include "MYPointAnnotation.h"
#include "MapCalloutView.h"
#include "SupplyCommentCell.h"
#include "SupplyPinView.h"

namespace {

// The map and the comment list as wide as the phone screen.
constexpr double kMapWidth = 375;

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

std::vector<std::unique_ptr<MYPointAnnotation>> benchPosts(int n) {
  std::vector<std::unique_ptr<MYPointAnnotation>> out;
  for (int i = 0; i < n; ++i) {
    auto m = std::make_unique<MYPointAnnotation>(GeoCoordinate{39.9 + i * 1e-4, 116.4});
    m->setInfo({{QStringLiteral("ID"), i},
                {QStringLiteral("CRUID"), 1000000 + i},
                {QStringLiteral("yl1"), i % 2 + 1},
                {QStringLiteral("yl2"), QStringLiteral("13800138000")},
                {QStringLiteral("yl3"), QStringLiteral("会员%1").arg(i)},
                {QStringLiteral("keyword"), QStringLiteral("关键字%1,其他").arg(i)},
                {QStringLiteral("Content"), QStringLiteral("供应新鲜水果，产地直供，量大从优。第%1条").arg(i)},
                {QStringLiteral("Img"), QStringLiteral("sd/a.jpg#640#480,sd/b.jpg#640#480")}});
    out.push_back(std::move(m));
  }
  return out;
}

void BM_MakePins(benchmark::State &state) {
  LoginManager::sharedManager()->setIsOver(true);
  const auto posts = benchPosts(int(state.range(0)));
  for (auto _ : state) {
    std::vector<std::unique_ptr<MapMarkerView>> views;
    views.reserve(posts.size());
    for (const auto &m : posts) views.emplace_back(SupplyPinView::viewForMarker(m.get(), nullptr, kMapWidth));
    benchmark::DoNotOptimize(views.back()->width());
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_OpenOneCallout(benchmark::State &state) {
  LoginManager::sharedManager()->setIsOver(true);
  const auto posts = benchPosts(int(state.range(0)));
  std::vector<std::unique_ptr<MapMarkerView>> views;
  for (const auto &m : posts) views.emplace_back(SupplyPinView::viewForMarker(m.get(), nullptr, kMapWidth));
  size_t i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh pin each round, so each round builds its callout.
    auto &slot = views[i++ % views.size()];
    slot.reset(SupplyPinView::viewForMarker(posts[i % posts.size()].get(), nullptr, kMapWidth));
    state.ResumeTiming();
    benchmark::DoNotOptimize(slot->calloutView()->height());
    state.PauseTiming();
    slot.reset(SupplyPinView::viewForMarker(posts[i % posts.size()].get(), nullptr, kMapWidth));
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_CommentHeights(benchmark::State &state) {
  QList<QVariantMap> comments;
  for (int i = 0; i < state.range(0); ++i)
    comments << QVariantMap{
        {QStringLiteral("DiscussCRUName"), QStringLiteral("会员%1").arg(i)},
        {QStringLiteral("byDiscussCRUName"), i % 3 ? QString() : QStringLiteral("张伟")},
        {QStringLiteral("discussContent"), QStringLiteral("价格还能再优惠一些吗？我们要的量比较大。%1").arg(i)}};
  for (auto _ : state) {
    double total = 0;
    for (const QVariantMap &c : comments) total += SupplyCommentCell::cellHeightWithDic(c, kMapWidth);
    benchmark::DoNotOptimize(total);
  }
  state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

BENCHMARK(BM_MakePins)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOneCallout)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommentHeights)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
