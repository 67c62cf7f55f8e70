// A burst of texts into a signed-in member: all stored and confirmed within
// twice the time of a bare messaging client (what tools/imclient runs) in the
// same run, the main thread never blocked longer than 50 ms, resident memory
// up by less than 60 MB. One peer or 200 peers; the app shows its
// conversation list. The stand-in hosts and the senders run in a process of
// their own (bench/burst_peers), as a member's peers do: the app's process
// does only the receiver's work and shares its allocator with nobody else.
// That process lifts the member ledger's bounds for its run (a peer sends
// far more than a member's 20,000 texts an hour); a burst the host refuses
// any of ends the case with an error.
// Args: burst size, peers, 0 = bare client / 1 = the app / 2 = the app with
// the one peer's chat open (each shown message sends its read receipt; the
// senders count the receipts that reach them: one per message).
// Every gap of the main thread above kStallMs is kept with what ran in it:
// the receive path's steps (ImBusyTrace) and the rest by receiver and event
// type (a socket notifier's turn is the WebSocket reading frames); with
// BURST_STALLS=1 each one is printed to stderr, with the monotonic clock's
// time at its end and each round's span, to find it in a profiler's record
// (perf record -k mono). The process's first burst into the app runs before
// the timed ones and is reported apart (first_burst_blocked_ms).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <array>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <memory>

#include "BenchKit.h"
#include "BuildConfig.h"
#include "BuiltProgram.h"
#include "ChatListViewController.h"
#include "ChatViewController.h"
#include "ChatSendHelper.h"
#include "HostConfig.h"
#include "ImChatListener.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImBusyTrace.h"
#include "ImSeedSession.h"
#include "MallocArenas.h"
#include "NavigationController.h"
#include "NetWorkingManager.h"
#include "Preferences.h"
#include "Window.h"

namespace {

constexpr double kStallMs = 20;

// Times every event the main thread handles at the top level; what the
// traced steps inside did not take goes to the receiver's class and the event type.
class BurstApp : public QApplication {
 public:
  using QApplication::QApplication;
  bool tracing = false;
  QHash<QString, qint64> otherNs;  // since the last reset
  int resets = 0;
  qint64 smallNs = 0;  // events of 0.2 ms or less, and how many
  int smallEvents = 0;

  bool notify(QObject *receiver, QEvent *event) override {
    if (!tracing || depth_ > 0 || QThread::currentThread() != thread()) {
      ++depth_;
      const bool r = QApplication::notify(receiver, event);
      --depth_;
      return r;
    }
    const qint64 tracedBefore = tracedTotal();
    const int resetsBefore = resets;
    // Taken before: the event may delete its receiver.
    const char *cls = receiver ? receiver->metaObject()->className() : "null";
    const int type = int(event->type());
    QElapsedTimer t;
    t.start();
    ++depth_;
    const bool r = QApplication::notify(receiver, event);
    --depth_;
    const qint64 rest = t.nsecsElapsed() - (tracedTotal() - tracedBefore);
    if (resets != resetsBefore) return r;
    if (rest <= 200000) {
      smallNs += rest;
      ++smallEvents;
    } else {
      otherNs[QStringLiteral("%1/%2").arg(QLatin1String(cls)).arg(type)] += rest;
    }
    return r;
  }
  static qint64 tracedTotal() {
    qint64 n = 0;
    for (qint64 v : ImBusyTrace::spentNs) n += v;
    return n;
  }

