// What the image host holds for one member's uploads, over real HTTP on the
// in-process stand-in: one picture far larger than the app sends (noise, so
// nothing compresses it), a member's many unnamed uploads of the largest
// picture the host takes, a nine-picture supply post published after five
// refused ones, and one published a while after its uploads beside a flood
// of accounts filling the host's total, or beside many accounts levelling
// every share below a post's worth. Each reports the host's answer, the
// bytes left on disk and the time taken.
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <httplib.h>
#include <thread>
#include <vector>

#include "BenchKit.h"
#include "Standin.h"
#include "StandinToken.h"
#include "UnnamedUploads.h"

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

// One row of noise repeated down the picture: PNG keeps it small (each row
// is the one above), JPEG cannot.
QByteArray noiseRowsPng(int width, int height, quint32 seed) {
  QImage img(width, height, QImage::Format_RGB32);
  auto *first = reinterpret_cast<QRgb *>(img.scanLine(0));
  for (int x = 0; x < width; ++x) first[x] = 0xff000000u | ((seed = seed * 1664525u + 1013904223u) >> 8);
  for (int y = 1; y < height; ++y) std::memcpy(img.scanLine(y), first, size_t(img.bytesPerLine()));
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return png;
}

// Nine photo-like pictures of the size the app sends (640 wide), as PNG.
QList<QByteArray> ninePhotos() {
  QList<QByteArray> pictures;
  for (int i = 0; i < 9; ++i) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    benchPhoto(i, 640, 853).save(&buffer, "PNG");
    pictures << png;
  }
  return pictures;
}

// The accounts a script made for a flood (each would need a phone and an
// identity), beside 张伟: the members fixture, and the accounts' sessions.
QString floodPhone(int i) { return QStringLiteral("13700000%1").arg(i, 3, 10, QLatin1Char('0')); }

QJsonArray floodMembers(int count) {
  QJsonArray members{QJsonObject{{"phone", "13800138001"}, {"password", "zhangwei123"},
                                 {"record", QJsonObject{{"cruID", "100231"}, {"yl3", "张伟"}, {"sName", "张伟"}, {"isOver", 1}}}}};
  for (int i = 0; i < count; ++i)
    members.append(QJsonObject{{"phone", floodPhone(i)},
                               {"password", "flood12345"},
                               {"record", QJsonObject{{"cruID", QString::number(3000001 + i)}, {"isOver", 1}}}});
  return members;
}

