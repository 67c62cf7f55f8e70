// What the image host holds for one member's uploads, over real HTTP on the
// in-process stand-in: one picture far larger than the app sends (noise, so
// nothing compresses it), a member's many unnamed uploads of the largest
// picture the host takes, and a nine-picture supply post published after
// five refused ones. Each reports the host's answer, the bytes left on disk
// and the time taken.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <httplib.h>

#include "BenchKit.h"
#include "Standin.h"
#include "StandinToken.h"

namespace {

// Random pixels: the PNG is about three bytes a pixel, the JPEG nearly as large.
QByteArray noisePng(int width, int height, quint32 seed) {
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < width; ++x) {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      line[x] = seed | 0xff000000u;
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG", 0);
  return png;
}

double megabytes(qint64 bytes) { return double(bytes) / (1024.0 * 1024.0); }

qint64 uploadsOnDisk(const QString &dataDir) {
  qint64 total = 0;
  QDirIterator it(QDir(dataDir).filePath(QStringLiteral("uploads")), QDir::Files);
  while (it.hasNext()) total += QFileInfo(it.next()).size();
  return total;
}

struct Host {
  QTemporaryDir dir;
  Standin standin{dir.path()};
  std::string token;
  qint64 seedBytes = 0;  // the seed letters' pictures, drawn at start
  bool start() {
    if (!standin.start(0, 0)) return false;
    seedBytes = uploadsOnDisk(dir.path());
    token = standinlogin::sessionToken(standin.httpPort(), "13800138001", "zhangwei123");
    return !token.empty();
  }
  // Megabytes of uploads on disk, the seed's pictures aside.
  double uploadedMegabytes() const { return megabytes(uploadsOnDisk(dir.path()) - seedBytes); }
  httplib::Client client() const {
    httplib::Client c("127.0.0.1", standin.httpPort());
    c.set_read_timeout(300, 0);
    c.set_write_timeout(300, 0);
    return c;
  }
  // One upload as the app sends it; the host's reply.
  QJsonObject upload(const QByteArray &png) const { return send(formOf(png)); }
  static std::string formOf(const QByteArray &png) {
    return ("imgs=" + png.toBase64().toPercentEncoding() + "&type=6").toStdString();
  }
  QJsonObject send(const std::string &form) const {
    auto res = client().Post(Standin::imagePrefix() + "home/Upload", httplib::Headers{{"token", token}}, form,
                             "application/x-www-form-urlencoded");
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  QJsonObject publish(const QString &title, const QStringList &pictures) const {
    const httplib::Params form{{"CRUID", "100231"}, {"yl2", "13912345678"}, {"Title", title.toStdString()},
                               {"sy_dq", "杭州市"}, {"yl1", "1"}, {"yl3", "张伟"}, {"yl5", "5"},
                               {"Content", "正山小种，欢迎联系。"}, {"dataPublishPoint", "120.5,30.25"},
                               {"lng", "120.5"}, {"lat", "30.25"}, {"keyword", "红茶"}, {"dataSource", "IOS"},
                               {"Img", pictures.join(',').toStdString()}, {"yl7", "0"},
                               {"dataPublishAddress", "西湖区文三路"}};
    auto res = client().Post(Standin::apiPrefix() + "api/ViewData/SupplyDemand_Add", httplib::Headers{{"token", token}}, form);
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
};

// One noise picture of the argument's side (3,500: a PNG of about 36 MB);
// answered "图片过大" from its header when larger than the app sends.
void BM_OneLargePicture(benchmark::State &state) {
  const int side = benchSize(int(state.range(0)), 64);
  const QByteArray png = noisePng(side, side, 7);
  const std::string form = Host::formOf(png);
  for (auto _ : state) {
    Host host;
    if (!host.start()) return state.SkipWithError("stand-in did not start");
    QElapsedTimer t;
    t.start();
    const QJsonObject reply = host.send(form);
    state.counters["answer_ms"] = double(t.nsecsElapsed()) / 1e6;
    state.counters["png_MB"] = megabytes(png.size());
    state.counters["form_MB"] = megabytes(qint64(form.size()));
    state.counters["taken"] = reply.value("Result").toInt() == 1;
    state.counters["on_disk_MB"] = host.uploadedMegabytes();
    state.SetLabel(reply.value("Message").toString().toStdString());
  }
}
BENCHMARK(BM_OneLargePicture)->Arg(3500)->Arg(640)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The member uploads the argument's count of the largest noise picture the
// host takes (640 by 8,000) and names none: what stays on disk for him.
void BM_ManyUnnamedUploadsOfOneMember(benchmark::State &state) {
  const int count = int(state.range(0));
  const QByteArray png = noisePng(benchSize(640, 64), benchSize(8000, 800), 11);
  for (auto _ : state) {
    Host host;
    if (!host.start()) return state.SkipWithError("stand-in did not start");
    int taken = 0;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) taken += host.upload(png).value("Result").toInt() == 1;
    state.counters["upload_ms"] = double(t.nsecsElapsed()) / 1e6 / count;
    state.counters["taken"] = taken;
    state.counters["png_MB"] = megabytes(png.size());
    state.counters["on_disk_MB"] = host.uploadedMegabytes();
    state.counters["peak_MB"] = benchPeakMegabytes();
  }
}
BENCHMARK(BM_ManyUnnamedUploadsOfOneMember)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Five nine-picture posts refused for a word, then the post without it: its
// nine uploads and its publish are answered, and what is left on disk.
void BM_PublishAfterFiveRefusedPosts(benchmark::State &state) {
  // Photo-like pictures of the size the app sends (640 wide).
  QList<QByteArray> pictures;
  for (int i = 0; i < 9; ++i) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    benchPhoto(i, 640, 853).save(&buffer, "PNG");
    pictures << png;
  }
  for (auto _ : state) {
    Host host;
    if (!host.start()) return state.SkipWithError("stand-in did not start");
    const auto uploadNine = [&] {
      QStringList entries;
      for (const QByteArray &png : pictures) {
        const QJsonObject reply = host.upload(png);
        if (reply.value("Result").toInt() == 1) entries << reply.value("path").toString().section(',', 0, 0);
      }
      return entries;
    };
    int refused = 0;
    for (int round = 0; round < 5; ++round)
      refused += host.publish(QStringLiteral("代开发票"), uploadNine()).value("Result").toInt() == -23;
    state.counters["refused_posts"] = refused;
    state.counters["on_disk_after_refusals_MB"] = host.uploadedMegabytes();
    QElapsedTimer t;
    t.start();
    const QStringList last = uploadNine();
    const QJsonObject reply = host.publish(QStringLiteral("供应红茶"), last);
    state.counters["last_post_ms"] = double(t.nsecsElapsed()) / 1e6;
    state.counters["last_uploads_taken"] = last.size();
    state.counters["last_post_taken"] = reply.value("Result").toInt() == 1;
    state.counters["on_disk_MB"] = host.uploadedMegabytes();
  }
}
BENCHMARK(BM_PublishAfterFiveRefusedPosts)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  BenchStart start;
  start.widgets = false;
  return benchMain(argc, argv, start);
}