 private:
  int depth_ = 0;
};

struct BurstStall {
  double ms = 0;
  qint64 endNs = 0;  // CLOCK_MONOTONIC, to match a profiler's samples
  std::array<std::int64_t, ImBusyTrace::kSteps> steps{};
  std::array<int, ImBusyTrace::kSteps> calls{};
  QHash<QString, qint64> other;
  QString describe() const {
    QStringList parts;
    for (int i = 0; i < ImBusyTrace::kSteps; ++i)
      if (steps[size_t(i)] > 500000) parts << QStringLiteral("%1 %2 (%3x)")
                     .arg(QLatin1String(ImBusyTrace::stepName(i)))
                     .arg(steps[size_t(i)] / 1e6, 0, 'f', 1)
                     .arg(calls[size_t(i)]);
    QList<QPair<qint64, QString>> rest;
    for (auto it = other.cbegin(); it != other.cend(); ++it) rest.append({it.value(), it.key()});
    std::sort(rest.begin(), rest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (int i = 0; i < rest.size() && i < 3; ++i)
      if (rest[i].first > 500000) parts << QStringLiteral("%1 %2").arg(rest[i].second).arg(rest[i].first / 1e6, 0, 'f', 1);
    return QStringLiteral("stall %1 ms (ends %3): %2").arg(ms, 0, 'f', 1).arg(parts.join(QStringLiteral(", "))).arg(endNs / 1e9, 0, 'f', 6);
  }
};

double burstResidentMegabytes() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> parts = statm.readAll().split(' ');
  return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

// Messages the app was told of, live or in an offline batch (those the host
// held while the link was down come that way).
struct BurstCounter : ImChatListener {
  int received = 0;
  int drops = 0;  // the link lost and taken up again
  bool offlineDone = false;
  void onReconnecting() override { ++drops; }
  void onMessageReceived(const ImMessagePtr &) override { ++received; }
  void onOfflineMessagesReceived(const ImMessageList &messages) override { received += int(messages.size()); }
  void onOfflineMessagesDone() override { offlineDone = true; }
};

// The member's peers, where a member's peers are: out of the app's process.
// bench/burst_peers runs the stand-in hosts and one sender account a peer
// (protocol in its main.cpp); it shares neither the app's allocator nor its
// locks. Made once a peer count.
class BurstWorld : public QObject {
 public:
  QTemporaryDir dir;
  int peers = 0;
  quint16 wsPort = 0;
  int confirmedRound = 0;
  int refusedRound = 0;
  QString refusal;  // "M CODE" of the refused round

  explicit BurstWorld(int peerCount) : peers(peerCount) {
    Preferences::setDataDirectory(dir.filePath("prefs"));
    // The peers' process is the same whatever allocator the app is measured with.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MALLOC_ARENA_MAX"));
    proc_.setProcessEnvironment(env);
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QObject::connect(&proc_, &QProcess::readyReadStandardOutput, this, [this] {
      while (proc_.canReadLine()) {
        const QString line = QString::fromUtf8(proc_.readLine()).trimmed();
        if (line.startsWith(QLatin1String("confirmed "))) confirmedRound = line.mid(10).toInt();
        else if (line.startsWith(QLatin1String("refused "))) {
          refusedRound = line.section(QLatin1Char(' '), 1, 1).toInt();
          refusal = line.section(QLatin1Char(' '), 2);
        } else lines_.append(line);
      }
    });
    proc_.start(builtProgram(BURST_PEERS_BINARY),
                {QStringLiteral("--peers"), QString::number(peers), QStringLiteral("--data"), dir.filePath("standin")});
    const QStringList ready = awaitLine(QStringLiteral("ready"), 120000).split(QLatin1Char(' '));
    if (ready.size() != 3) qFatal("the burst's peers did not start");
    HostConfig::setApiHost(QStringLiteral("http://127.0.0.1:%1/").arg(ready[1]));
    wsPort = quint16(ready[2].toUInt());
  }
  ~BurstWorld() override {
    proc_.closeWriteChannel();
    if (!proc_.waitForFinished(20000)) {
      proc_.kill();
      proc_.waitForFinished();
    }
  }
  QString token(const QString &account) {
    ask(QStringLiteral("token %1").arg(account));
    return awaitLine(QStringLiteral("token"), 10000).section(QLatin1Char(' '), 1);
  }
  // Starts a burst; confirmedRound becomes `round` once it is stored and acknowledged.
  void burst(const QString &to, int n, int round) { ask(QStringLiteral("burst %1 %2 %3").arg(to).arg(n).arg(round)); }
  struct Count {
    int replies = -1, queued = -1, receipts = -1;
    double hostBlockedMs = -1;
  };
  Count count(const QString &account) {
    ask(QStringLiteral("count %1").arg(account));
    const QStringList w = awaitLine(QStringLiteral("count"), 10000).split(QLatin1Char(' '));
    if (w.size() != 5) return {};
    return {w[1].toInt(), w[2].toInt(), w[3].toInt(), w[4].toDouble()};
  }

