// Chat time texts for a list of 10,000 rows (today, yesterday and older
// messages), as the conversation list shows them.
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QLocale>
#include <QTimeZone>
#include <memory>
#include <vector>
#include "BenchKit.h"
#include "Clock.h"
#include "NSDateCategory.h"

namespace {

constexpr int kRows = 10000;

std::vector<qint64> rowStamps(double nowSeconds) {
  std::vector<qint64> stamps;
  stamps.reserve(kRows);
  // One message every 7 minutes going back about 48 days.
  for (int i = 0; i < kRows; ++i) stamps.push_back(static_cast<qint64>((nowSeconds - i * 419.0) * 1000.0));
  return stamps;
}

void BM_FormattedTimeRows(benchmark::State &state, QLocale locale) {
  QLocale::setDefault(locale);
  auto clock = std::make_shared<VirtualClock>(1433919600.0, QTimeZone("Asia/Shanghai"));
  Clock::install(clock);
  const auto stamps = rowStamps(clock->now());
  for (auto _ : state) {
    for (qint64 ms : stamps) benchmark::DoNotOptimize(NSDateCategory::formattedTimeFromTimeInterval(ms));
  }
  state.counters["rows/s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
  Clock::install(nullptr);
}

// The app's own clock: the system's time zone, as a running app reads it.
void BM_FormattedTimeRowsSystemZone(benchmark::State &state) {
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
  Clock::install(nullptr);
  const auto stamps = rowStamps(Clock::instance().now());
  for (auto _ : state) {
    for (qint64 ms : stamps) benchmark::DoNotOptimize(NSDateCategory::formattedTimeFromTimeInterval(ms));
  }
  state.counters["rows/s"] = benchmark::Counter(double(kRows) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_FormattedTimeRowsSystemZone)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormattedTimeRows, zh_CN_24h, QLocale(QLocale::Chinese, QLocale::China))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FormattedTimeRows, zh_TW_12h,
                  QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan))
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false}); }
