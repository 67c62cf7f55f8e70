// Feed layout: every height of a post's layout model (post text folded and
// unfolded, comments, like line, picture grid) for a page of 20 posts and
// for 1,000 posts with links, numbers, 0–9 pictures, 0–40 likers and 0–20
// comments. The claim: under 0.8 ms a post, so a page of 20 lays out within
// one 16.7 ms frame, and the cost of a post does not grow with the count.
// Peak resident memory is reported as a counter.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <QApplication>
#include <random>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include "Screen.h"
#include "YMTextData.h"

namespace {

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

QString feedBenchText(std::mt19937 &rng, int minChars, int maxChars) {
  static const QString words[] = {QStringLiteral("今天天气不错，"), QStringLiteral("一起去看看吧"), QStringLiteral("诚信为本。"),
                                  QStringLiteral("http://www.example.com/a/b?c=1 "), QStringLiteral("电话13812345678，"),
                                  QStringLiteral("[em:12:]"), QStringLiteral("www.shop.cn:8080/x "), QStringLiteral("hello world ")};
  const int target = std::uniform_int_distribution<int>(minChars, maxChars)(rng);
  QString out;
  while (out.size() < target) out += words[std::uniform_int_distribution<int>(0, 7)(rng)];
  return out;
}

QList<WFMessageBodyPtr> feedBenchPosts(int count) {
  std::mt19937 rng(20261214);
  QList<WFMessageBodyPtr> posts;
  for (int i = 0; i < count; ++i) {
    auto b = std::make_shared<WFMessageBody>();
    b->posterContent = feedBenchText(rng, 5, 300);
    for (int p = std::uniform_int_distribution<int>(0, 9)(rng); p > 0; --p) b->posterPostImage << QStringLiteral("a.jpg");
    for (int l = std::uniform_int_distribution<int>(0, 40)(rng); l > 0; --l) b->posterFavour << QStringLiteral("会员%1").arg(l);
    for (int c = std::uniform_int_distribution<int>(0, 20)(rng); c > 0; --c)
      b->posterReplies << WFReplyBody{QStringLiteral("张三%1").arg(c), "1", c % 3 ? QString() : QStringLiteral("李四"), "2",
                                      feedBenchText(rng, 2, 60), QString::number(c)};
    posts << b;
  }
  return posts;
}

void BM_FeedLayout(benchmark::State &state) {
  ui::Screen::setSize(QSizeF(375, 667));
  const int count = int(benchSmoke() ? 3 : state.range(0));
  const QList<WFMessageBodyPtr> posts = feedBenchPosts(count);
  for (auto _ : state) {
    double total = 0;
    for (const WFMessageBodyPtr &post : posts) {
      // A copy: the like line cuts the body's list.
      YMTextData data;
      data.setMessageBody(std::make_shared<WFMessageBody>(*post));
      data.shuoshuoHeight = data.calculateShuoshuoHeightWithWidth(0, false);
      data.unFoldShuoHeight = data.calculateShuoshuoHeightWithWidth(0, true);
      data.replyHeight = data.calculateReplyHeightWithWidth(0);
      data.favourHeight = data.calculateFavourHeightWithWidth(0);
      total += data.shuoshuoHeight + data.replyHeight + data.favourHeight + data.showImageHeight;
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(state.iterations() * count);
  // Seconds a post.
  state.counters["per_post"] =
      benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["peak_MB"] = peakMegabytes();
}

}  // namespace

BENCHMARK(BM_FeedLayout)->Arg(20)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
