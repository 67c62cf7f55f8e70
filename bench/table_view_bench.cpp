// ui::TableView with 100,000 rows against 100 rows: opening the table and
// scrolling one screen must cost the same, and memory must not follow the
// row count. Peak resident memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QApplication>
#include <memory>

#include "BenchKit.h"
#include "TableView.h"

namespace {

constexpr int kWidth = 375;
constexpr int kHeight = 667;

class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  explicit Rows(int count, bool varying) : count_(count), varying_(varying) {}
  int numberOfRowsInSection(ui::TableView *, int) override { return count_; }
  void add() { ++count_; }
  ui::TableViewCell *cellForRowAtIndexPath(ui::TableView *table, const ui::IndexPath &p) override {
    ui::TableViewCell *cell = table->dequeueReusableCellWithIdentifier(QStringLiteral("Row"));
    if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::CellStyle::Subtitle, QStringLiteral("Row"));
    cell->textLabel()->setText(QStringLiteral("会员 %1").arg(p.row));
    cell->detailTextLabel()->setText(QStringLiteral("信用 %1").arg(p.row % 1000));
    return cell;
  }
  double heightForRowAtIndexPath(ui::TableView *, const ui::IndexPath &p) override {
    return varying_ ? 50.0 + (p.row % 3) * 10 : 60.0;
  }

 private:
  int count_;
  bool varying_;
};

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void BM_OpenTable(benchmark::State &state) {
  Rows rows(int(state.range(0)), state.range(1) != 0);
  QWidget window;
  window.resize(kWidth, kHeight);
  window.show();
  for (auto _ : state) {
    auto table = std::make_unique<ui::TableView>(ui::TableView::Style::Plain, &window);
    table->setGeometry(0, 0, kWidth, kHeight);
    table->setDataSource(&rows);
    table->setDelegate(&rows);
    table->show();
    table->reloadData();
    benchmark::DoNotOptimize(table->visibleCells().size());
    table.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  state.counters["peak_MB"] = peakMegabytes();
}

// A shown table of `rows`, filled once.
struct ShownTable {
  QWidget window;
  ui::TableView table{ui::TableView::Style::Plain, &window};
  explicit ShownTable(Rows &rows) {
    window.resize(kWidth, kHeight);
    window.show();
    table.setGeometry(0, 0, kWidth, kHeight);
    table.setDataSource(&rows);
    table.setDelegate(&rows);
    table.show();
    table.reloadData();
  }
};

void BM_ScrollOneScreen(benchmark::State &state) {
  Rows rows(int(state.range(0)), state.range(1) != 0);
  ShownTable shown(rows);
  ui::TableView &table = shown.table;
  // One screen down in finger-sized steps, wrapping at the end.
  benchScroll(state, &table, {.step = 40});
  state.counters["geometry_KB"] = table.geometry().geometryBytes() / 1024.0;
  state.counters["peak_MB"] = peakMegabytes();
}

// One row arriving at the end of a long table (a chat's new message): the
// cost must follow the rows changed, not the rows held.
void BM_InsertRow(benchmark::State &state) {
  Rows rows(int(state.range(0)), state.range(1) != 0);
  ShownTable shown(rows);
  ui::TableView &table = shown.table;
  for (auto _ : state) {
    const int row = rows.numberOfRowsInSection(&table, 0);
    rows.add();
    table.insertRowsAtIndexPaths({ui::IndexPath{0, row}});
  }
  state.counters["geometry_KB"] = table.geometry().geometryBytes() / 1024.0;
}

}  // namespace

BENCHMARK(BM_OpenTable)->Args({100, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertRow)->Args({100, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrollOneScreen)->Args({100, 0})->Args({100000, 0})->Args({100000, 1})->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