struct Host {
  QTemporaryDir dir;
  Standin standin{dir.path()};
  std::string token;
  qint64 seedBytes = 0;  // the seed letters' pictures, drawn at start
  // Started on the seed data, or with these members only (张伟 among them).
  bool start(const QJsonArray &members = {}) {
    QTemporaryDir fixtures;
    const QByteArray saved = qgetenv("STANDIN_FIXTURES");
    if (!members.isEmpty()) {
      QFile f(QDir(fixtures.path()).filePath(QStringLiteral("members.json")));
      if (!f.open(QIODevice::WriteOnly)) return false;
      f.write(QJsonDocument(members).toJson());
      f.close();
      qputenv("STANDIN_FIXTURES", QFile::encodeName(fixtures.path()));
    }
    const bool started = standin.start(0, 0);
    if (!members.isEmpty()) {
      if (saved.isEmpty()) qunsetenv("STANDIN_FIXTURES");
      else qputenv("STANDIN_FIXTURES", saved);
    }
    if (!started) return false;
    seedBytes = uploadsOnDisk(dir.path());
    token = standinlogin::sessionToken(standin.httpPort(), "13800138001", "zhangwei123");
    return !token.empty();
  }
  // The sessions of the first `count` flood accounts.
  std::vector<std::string> floodSessions(int count) const {
    std::vector<std::string> sessions;
    for (int i = 0; i < count; ++i)
      sessions.push_back(standinlogin::sessionToken(standin.httpPort(), floodPhone(i).toLatin1().constData(), "flood12345"));
    return sessions;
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
  QJsonObject send(const std::string &form, const std::string &as = {}) const {
    auto res = client().Post(Standin::imagePrefix() + "home/Upload", httplib::Headers{{"token", as.empty() ? token : as}},
                             form, "application/x-www-form-urlencoded");
    return res ? QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object() : QJsonObject();
  }
  bool held(const QString &entry) const {
    auto res = client().Get(Standin::imagePrefix() + entry.section('#', 0, 0).toStdString());
    return res && res->status == 200;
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
  const QList<QByteArray> pictures = ninePhotos();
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

// Ten accounts made for it (a script makes them in a second; each would
// need a phone and an identity) flood the image host on four streams, as
// fast as it takes them, with pictures of one noise row repeated (640 by
// 8,000: 0.1 MB a request, 3.3 MB on disk with the large version), while
// 张伟 uploads nine photo-like pictures and publishes them the argument's
// seconds later. Reported: the seconds the flood took to fill the host's
// total, when the first of his pictures was gone (-1: none was), how many
// the host still held at the publish and whether it took the post.
void BM_PostBesideAFloodOfAccounts(benchmark::State &state) {
  const int wait = benchSize(int(state.range(0)), 2);
  const QByteArray rows = noiseRowsPng(benchSize(640, 64), benchSize(8000, 800), 3);
  const std::string flood = Host::formOf(rows);
  const QList<QByteArray> photos = ninePhotos();
  const QJsonArray members = floodMembers(10);
  // The smoke run's small pictures fill a small total.
  const unnameduploads::Bounds bounds = unnameduploads::bounds();
  if (benchSmoke()) unnameduploads::setBounds({50, 1 << 20, 3 << 20});
  for (auto _ : state) {
    Host host;
    if (!host.start(members)) return state.SkipWithError("stand-in did not start");
    const std::vector<std::string> accounts = host.floodSessions(10);
    // What one of the flood's pictures holds on disk, as the host counts it:
    // the total is full once that many are taken.
    if (host.send(flood, accounts[0]).value("Result").toInt() != 1) return state.SkipWithError("flood refused");
    const qint64 one = unnameduploads::diskBytes((uploadsOnDisk(host.dir.path()) - host.seedBytes) / 2);
    const qint64 toFill = unnameduploads::bounds().bytesInAll / one;
    std::atomic<bool> stop{false};
    std::atomic<qint64> sent{0}, taken{1};
    std::vector<std::thread> streams;
    QElapsedTimer clock;
    clock.start();
    for (int s = 0; s < 4; ++s)
      streams.emplace_back([&, s] {
        for (int k = s; !stop; k += 4) {
          taken += host.send(flood, accounts[size_t(k % 10)]).value("Result").toInt() == 1;
          sent += qint64(flood.size());
        }
      });
    while (taken < toFill && clock.elapsed() < 600000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double filled = double(clock.elapsed()) / 1000;
    QStringList nine;
    for (const QByteArray &png : photos) {
      const QJsonObject reply = host.upload(png);
      if (reply.value("Result").toInt() == 1) nine << reply.value("path").toString().section(',', 0, 0);
    }
    QElapsedTimer since;
    since.start();
    double firstGone = -1;
    while (since.elapsed() < qint64(wait) * 1000) {
      if (firstGone < 0 && !std::all_of(nine.begin(), nine.end(), [&](const QString &e) { return host.held(e); }))
        firstGone = double(since.elapsed()) / 1000;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    const int kept = int(std::count_if(nine.begin(), nine.end(), [&](const QString &e) { return host.held(e); }));
    const QJsonObject reply = host.publish(QStringLiteral("供应红茶"), nine);
    const double flooded = double(clock.elapsed()) / 1000;
    stop = true;
    for (std::thread &t : streams) t.join();
    state.counters["fill_s"] = filled;
    state.counters["flood_taken"] = double(taken.load());
    state.counters["flood_on_disk_MB_each"] = megabytes(one);
    state.counters["flood_request_MBps"] = megabytes(sent.load()) / flooded;
    state.counters["first_gone_s"] = firstGone;
    state.counters["uploaded"] = nine.size();
    state.counters["kept_at_publish"] = kept;
    state.counters["post_taken"] = reply.value("Result").toInt() == 1;
    state.SetLabel(reply.value("Message").toString().toStdString());
  }
  unnameduploads::setBounds(bounds);
}
BENCHMARK(BM_PostBesideAFloodOfAccounts)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The argument's count of accounts made for it (130: a script made that many
// in 14 s) each hold about 5 MB of small noise pictures (230 by 230, 0.1 MB
// on disk with the large version, 50 an account at most), uploaded round the accounts on four
// streams as fast as the host takes them, so every share of the host's total
// is levelled below what 张伟's nine pictures hold (noise of 640 by 600, about
// 6 MB on disk, as nine camera photos hold); he uploads them once the total is
// full and publishes them 10 s later, the accounts going on. Reported: the seconds the accounts took to
// fill the total, how many of his nine the host still held at the publish,
// whether it took the post, and the bytes held in all.
void BM_PostBesideManyAccountsLevellingEveryShare(benchmark::State &state) {
  const int count = benchSize(int(state.range(0)), 13);
  const std::string small = Host::formOf(noisePng(benchSize(230, 40), benchSize(230, 40), 5));
  QList<QByteArray> photos;
  for (int i = 0; i < 9; ++i) photos << noisePng(640, benchSize(600, 100), quint32(11 + i));
  const QJsonArray members = floodMembers(count);
  // The smoke run's small pictures fill a small total.
  const unnameduploads::Bounds bounds = unnameduploads::bounds();
  if (benchSmoke()) unnameduploads::setBounds({50, 8 << 20, 8 << 20});
  for (auto _ : state) {
    Host host;
    if (!host.start(members)) return state.SkipWithError("stand-in did not start");
    const std::vector<std::string> accounts = host.floodSessions(count);
    if (host.send(small, accounts[0]).value("Result").toInt() != 1) return state.SkipWithError("upload refused");
    const qint64 one = unnameduploads::diskBytes((uploadsOnDisk(host.dir.path()) - host.seedBytes) / 2);
    const qint64 toFill = unnameduploads::bounds().bytesInAll / one;
    std::atomic<bool> stop{false};
    std::atomic<qint64> taken{1};
    std::vector<std::thread> streams;
    QElapsedTimer clock;
    clock.start();
    for (int s = 0; s < 4; ++s)
      streams.emplace_back([&, s] {
        for (int k = s; !stop; k += 4) taken += host.send(small, accounts[size_t(k % count)]).value("Result").toInt() == 1;
      });
    while (taken < toFill && clock.elapsed() < 900000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double filled = double(clock.elapsed()) / 1000;
    QStringList nine;
    qint64 ninth = 0;
    for (const QByteArray &png : photos) {
      const QJsonObject reply = host.upload(png);
      if (reply.value("Result").toInt() != 1) continue;
      nine << reply.value("path").toString().section(',', 0, 0);
      ninth += unnameduploads::diskBytes(
          QFileInfo(QDir(host.dir.path()).filePath(nine.last().section('#', 0, 0))).size());
    }
    std::this_thread::sleep_for(std::chrono::seconds(benchSize(10, 2)));
    const int kept = int(std::count_if(nine.begin(), nine.end(), [&](const QString &e) { return host.held(e); }));
    const QJsonObject reply = host.publish(QStringLiteral("供应红茶"), nine);
    stop = true;
    for (std::thread &t : streams) t.join();
    state.counters["accounts"] = count;
    state.counters["fill_s"] = filled;
    state.counters["account_upload_MB"] = megabytes(one);
    state.counters["share_MB"] = megabytes(unnameduploads::bounds().bytesInAll / (count + 1));
    state.counters["uploaded"] = nine.size();
    state.counters["nine_on_disk_MB"] = megabytes(ninth);
    state.counters["kept_at_publish"] = kept;
    state.counters["post_taken"] = reply.value("Result").toInt() == 1;
    state.counters["on_disk_MB"] = host.uploadedMegabytes();
    state.SetLabel(reply.value("Message").toString().toStdString());
  }
  unnameduploads::setBounds(bounds);
}
BENCHMARK(BM_PostBesideManyAccountsLevellingEveryShare)->Arg(130)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  BenchStart start;
  start.widgets = false;
  return benchMain(argc, argv, start);
}
