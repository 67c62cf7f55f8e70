// What stays of what one account stores, hour after hour, and what one
// member's flood leaves of others', run against the in-process stand-in as a
// script would (the hours pass on a virtual clock between them; the host
// serves on the main thread):
// - BM_GroupPicturesOverHours/H/W/L/G: one account makes groups with nobody
//   else in them, each with a W × L picture of grain G (4000 × 4000 of 38:
//   5 MB as the host keeps it; 8000 × 4000 of 128: 20 MB), as fast as the
//   host takes them, until it refuses one; then the next hour comes. disk_mb_<h>: what the group pictures hold on disk at the
//   end of hour h; groups, pictures (taken), held_mb (the ledger's figure).
// - BM_OneMembersReportFlood/N: another member reports once; one member then
//   sends N reports as fast as they are answered. taken, refused,
//   others_kept (1: the other member's report is still in the list).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <httplib.h>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "AccountRoutes.h"
#include "BenchKit.h"
#include "BuildConfig.h"
#include "Clock.h"
#include "HostProbe.h"
#include "ImAccountBook.h"
#include "ImHub.h"
#include "ImHubStore.h"
#include "Standin.h"
#include "StandinStore.h"

namespace {

// Runs `work` on a thread of its own while the main thread serves the host.
void heldBenchOffThread(const std::function<void()> &work) {
  std::atomic<bool> done{false};
  std::thread t([&] {
    work();
    done = true;
  });
  benchAwait([&] { return done.load(); }, 1800000, "the script's clients");
  t.join();
}

// A script-made account with a live API session: its token.
std::string heldBenchAccount(Standin &host, const QString &id) {
  host.accounts().registerAccount(id, QString::fromUtf8(BuildConfig::kImPassword));
  return AccountRoutes::openSession(host.store(), id).toStdString();
}

// The host's answer to request `seq`, past its other frames.
QJsonObject heldBenchReply(int fd, int seq) {
  while (const std::optional<std::string> text = hostprobe::readText(fd)) {
    const QJsonObject frame = QJsonDocument::fromJson(QByteArray::fromStdString(*text)).object();
    if (frame.value("op") == "reply" && frame.value("seq").toInt() == seq) return frame;
  }
  return {};
}

// A picture of fine grain over a gradient, a tile of grain repeated: its PNG
// is small enough for the group picture's form (a few MB), its JPEG as large
// as the grain's strength (0 to 255) makes it, a photo's or more.
QByteArray heldBenchPicture(int width, int height, int grain) {
  constexpr int kTile = 96;
  QImage tile(kTile, kTile, QImage::Format_RGB32);
  quint32 state = 2463534242u;
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      tile.setPixel(x, y, qRgb(int(state % grain), int((state >> 8) % grain), int((state >> 16) % grain)));
    }
  QImage img(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
    const auto *row = reinterpret_cast<const QRgb *>(tile.constScanLine(y % kTile));
    for (int x = 0; x < width; ++x) {
      const QRgb g = row[x % kTile];
      line[x] = qRgb(qMin(255, qRed(g) + x * 128 / width), qMin(255, qGreen(g) + y * 128 / height), qMin(255, qBlue(g) + 60));
    }
  }
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return png.toBase64();
}

double heldBenchDiskMb(const QString &dir) {
  qint64 bytes = 0;
  for (const QFileInfo &f : QDir(dir).entryInfoList(QDir::Files)) bytes += f.size();
  return double(bytes) / (1024.0 * 1024.0);
}

