// The declaration board.
// Claims: a board of 2,000 declarations, each row measured for its height
// (its text laid out in the row font), opens within 100 ms of being handed
// its list, scrolls a screen inside one 16.7 ms frame because only the rows
// on screen exist as cells, and the process stays small (peak memory).
// The 100-row board runs beside it to show the cost per row.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QVariantList>
#include <cstdio>
#include <cstring>
#include <memory>

#include "BenchKit.h"
#include "LeaveMessageTable.h"
#include "Screen.h"

namespace {

QVariantList penPalBenchBoard(int n) {
  static const QString texts[] = {
      QStringLiteral("喜欢手写信的感觉。"),
      QStringLiteral("平时喜欢摄影和徒步，周末常去郊外走走。想找一位能慢慢写信的朋友，聊聊读过的书和走过的路。"),
      QString(300, QChar(0x4FE1))};
  QVariantList list;
  list.reserve(n);
  for (int i = 0; i < n; ++i)
    list << QVariantMap{{"CRUID", QString::number(200000 + i)}, {"Name", QStringLiteral("笔友%1").arg(i)},
                        {"Title", QStringLiteral("以笔会友")},  {"DatingDeclaration", texts[i % 3]},
                        {"LastAddress", QStringLiteral("四川省成都市")}, {"_CreateTime", "2025-12-14 08:00"},
                        {"WriteNumber", i},                     {"writeLetter", i % 7}};
  return list;
}

std::unique_ptr<LeaveMessageTable> penPalBenchTable() {
  ui::Screen::setSize(QSizeF(375, 667));
  auto table = std::make_unique<LeaveMessageTable>(QRect(0, 0, 375, 667 - 108), ui::TableView::Style::Plain);
  table->show();
  QApplication::processEvents();
  return table;
}

void BM_PenPalBoardOpen(benchmark::State &state) {
  const QVariantList board = penPalBenchBoard(int(state.range(0)));
  std::unique_ptr<LeaveMessageTable> table = penPalBenchTable();
  for (auto _ : state) {
    table->setDataSources(board);
    table->viewport()->repaint();
    benchmark::DoNotOptimize(table->indexPathsForVisibleRows().size());
    state.PauseTiming();
    table->setDataSources({});
    state.ResumeTiming();
  }
  state.counters["rows"] = double(board.size());
  state.counters["peak_MB"] = benchPeakMegabytes();
}
BENCHMARK(BM_PenPalBoardOpen)
    ->Arg(benchSize(100, 10))
    ->Arg(benchSize(2000, 20))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(10));

void BM_PenPalBoardScrollOneScreen(benchmark::State &state) {
  std::unique_ptr<LeaveMessageTable> table = penPalBenchTable();
  table->setDataSources(penPalBenchBoard(int(state.range(0))));
  benchScroll(state, table.get(), {.frame = benchPaint(table.get())});
  state.counters["peak_MB"] = benchPeakMegabytes();
}
BENCHMARK(BM_PenPalBoardScrollOneScreen)
    ->Arg(benchSize(100, 10))
    ->Arg(benchSize(2000, 20))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(200));

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv); }
