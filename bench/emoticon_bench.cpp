// Emoticon codes to emoji: the conversation list's digests (10,000 of 30
// characters) and one long chat text of 1,500 characters.
#include "BenchKit.h"
#include "ConvertToCommonEmoticonsHelper.h"

#include <QCoreApplication>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// Walks the pieces in a ring from index `seed`, which must not be negative, then cuts to exactly
// `length` UTF-16 units. The cut can split a code: length 30 from seed 0 gathers all ten pieces,
// 32 units, and ends in an unclosed "[(H".
QString emoticonBenchText(int length, int seed) {
  const QStringList pieces = {QString::fromUtf8("今天"), "[):]", QString::fromUtf8("一起吃饭"), "[(F)]", "ok",
                              QString::fromUtf8("，"), "[:D]", "[x]", QString::fromUtf8("好的"), "[(H)]"};
  QString text;
  for (int i = seed; text.size() < length; ++i) text += pieces.at(i % pieces.size());
  return text.left(length);
}

void BM_DigestsToEmoji(benchmark::State &state) {
  QStringList digests;
  // The start index wraps at ten pieces, so the 10,000 digests hold ten distinct texts, repeated
  // in turn.
  for (int i = 0; i < 10000; ++i) digests << emoticonBenchText(30, i);
  for (auto _ : state) {
    qsizetype total = 0;
    for (const QString &d : digests) total += ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(d).size();
    // Using the summed sizes keeps the conversions from being optimized away.
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * digests.size());
}
BENCHMARK(BM_DigestsToEmoji)->Unit(benchmark::kMillisecond);

void BM_LongTextToEmoji(benchmark::State &state) {
  // From seed 3, 46 full rounds and nine more pieces make exactly 1,500 units, so no code is cut.
  const QString text = emoticonBenchText(1500, 3);
  for (auto _ : state) benchmark::DoNotOptimize(ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(text));
}
BENCHMARK(BM_LongTextToEmoji)->Unit(benchmark::kMicrosecond);

void BM_LongTextToCodes(benchmark::State &state) {
  // Converted once outside the loop, so only the way back to codes is timed.
  const QString text = ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(emoticonBenchText(1500, 3));
  for (auto _ : state) benchmark::DoNotOptimize(ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(text));
}
BENCHMARK(BM_LongTextToCodes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false}); }
