// Text size of list rows: Util::sizeWithString over 10,000 rows of mixed
// Chinese and Latin text, as a list computes its row heights.
#include "BenchKit.h"
#include "Util.h"

#include <QApplication>
#include <QFont>
#include <benchmark/benchmark.h>

namespace {

// Row i joins i % 7 + 1 neighbouring pieces, starting at piece i % 6 and wrapping round the list.
// Row 8 is thus pieces 2 and 3. Lengths repeat every 7 rows and starts every 6, so the 10,000 rows
// hold 42 different texts.
QStringList rows(int n) {
  const QStringList pieces = {QString::fromUtf8("今天在信用圈认识了一位做外贸的朋友"), "credit 100",
                              QString::fromUtf8("，合作愉快！"), QString::fromUtf8("求购钢材五十吨，价格面议。"),
                              "http://example.test/a?b=c", QString::fromUtf8("张三")};
  QStringList out;
  out.reserve(n);
  for (int i = 0; i < n; ++i) {
    QString text;
    for (int j = 0; j <= i % 7; ++j) text += pieces.at((i + j) % pieces.size());
    out.append(text);
  }
  return out;
}

void BM_TextSize10000Rows(benchmark::State &state) {
  QFont font("WenQuanYi Micro Hei");
  font.setPixelSize(15);
  // Built before the timed loop, so joining the strings is not measured.
  const QStringList texts = rows(10000);
  for (auto _ : state) {
    double total = 0;
    for (const QString &t : texts) total += Util::sizeWithString(t, QSizeF(300, 10000), font).height();
    benchmark::DoNotOptimize(total);
  }
  // Counts each text as one item, which makes the report show rows per second.
  state.SetItemsProcessed(state.iterations() * texts.size());
}
BENCHMARK(BM_TextSize10000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv); }