 private:
  void ask(const QString &command) {
    proc_.write((command + QLatin1Char('\n')).toUtf8());
  }
  QString awaitLine(const QString &word, int ms) {
    if (!benchSpin([&] { return !lines_.isEmpty() || proc_.state() == QProcess::NotRunning; }, ms)) return {};
    const QString line = lines_.isEmpty() ? QString() : lines_.takeFirst();
    return line.section(QLatin1Char(' '), 0, 0) == word ? line : QString();
  }
  QProcess proc_;
  QStringList lines_;
};

BurstWorld &burstWorld(int peers) {
  static std::unique_ptr<BurstWorld> world;
  if (!world || world->peers != peers) {
    world.reset();
    world = std::make_unique<BurstWorld>(peers);
  }
  return *world;
}

struct BurstRound {
  std::string error;  // the round did not run: why
  double elapsed = 0, seconds = -1, blocked = 0, grown = 0, stalls = 0, receipts = 0;
  double hostBlocked = 0, linkDrops = 0;
  // The 99th percentile of the gaps: the cost of a turn, which a longer burst
  // does not raise, where its longest gap is the worst of more turns.
  double gapP99 = 0;
};

// One burst of n into a fresh store of the same member.
BurstRound runBurstRound(BurstWorld &world, int n, int peers, bool app, bool chatOpen) {
  static int round = 0;
  BurstRound r;
  ++round;
  // A fresh store for every round: the same member, a new storage folder.
  const QString me = QString::fromLatin1(imseed::kZhang.cruID);
  auto client = std::make_unique<ImClient>(QStringLiteral("burst%1").arg(round));
  client->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(world.wsPort)));
  client->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  const QString token = world.token(me);
  client->chatService().setSessionToken(token);
  Preferences::standard().setString(QStringLiteral("token"), token);
  Preferences::standard().setObject(QStringLiteral("userInfo"), QVariantMap{{"cruID", me}, {"SUID", "520231"}});
  {
    // The app signs in through the API before its list shows: its HTTP client
    // has answered a request before any message comes.
    bool answered = false;
    NetWorkingManager::postWithURLString(
        HostConfig::apiHost() + QStringLiteral("API/GetUsersInfoByCRUID"), QVariantMap{{"cruid", me}},
        [&answered](const QVariant &) { answered = true; }, [&answered](const WebError &) { answered = true; });
    if (!benchSpin([&answered] { return answered; }, 10000)) {
      r.error = "round " + std::to_string(round) + ": no answer from the API host within 10 s";
      return r;
    }
  }
  BurstCounter counter;
  client->chatService().attachListener(&counter);
  bool in = false;
  ImError signInError;
  client->chatService().signIn(me, QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &e) {
    in = true;
    signInError = e;
  });
  // A burst into a member not yet signed in would come as one offline batch,
  // which measures something else: the round stops.
  if (!benchSpin([&] { return (in && counter.offlineDone) || signInError.isError(); }, 20000) ||
      signInError.isError()) {
    r.error = !in ? "round " + std::to_string(round) + ": no answer to the sign-in within 20 s"
              : signInError.isError()
                  ? "round " + std::to_string(round) + ": sign-in refused: " + signInError.description().toStdString()
                  : "round " + std::to_string(round) + ": the offline batch did not end within 20 s";
    client->chatService().detachListener(&counter);
    client->chatService().signOut(false);
    return r;
  }
  benchSettle(200);

  std::unique_ptr<ui::Window> window;
  if (app) {
    ChatSendHelper::setChatService(&client->chatService());
    window = std::make_unique<ui::Window>();
    window->resize(375, 667);
    auto *list = new ChatListViewController;
    window->setRootViewController(new ui::NavigationController(list));
    window->makeKeyAndVisible();
    list->loadViewIfNeeded();
    if (chatOpen) {
      // The first sender's chat, as the list's row opens it.
      auto *chat = ChatViewController::initWithChatter(QStringLiteral("7000000"), 0, {});
      list->navigationController()->pushViewController(chat, false);
    }
    benchSettle(300);
  }

  std::vector<float> gaps;  // made before the memory is read
  gaps.reserve(1 << 16);
  malloc_trim(0);
  const double before = burstResidentMegabytes();
  double peak = before, longest = 0;
  QElapsedTimer tick;
  // The main thread's longest gap between two turns of a 2 ms timer.
  QTimer watch;
  watch.setTimerType(Qt::PreciseTimer);
  watch.setInterval(2);
  int ticks = 0;
  auto *traceApp = static_cast<BurstApp *>(QCoreApplication::instance());
  std::vector<BurstStall> stalls;
  auto resetTrace = [traceApp] {
    ImBusyTrace::spentNs = {};
    ImBusyTrace::calls = {};
    traceApp->otherNs.clear();
    traceApp->smallNs = 0;
    traceApp->smallEvents = 0;
    ++traceApp->resets;
  };
  QObject::connect(&watch, &QTimer::timeout, [&] {
    const double gap = tick.nsecsElapsed() / 1e6;
    longest = std::max(longest, gap);
    gaps.push_back(float(gap));
    if (gap > kStallMs) {
      BurstStall st;
      st.ms = gap;
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      st.endNs = qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
      st.steps = ImBusyTrace::spentNs;
      st.calls = ImBusyTrace::calls;
      st.other = traceApp->otherNs;
      if (traceApp->smallNs > 0)
        st.other.insert(QStringLiteral("%1 small events").arg(traceApp->smallEvents), traceApp->smallNs);
      stalls.push_back(std::move(st));
    }
    resetTrace();
    tick.restart();
    if (++ticks % 10 == 0) peak = std::max(peak, burstResidentMegabytes());
  });
  QElapsedTimer t;
  t.start();
  ImBusyTrace::traced = true;
  traceApp->tracing = true;
  resetTrace();
  tick.start();
  watch.start();
  const int thisRound = round;
  // Only the burst counts, whatever the sign-in brought.
  counter.received = 0;
  counter.drops = 0;
  // The peers' process watches for confirmation and says it in one line.
  world.burst(me, n, thisRound);
  auto confirmed = [&world, thisRound] { return world.confirmedRound == thisRound; };
  const int limitMs = qEnvironmentVariableIsSet("BURST_LIMIT_MS") ? qEnvironmentVariableIntValue("BURST_LIMIT_MS") : 600000;
  const auto refused = [&world, thisRound] { return world.refusedRound == thisRound; };
  const bool done = benchSpin([&] { return (counter.received >= n && confirmed()) || refused(); }, limitMs) && !refused();
  const double elapsed = t.nsecsElapsed() / 1e9;
  const BurstWorld::Count after = world.count(me);
  r.hostBlocked = after.hostBlockedMs;
  r.linkDrops = counter.drops;
  if (refused())
    r.error = "round " + std::to_string(thisRound) + ": the host refused " +
              world.refusal.section(QLatin1Char(' '), 0, 0).toStdString() + " of " + std::to_string(n) + " texts (" +
              world.refusal.section(QLatin1Char(' '), 1).toStdString() + ")";
  else if (!done)
    fprintf(stderr,
            "round %d unfinished: received %d of %d, sender replies %d, queued at the host %d, state %d, link drops %d, "
            "host blocked %.0f ms\n",
            thisRound, counter.received, n, after.replies, after.queued, int(client->chatService().state()), counter.drops,
            after.hostBlockedMs);
  watch.stop();
  traceApp->tracing = false;
  ImBusyTrace::traced = false;
  r.stalls = double(stalls.size());
  if (qEnvironmentVariableIntValue("BURST_STALLS")) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double endS = double(now.tv_sec) + now.tv_nsec / 1e9;
    fprintf(stderr, "%d/%d/%d round %d (%.6f to %.6f): %zu stalls over %.0f ms, longest %.1f ms\n", n, peers, int(app),
            thisRound, endS - elapsed, endS, stalls.size(), kStallMs, longest);
    for (const BurstStall &st : stalls) fprintf(stderr, "  %s\n", qPrintable(st.describe()));
  }
  peak = std::max(peak, burstResidentMegabytes());
  if (chatOpen && !refused()) {
    // Every shown message's receipt, once: a bounded wait after the burst.
    // The open chat is the first sender's, who sent every peers-th message.
    const int shown = (n + peers - 1) / peers;
    QElapsedTimer waited;
    waited.start();
    int receipts = 0;
    while ((receipts = world.count(me).receipts) < shown && waited.elapsed() < 60000) benchSettle(50);
    r.receipts = receipts;
  }
  r.seconds = done ? elapsed : -1;
  r.elapsed = elapsed;
  r.blocked = longest;
  if (!gaps.empty()) {
    const auto at = gaps.begin() + std::ptrdiff_t(double(gaps.size() - 1) * 0.99);
    std::nth_element(gaps.begin(), at, gaps.end());
    r.gapP99 = *at;
  }
  r.grown = peak - before;

  window.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  client->chatService().detachListener(&counter);
  client->chatService().signOut(false);
  client.reset();
  benchSettle(200);
  return r;
}

