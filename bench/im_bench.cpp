// Messaging: a page of 20 from a conversation of 100,000 stored messages in
// under 1 ms (100 beside it for the small case); 1,000 queued messages
// received and stored at sign-in in under 200 ms; a text's loopback round trip
// between two clients with a median under 5 ms and a 99th percentile under 20 ms.
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include "BuildConfig.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImChatStore.h"
#include "ImClient.h"
#include "ImHub.h"
#include "ImSeedSession.h"
#include "Preferences.h"
#include "Standin.h"

namespace {

void BM_StoredPage(benchmark::State &state) {
  QTemporaryDir dir;
  auto store = ImChatStore::open(dir.filePath("acc"));
  const int n = int(state.range(0));
  QStringList ids;
  // Only the inner loop advances done, in batches of up to 5,000: 100,000 messages take twenty
  // insertAll calls, 100 take one.
  for (int done = 0; done < n;) {
    ImMessageList batch;
    for (int i = 0; i < 5000 && done < n; ++i, ++done) {
      ImMessagePtr m = ImMessage::create("100231", {ImMessageBody::createWith(ImTextContent::create(QString::number(done)))});
      // Times lie one second apart, so no two messages tie and the order in the conversation is
      // settled: message 0 is at 1000000 ms, message 3 at 1003000 ms.
      m->setTimeMs(1000000 + qint64(done) * 1000);
      batch << m;
      ids << m->msgId();
    }
    ImMessageList fresh;
    store->insertAll(batch, &fresh);
  }
  ImConversationPtr c = store->conversation("100231", ImChatType::Chat, false);
  // Pages go back from a loaded message: some of them, held as a chat holds its rows.
  ImMessageList bounds;
  // The bounds are loaded before the timed loop, so looking them up is not part of the page's
  // cost. bounded(n) stays below n, which keeps the index valid. A bound near the oldest end has
  // fewer than 20 messages before it, so some pages are short, more often with 100 messages than
  // with 100,000.
  for (int i = 0; i < 256; ++i) bounds << store->message(ids.at(QRandomGenerator::global()->bounded(n)));
  int next = 0;
  for (auto _ : state) {
    // Walks the 256 bounds in turn and wraps around, so successive iterations read different
    // pages.
    const ImMessageList page = c->fetchStoredPage(bounds.at(next++ % bounds.size()), 20);
    benchmark::DoNotOptimize(page.size());
  }
}

// received only grows, so a caller compares it with an earlier value. offlineDone is never set
// back, so each sign-in to be waited on needs a Counter of its own. The fields are not atomic: the
// callbacks must arrive on the thread that waits on them.
struct Counter : ImChatListener {
  int received = 0;
  bool offlineDone = false;
  void onMessageReceived(const ImMessagePtr &) override { ++received; }
  void onOfflineMessagesDone() override { offlineDone = true; }
};

// Returns once the sign-in has been answered. The listener is attached before signIn so that it
// cannot miss the offline batch's end. It is passed as a raw pointer that stays the caller's, so
// callers declare the Counter before the client and it outlives it.
std::unique_ptr<ImClient> signedInClient(Standin &host, const QString &name, const imseed::Member &m, Counter *listener) {
  auto c = std::make_unique<ImClient>(name);
  c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
  c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  c->chatService().setSessionToken(imseed::apiToken(host.httpPort(), m));
  if (listener) c->chatService().attachListener(listener);
  bool in = false;
  c->chatService().signIn(m.cruID, QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &) { in = true; });
  benchAwait([&] { return in; }, 10000, "a sign-in's answer");
  return c;
}

