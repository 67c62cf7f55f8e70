// The settings screen's cache size: counting 10,000 stored messages with
// 2,000 voice and video files takes under 200 ms on the worker (100 messages
// with 20 files beside it), and the main thread, which only queues the count
// and takes its answer, is never held past one 16.7 ms frame meanwhile
// ("main_gap_ms", the longest turn of its event loop; "idle_gap_ms" the same
// loop while nothing is counted, the machine's and the in-process host's noise).
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "BuildConfig.h"
#include "ChatMediaCache.h"
#include "Dispatch.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "Preferences.h"
#include "Standin.h"

namespace {

// One signed-in member whose chat store holds `messages` messages, every
// fifth a voice or video message with a file of its own.
struct CacheWorld {
  QTemporaryDir hostDir, files;
  std::unique_ptr<Standin> host;
  std::unique_ptr<ImClient> client;

  explicit CacheWorld(int messages) {
    host = std::make_unique<Standin>(hostDir.path());
    host->start();
    static int n = 0;
    client = std::make_unique<ImClient>(QStringLiteral("cachebench%1").arg(++n));
    client->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host->wsPort())));
    client->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    client->chatService().setSessionToken(imseed::apiToken(host->httpPort(), imseed::kZhang));
    bool in = false;
    client->chatService().signIn(imseed::kZhang.cruID, QString::fromUtf8(BuildConfig::kImPassword),
                                 [&](const QVariantMap &, const ImError &) { in = true; });
    benchAwait([&] { return in; }, 20000, "the sign-in's answer");
    const QStringList peers = {"1002417", "10025839", "100264", "100300"};
    for (int i = 0; i < messages; ++i) {
      ImMessageBody body;
      if (i % 5 == 0) {
        const QString path = QDir(files.path()).filePath(QStringLiteral("m%1.amr").arg(i));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(512, 'a'));
        f.close();
        body = i % 10 == 0 ? ImMessageBody::createWith(ImVoiceContent::fromPath(path, QStringLiteral("v"), 2))
                           : ImMessageBody::createWith(ImVideoContent::fromPath(path, QStringLiteral("c"), 2));
      } else {
        body = ImMessageBody::createWith(ImTextContent::create(QString::number(i)));
      }
      client->chatService().insertLocalMessage(ImMessage::create(peers[i % peers.size()], {body}));
    }
  }
};

void BM_CacheSize(benchmark::State &state) {
  CacheWorld world(int(state.range(0)));
  ImChatService *chat = &world.client->chatService();
  double longestGap = 0, idleGap = 0;
  for (auto _ : state) {
    // The same loop with nothing counted, for the machine's own noise.
    QElapsedTimer idle, idleTurn;
    idle.start();
    idleTurn.start();
    while (idle.elapsed() < 60) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      idleGap = std::max(idleGap, idleTurn.nsecsElapsed() / 1e6);
      idleTurn.restart();
    }
    std::atomic<bool> done = false;
    std::atomic<qint64> workerNs = 0;
    Dispatch::globalAsync([chat, &done, &workerNs] {
      QElapsedTimer t;
      t.start();
      benchmark::DoNotOptimize(ChatMediaCache::chatBytes(*chat));
      workerNs = t.nsecsElapsed();
      Dispatch::mainAsync([&done] { done = true; });
    });
    QElapsedTimer turn;
    turn.start();
    while (!done) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      longestGap = std::max(longestGap, turn.nsecsElapsed() / 1e6);
      turn.restart();
    }
    state.SetIterationTime(workerNs / 1e9);
  }
  state.counters["main_gap_ms"] = longestGap;
  state.counters["idle_gap_ms"] = idleGap;
}

}  // namespace

BENCHMARK(BM_CacheSize)
    ->Arg(100)
    ->Arg(benchSize(10000, 500))
    ->UseManualTime()
    ->Iterations(benchIterations(5))
    ->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false, .dataFolder = true}); }