void BM_GroupPicturesOverHours(benchmark::State &state) {
  const int hours = int(state.range(0));
  const int width = benchSize(int(state.range(1)), 400), height = benchSize(int(state.range(2)), 400);
  const std::string picture = heldBenchPicture(width, height, int(state.range(3))).toStdString();
  for (auto _ : state) {
    auto clock = std::make_shared<VirtualClock>(double(QDateTime::currentSecsSinceEpoch()));
    Clock::install(clock);
    {
      QTemporaryDir dir;
      Standin host(dir.path());
      host.start();
      const QString owner = QStringLiteral("1009200");
      const std::string token = heldBenchAccount(host, owner);
      int groups = 0, pictures = 0, seq = 1;
      QElapsedTimer took;
      took.start();
      for (int h = 1; h <= hours; ++h) {
        heldBenchOffThread([&] {
          const int fd = hostprobe::connectFrom(host.wsPort(), "127.0.0.1", 60000);
          if (fd < 0 || !hostprobe::handshake(fd) || !hostprobe::signIn(fd, owner.toStdString(), token))
            benchGaveUp("a sign-in");
          httplib::Client http("127.0.0.1", host.httpPort());
          http.set_read_timeout(120, 0);
          for (;;) {
            const QJsonObject create{{"op", "groupCreate"}, {"seq", ++seq}, {"opId", QStringLiteral("g%1").arg(seq)},
                                     {"title", QStringLiteral("群%1").arg(groups % 1000)}, {"members", QJsonArray{}}};
            hostprobe::sendText(fd, QJsonDocument(create).toJson(QJsonDocument::Compact).toStdString());
            const QJsonObject made = heldBenchReply(fd, seq);
            if (!made.value("ok").toBool()) break;
            ++groups;
            const std::string id = made.value("group").toObject().value("groupId").toString().toStdString();
            const auto res = http.Post(Standin::apiPrefix() + "API/SettingQunHeaderImg", httplib::Headers{{"token", token}},
                                       httplib::Params{{"qunId", id}, {"base64", picture}});
            if (!res || QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() != 1)
              break;
            ++pictures;
          }
          ::close(fd);
        });
        state.counters["disk_mb_" + std::to_string(h)] =
            heldBenchDiskMb(QDir(host.store().dataDir()).filePath(QStringLiteral("group-pictures")));
        clock->advance(3600);
      }
      state.SetIterationTime(double(took.elapsed()) / 1000.0);
      state.counters["groups"] = groups;
      state.counters["pictures"] = pictures;
      state.counters["held_mb"] = double(host.hub().hubStore().heldBy(owner).bytes) / (1024.0 * 1024.0);
    }
    Clock::install(nullptr);
  }
}

void BM_OneMembersReportFlood(benchmark::State &state) {
  const int reports = int(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin host(dir.path());
    host.start();
    const QString flooder = QStringLiteral("1009301"), other = QStringLiteral("1009302");
    const std::string flooderToken = heldBenchAccount(host, flooder), otherToken = heldBenchAccount(host, other);
    int taken = 0, refused = 0;
    QElapsedTimer took;
    heldBenchOffThread([&] {
      httplib::Client http("127.0.0.1", host.httpPort());
      http.set_read_timeout(60, 0);
      const auto report = [&](const QString &by, const std::string &token, int n) {
        const auto res = http.Post(Standin::apiPrefix() + "API/ReportInfo", httplib::Headers{{"token", token}},
                                   httplib::Params{{"type", "1"}, {"content", ""}, {"cruid", by.toStdString()},
                                                   {"ztType", "2"}, {"ztID", std::to_string(n)}});
        return res && QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object().value("Result").toInt() == 1;
      };
      if (!report(other, otherToken, 0)) benchGaveUp("the other member's report");
      took.start();
      for (int i = 0; i < reports; ++i) (report(flooder, flooderToken, i) ? taken : refused)++;
    });
    state.SetIterationTime(double(took.elapsed()) / 1000.0);
    int kept = 0;
    for (const QJsonValue &v : host.store().document(QStringLiteral("reports")).value("list").toArray())
      kept += v.toObject().value("by").toString() == other;
    state.counters["taken"] = taken;
    state.counters["refused"] = refused;
    state.counters["others_kept"] = kept;
  }
}

}  // namespace

BENCHMARK(BM_GroupPicturesOverHours)
    ->Args({benchSize(5, 2), 4000, 4000, 38})
    ->Args({benchSize(6, 2), 8000, 4000, 128})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMembersReportFlood)->Arg(benchSize(10000, 60))->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false, .dataFolder = true}); }
