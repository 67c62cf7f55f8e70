// Sign-ins on the stand-in host when sessions pile up: a member's sign-in
// after one member signed in N times, and the first sign-in after a restart
// of a folder whose sessions document carries N journalled lines (as an
// older version left it: it kept every session, one line a sign-in), with
// the host's start beside it and the process's peak resident memory.
// Each sign-in is a real one over HTTP, the password hash included
// (about 10 ms of it).
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

#include "AccountRoutes.h"
#include "BenchKit.h"
#include "Clock.h"
#include "Standin.h"
#include "StandinStore.h"
#include "StandinToken.h"

namespace {

// Milliseconds of one real sign-in of 张伟; negative when it failed.
double sessionsBenchSignIn(Standin &standin) {
  QElapsedTimer t;
  t.start();
  const std::string token = standinlogin::sessionToken(standin.httpPort(), "13800138001", "zhangwei123");
  return token.empty() ? -1 : double(t.nsecsElapsed()) / 1e6;
}

// Argument: how many times 张伟 signed in before (each as a right password
// opens a session; the last 20 timed over HTTP).
void BM_SignInAfterManySignIns(benchmark::State &state) {
  const int count = int(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin standin(dir.path());
    if (!standin.start(0, 0)) return state.SkipWithError("stand-in did not start");
    for (int i = 0; i < count; ++i)
      if (AccountRoutes::openSession(standin.store(), QStringLiteral("100231")).isEmpty())
        return state.SkipWithError("no session");
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
      const double one = sessionsBenchSignIn(standin);
      if (one < 0) return state.SkipWithError("sign-in refused");
      ms.push_back(one);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["peak_MB"] = benchPeakMegabytes();
  }
}
// None before: the same sign-ins on a fresh host, on the same machine at the same time.
BENCHMARK(BM_SignInAfterManySignIns)
    ->Arg(0)
    ->Arg(benchSize(20000, 50))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Argument: the journalled lines (none: no sessions at all), each a sign-in of 张伟 kept the older way
// (every session at the top of the document, keyed by its token's hash), on
// a document of as many of his sessions before them, a thousand at least:
// the folder the older version left after twice as many sign-ins (its
// journal is folded into the document once it outgrows it).
void BM_FirstSignInAfterARestart(benchmark::State &state) {
  const int lines = int(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    {
      Standin seeding(dir.path());  // the seed members
      if (!seeding.start(0, 0)) return state.SkipWithError("stand-in did not start");
    }
    if (lines > 0) {
      StandinStore store(dir.path());
      const qint64 now = qint64(Clock::instance().now());
      const auto hashOf = [](const QString &token) {
        return QString::fromLatin1(QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
      };
      store.update(QStringLiteral("sessions"), [&](QJsonObject &doc) {
        for (int i = 0; i < std::max(lines, 1000); ++i)
          doc.insert(hashOf(QStringLiteral("before-%1").arg(i)), QJsonObject{{"member", "100231"}, {"lastUsed", now}});
        return true;
      });
      for (int i = 0; i < lines; ++i)
        store.update(QStringLiteral("sessions"), [&](QJsonObject &doc) {
          doc.insert(hashOf(QStringLiteral("mine-%1").arg(i)), QJsonObject{{"member", "100231"}, {"lastUsed", now}});
          return true;
        });
      if (!QFile::exists(dir.filePath(QStringLiteral("sessions.journal")))) return state.SkipWithError("no journal");
    }
    QElapsedTimer t;
    t.start();
    Standin standin(dir.path());
    if (!standin.start(0, 0)) return state.SkipWithError("stand-in did not start");
    state.counters["start_ms"] = double(t.nsecsElapsed()) / 1e6;
    const double first = sessionsBenchSignIn(standin);
    const double second = sessionsBenchSignIn(standin);
    if (first < 0 || second < 0) return state.SkipWithError("sign-in refused");
    state.counters["first_sign_in_ms"] = first;
    state.counters["next_sign_in_ms"] = second;
    state.counters["peak_MB"] = benchPeakMegabytes();
  }
}
// None: a restart of a folder without sessions, on the same machine at the same time.
BENCHMARK(BM_FirstSignInAfterARestart)
    ->Arg(0)
    ->Arg(benchSize(20000, 50))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  BenchStart start;
  start.widgets = false;
  return benchMain(argc, argv, start);
}