void BM_Burst(benchmark::State &state) {
  const int n = int(state.range(0));
  const int peers = int(state.range(1));
  const bool app = state.range(2) != 0;
  const bool chatOpen = state.range(2) == 2;
  BurstWorld &world = burstWorld(peers);
  // The first burst of the process meets what the app does once (the
  // multimedia module, the fonts and cells of the list made for the first
  // time): it runs untimed and is reported apart, so the timed bursts are
  // those of an app already running.
  static bool appWarm = false;
  if (app && !appWarm) {
    appWarm = true;
    const BurstRound first = runBurstRound(world, n, peers, app, chatOpen);
    if (!first.error.empty()) {
      appWarm = false;
      state.SkipWithError(first.error.c_str());
      return;
    }
    state.counters["first_burst_blocked_ms"] = first.blocked;
  }
  std::vector<double> seconds, blocked, gapP99, grown, allStalls, receiptCounts, hostBlocked, linkDrops;
  for (auto _ : state) {
    const BurstRound r = runBurstRound(world, n, peers, app, chatOpen);
    if (!r.error.empty()) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    state.SetIterationTime(r.elapsed);
    seconds.push_back(r.seconds);
    blocked.push_back(r.blocked);
    gapP99.push_back(r.gapP99);
    grown.push_back(r.grown);
    allStalls.push_back(r.stalls);
    hostBlocked.push_back(r.hostBlocked);
    linkDrops.push_back(r.linkDrops);
    if (chatOpen) receiptCounts.push_back(r.receipts);
  }
  auto stats = [&](std::vector<double> v, const char *name) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return;
    state.counters[std::string(name) + "_min"] = v.front();
    state.counters[std::string(name) + "_med"] = v[v.size() / 2];
    state.counters[std::string(name) + "_max"] = v.back();
  };
  stats(seconds, "s");
  state.counters["completed"] = double(std::count_if(seconds.begin(), seconds.end(), [](double v) { return v >= 0; }));
  stats(blocked, "blocked_ms");
  stats(gapP99, "gap_p99_ms");
  stats(grown, "grown_MB");
  stats(allStalls, "stalls20");
  stats(hostBlocked, "host_blocked_ms");
  stats(linkDrops, "link_drops");
  if (chatOpen) stats(receiptCounts, "receipts");
}

}  // namespace

// burst, peers, app; the smoke run sends 200, to one peer and to 200, once.
void burstCases(benchmark::internal::Benchmark *b) {
  if (benchSmoke()) {
    b->ArgsProduct({{200}, {1, 200}, {0, 1}});
    b->Args({200, 1, 2});
  } else {
    for (const int n : {1000, 4000, 20000})
      for (const int peers : {1, 200})
        if (n != 4000 || peers == 1) b->ArgsProduct({{n}, {peers}, {0, 1}});
    b->ArgsProduct({{200, 1000, 20000}, {1}, {2}});
    b->Args({20000, 200, 2});
  }
  b->UseManualTime()->Iterations(benchIterations(5))->Unit(benchmark::kSecond);
}
BENCHMARK(BM_Burst)->Apply(burstCases);

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  // The allocator as the app sets it: the memory figure is the app's.
  MallocArenas::limit();
  BurstApp app(argc, argv);
  return benchRunAll(argc, argv);
}
