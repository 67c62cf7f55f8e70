// Post detail with 1,000 comments and 50 likers. Off the main thread: the
// comment order, the item model and every height of the row (the claim:
// under 200 ms). On the main thread: the table taking the row, that is its
// height and a cell filled from the layout (the claim: under one 16.7 ms
// frame; the cell makes views only for the comment lines near the viewport).
// Peak resident memory is reported as a counter.
// Publishing nine 4000 x 3000 photos: scaling, PNG and Base64 of the upload
// text (the claim: under 1 s, under 100 MB above the pictures themselves).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <random>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include "AddStateViewController.h"
#include "Screen.h"
#include "WXViewDetailController.h"
#include "YMTableViewCell.h"
#include "YMTextData.h"

namespace {

double peakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

// A post whose comments are one in three on the post, the others replies to
// an earlier comment or reply.
QVariantMap detailBenchPost(int comments, int likers) {
  std::mt19937 rng(20261214);
  static const QString texts[] = {QStringLiteral("说得好"), QStringLiteral("改天一起去看看吧，电话13812345678"),
                                  QStringLiteral("[em:12:]诚信为本"), QStringLiteral("http://www.example.com/a 这个不错")};
  QJsonArray yl9;
  for (int i = 0; i < comments; ++i) {
    const bool reply = i > 0 && i % 3 != 0;
    const int parent = reply ? 70000 + std::uniform_int_distribution<int>(0, i - 1)(rng) : 0;
    yl9.append(QJsonObject{{"ID", 70000 + i},
                           {"discussContent", texts[i % 4]},
                           {"DiscussCRUID", QString::number(1000 + i % 40)},
                           {"DiscussCRUName", QStringLiteral("会员%1").arg(i % 40)},
                           {"byDiscussCRUID", reply ? QJsonValue("1001") : QJsonValue(QJsonValue::Null)},
                           {"byDiscussCRUName", reply ? QJsonValue("会员1") : QJsonValue(QJsonValue::Null)},
                           {"yl1", reply ? QJsonValue(QString::number(parent)) : QJsonValue(QJsonValue::Null)}});
  }
  QJsonArray yl0;
  for (int i = 0; i < likers; ++i) yl0.append(QJsonObject{{"CRUID", QString::number(2000 + i)}, {"CRUName", QStringLiteral("赞友%1").arg(i)}});
  auto text = [](const QJsonArray &a) { return QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact)); };
  return QJsonObject{{"ID", 501},
                     {"Content", QStringLiteral("诚信经营十年，感谢每一位老客户的信任！新店开业，欢迎来坐坐。")},
                     {"Imgs", "Upload/Moments/a.jpg,Upload/Moments/b.jpg,Upload/Moments/c.jpg,"},
                     {"fbz_ID", "1002417"},
                     {"fbz_Name", "李娜"},
                     {"Time", "2026-12-13 09:10"},
                     {"yl0", text(yl0)},
                     {"yl9", text(yl9)},
                     {"yl13", "[]"}}
      .toVariantMap();
}

YMTextData detailLayout(const QVariantMap &record) {
  const QVariantList ordered = WXViewDetailController::dealPLData(
      QJsonDocument::fromJson(record.value("yl9").toString().toUtf8()).array().toVariantList(), "501");
  YMTextData data;
  data.setMessageBody(WXViewDetailController::messageBody(record, ordered, "100231", "http://127.0.0.1/"));
  const double w = WXViewDetailController::textWidth(ui::Screen::width());
  data.shuoshuoHeight = data.calculateShuoshuoHeightWithWidth(w, false);
  data.unFoldShuoHeight = data.calculateShuoshuoHeightWithWidth(w, true);
  data.replyHeight = data.calculateReplyHeightWithWidth(w);
  data.favourHeight = data.calculateFavourHeightWithWidth(w - 40);
  return data;
}

void BM_DetailOrderAndLayout(benchmark::State &state) {
  ui::Screen::setSize(QSizeF(375, 667));
  const QVariantMap record = detailBenchPost(benchSize(1000, 20), 50);
  for (auto _ : state) {
    YMTextData data = detailLayout(record);
    benchmark::DoNotOptimize(data.replyHeight);
  }
  state.counters["peak_MB"] = peakMegabytes();
}

void BM_DetailMainThreadRow(benchmark::State &state) {
  ui::Screen::setSize(QSizeF(375, 667));
  const YMTextData data = detailLayout(detailBenchPost(benchSize(1000, 20), 50));
  // The table's viewport: the cell fills what it shows of the row.
  QWidget viewport;
  viewport.resize(375, 667);
  for (auto _ : state) {
    auto *cell = YMTableViewCell::initWithStyle(ui::TableViewCell::CellStyle::Default, YMTableViewCell::kReuseIdentifier, QString());
    cell->setParent(&viewport);
    cell->setGeometry(0, 0, 375, int(WXViewDetailController::rowHeight(data)));
    cell->setYMViewWith(data);
    benchmark::DoNotOptimize(WXViewDetailController::rowHeight(data));
    state.PauseTiming();
    delete cell;
    state.ResumeTiming();
  }
  state.counters["peak_MB"] = peakMegabytes();
}

double residentMegabytes() {
  long pages = 0, resident = 0;
  if (FILE *f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024.0) / 1024.0;
}

// A photo-like picture: smooth light with a little grain, as a camera gives.
QImage publishBenchPhoto(int w, int h, int seed) {
  QImage img(w, h, QImage::Format_RGB32);
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> grain(-6, 6);
  for (int y = 0; y < h; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int g = grain(rng);
      line[x] = qRgb(qBound(0, 40 + 180 * x / w + g, 255), qBound(0, 60 + 150 * y / h + g, 255),
                     qBound(0, 120 + (seed * 37) % 100 + g, 255));
    }
  }
  return img;
}

void BM_PublishNinePictures(benchmark::State &state) {
  const int w = benchSize(4000, 400), h = benchSize(3000, 300);
  QList<QImage> pictures;
  for (int i = 0; i < 9; ++i) pictures << publishBenchPhoto(w, h, i + 1);
  const double before = residentMegabytes();
  qsizetype chars = 0;
  for (auto _ : state) {
    // As the form makes it: every picture at once on the thread pool.
    bool done = false;
    AddStateViewController::encodeImages(pictures, [&](const QString &text) {
      chars = text.size();
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    benchmark::DoNotOptimize(chars);
  }
  state.counters["text_MB"] = chars * 2 / 1048576.0;
  state.counters["above_pictures_MB"] = peakMegabytes() - before;
  state.counters["pictures_MB"] = 9.0 * w * h * 4 / 1048576.0;
}

}  // namespace

BENCHMARK(BM_PublishNinePictures)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(3));
BENCHMARK(BM_DetailOrderAndLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailMainThreadRow)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv); }