void BM_OfflineAtSignIn(benchmark::State &state) {
  QTemporaryDir dir;
  // Declared after dir, so the host is destroyed before its folder is removed.
  Standin host(dir.path());
  host.start();
  const int n = int(state.range(0));
  int round = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The messages go straight into the host's queue, with no sender involved. The round number in
    // each id keeps ids from repeating between rounds: r0-5, then r1-5.
    QList<ImHubStore::Queued> items;
    for (int i = 0; i < n; ++i)
      items.append({"1002417",
                    {{"op", "msg"}, {"id", QStringLiteral("r%1-%2").arg(round).arg(i)}, {"from", "100231"}, {"to", "1002417"},
                     {"chatType", 0}, {"time", 1000000 + i}, {"body", QJsonObject{{"kind", 1}, {"text", QString::number(i)}}}},
                    0});
    host.hub().hubStore().enqueue(items);
    Counter counter;
    // round moves on only here, after the ids were built, so a round's messages and its client
    // share one number.
    auto c = std::make_unique<ImClient>(QStringLiteral("benchOffline%1").arg(round++));
    c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
    c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
    c->chatService().setSessionToken(imseed::apiToken(host.httpPort(), imseed::kLi));
    c->chatService().attachListener(&counter);
    state.ResumeTiming();
    QElapsedTimer t;
    // The reported time is this timer's, as the benchmark uses manual time; it starts after the
    // client is set up. The pauses keep the setup and teardown out of the CPU time, which the
    // library still measures itself.
    t.start();
    c->chatService().signIn("1002417", QString::fromUtf8(BuildConfig::kImPassword));
    benchAwait([&] { return counter.offlineDone; }, 10000, "the offline batch's end");
    state.SetIterationTime(t.nsecsElapsed() / 1e9);
    state.PauseTiming();
    // Messages still queued when the client goes would be added to the next round's and make it
    // receive more than n.
    benchAwait([&] { return host.hub().hubStore().queuedCount("1002417") == 0; }, 10000, "the host's queue emptied");
    c.reset();
    state.ResumeTiming();
  }
}

void BM_TextRoundTrip(benchmark::State &state) {
  QTemporaryDir dir;
  Standin host(dir.path());
  host.start();
  Counter heard;
  auto a = signedInClient(host, "benchA", imseed::kZhang, nullptr);
  auto b = signedInClient(host, "benchB", imseed::kLi, &heard);
  // Waits out b's offline batch first, so that a rise in received during the loop comes from the
  // text just sent.
  benchAwait([&] { return heard.offlineDone; }, 10000, "the offline batch's end");
  std::vector<double> ms, acked;
  for (auto _ : state) {
    // One text is in flight at a time, so any count above this one marks its arrival.
    const int before = heard.received;
    QElapsedTimer t;
    t.start();
    a->chatService().sendMessageAsync(
        ImMessage::create("1002417", {ImMessageBody::createWith(ImTextContent::create(QStringLiteral("你好")))}), {},
        [&](const ImMessagePtr &, const ImError &) { acked.push_back(t.nsecsElapsed() / 1e6); });
    benchAwait([&] { return heard.received > before; }, 10000, "the text at the other end");
    const double elapsed = t.nsecsElapsed() / 1e6;
    ms.push_back(elapsed);
    // SetIterationTime takes seconds, while the samples are kept in milliseconds.
    state.SetIterationTime(elapsed / 1000);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["median_ms"] = ms[ms.size() / 2];
    // With 500 samples the index is 495, leaving four slower ones above it; the median above is at
    // index 250. The min keeps the index inside the vector.
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))];
    std::sort(acked.begin(), acked.end());
    if (!acked.empty()) state.counters["ack_median_ms"] = acked[acked.size() / 2];
  }
}

}  // namespace

BENCHMARK(BM_StoredPage)->Arg(100)->Arg(benchSize(100000, 1000))->Unit(benchmark::kMicrosecond);
// The iteration count is fixed, so the library does not repeat these costly sign-ins to find one.
BENCHMARK(BM_OfflineAtSignIn)->Arg(1000)->UseManualTime()->Iterations(benchIterations(5))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextRoundTrip)->UseManualTime()->Iterations(benchIterations(500))->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.widgets = false, .dataFolder = true}); }
