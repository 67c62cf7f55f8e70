// Sign-ins on the stand-in host when sessions pile up: a member's sign-in
// after one member signed in N times, the first sign-in after a restart that
// followed them, and the first sign-in on a folder whose sessions document
// carries N journalled lines (as an older version left it: it kept every
// session, one line a sign-in; taken over once), with the host's start beside
// them and the process's peak resident memory; and another member's sign-in
// beside one account signing in over and over on four threads, each sign-in
// presenting the token before it (a chain of replaced sessions) or none
// (plain), where the claim is that the chain costs no more than plain ones:
// within 1.5 times; and the passwords checked when many blocks guess one
// phone's, with the member's sign-in from his own place after them.
// Each sign-in is a real one over HTTP, the password hash included
// (about 10 ms of it).
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "AccountRoutes.h"
#include "BenchKit.h"
#include "Clock.h"
#include "Standin.h"
#include "StandinLogin.h"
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

// Argument: how many times 张伟 signed in before a restart (none: a folder
// without sessions); the first and the next sign-in after it.
void BM_FirstSignInAfterARestart(benchmark::State &state) {
  const int count = int(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    {
      Standin before(dir.path());
      if (!before.start(0, 0)) return state.SkipWithError("stand-in did not start");
      for (int i = 0; i < count; ++i)
        if (AccountRoutes::openSession(before.store(), QStringLiteral("100231")).isEmpty())
          return state.SkipWithError("no session");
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
BENCHMARK(BM_FirstSignInAfterARestart)
    ->Arg(0)
    ->Arg(benchSize(20000, 50))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// Argument: the journalled lines (none: no sessions at all), each a sign-in
// of 张伟 kept the older way (every session at the top of the document, keyed
// by its token's hash), on a document of as many of his sessions before them,
// a thousand at least: the folder the older version left after twice as many
// sign-ins (its journal is folded into the document once it outgrows it). The
// lines are written here as the store writes them (a header naming the
// document's hash, then one change a line): through the store each would
// cost a diff of the whole document and a sync, minutes in all.
void BM_FirstSignInOnAnOlderFolder(benchmark::State &state) {
  const int lines = int(state.range(0));
  const auto hashOf = [](const QByteArray &bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  };
  const auto sessionOf = [&](const QString &token) { return QString::fromLatin1(hashOf(token.toUtf8())); };
  for (auto _ : state) {
    QTemporaryDir dir;
    {
      Standin seeding(dir.path());  // the seed members
      if (!seeding.start(0, 0)) return state.SkipWithError("stand-in did not start");
    }
    const qint64 now = qint64(Clock::instance().now());
    if (lines > 0) {
      const int before = std::max(lines, 1000);
      StandinStore(dir.path()).update(QStringLiteral("sessions"), [&](QJsonObject &doc) {
        for (int i = 0; i < before; ++i)
          doc.insert(sessionOf(QStringLiteral("before-%1").arg(i)),
                     QJsonObject{{"member", "100231"}, {"lastUsed", now - before - lines + i}});
        return true;
      });
      QFile document(dir.filePath(QStringLiteral("sessions.json")));
      if (!document.open(QIODevice::ReadOnly)) return state.SkipWithError("no document");
      const QByteArray base = hashOf(document.readAll());
      QFile journal(dir.filePath(QStringLiteral("sessions.journal")));
      if (!journal.open(QIODevice::WriteOnly)) return state.SkipWithError("no journal");
      journal.write(QJsonDocument(QJsonObject{{"base", QString::fromLatin1(base)},
                                              {"check", QString::fromLatin1(hashOf(base).left(16))}})
                        .toJson(QJsonDocument::Compact) +
                    '\n');
      for (int i = 0; i < lines; ++i) {
        const QJsonObject change{{"p", QJsonArray{sessionOf(QStringLiteral("mine-%1").arg(i))}},
                                 {"v", QJsonObject{{"lastUsed", now - lines + i}, {"member", "100231"}}}};
        journal.write(QJsonDocument(QJsonArray{change}).toJson(QJsonDocument::Compact) + '\n');
      }
    }
    QElapsedTimer t;
    t.start();
    Standin standin(dir.path());
    if (!standin.start(0, 0)) return state.SkipWithError("stand-in did not start");
    state.counters["start_ms"] = double(t.nsecsElapsed()) / 1e6;
    const double first = sessionsBenchSignIn(standin);
    const double second = sessionsBenchSignIn(standin);
    if (first < 0 || second < 0) return state.SkipWithError("sign-in refused");
    // The newest session of the journal was read back and is kept.
    if (lines > 0 && AccountRoutes::memberForToken(standin.store(), QStringLiteral("mine-%1").arg(lines - 1)) != "100231")
      return state.SkipWithError("the journal was not read back");
    state.counters["first_sign_in_ms"] = first;
    state.counters["next_sign_in_ms"] = second;
    state.counters["peak_MB"] = benchPeakMegabytes();
  }
}
// None: a restart of a folder without sessions, on the same machine at the same time.
BENCHMARK(BM_FirstSignInOnAnOlderFolder)
    ->Arg(0)
    ->Arg(benchSize(20000, 50))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

// A real sign-in of 张伟 presenting `held` (the token the copy holds, or a
// blank for none); the new token, empty when refused.
QString sessionsBenchSignInHolding(quint16 port, const QString &held) {
  const int bt = 3;
  const auto coded = standinlogin::codedPassword(QStringLiteral("13800138001"), QStringLiteral("zhangwei123"), bt);
  if (!coded) return {};
  httplib::Client http("127.0.0.1", port);
  http.set_read_timeout(60, 0);
  auto res = http.Post(Standin::apiPrefix() + "Account/App_Login1",
                       httplib::Headers{{"pu", "13800138001"},
                                        {"cct", standinlogin::kCct.toStdString()},
                                        {"bt", std::to_string(bt)},
                                        {"at", std::to_string(bt + 8)},
                                        {"pl", std::to_string(std::strlen("zhangwei123"))},
                                        {"token", held.isEmpty() ? std::string(" ") : held.toStdString()}},
                       httplib::Params{{"UserName", "13800138001"}, {"Password", coded->toStdString()}});
  return res && res->has_header("Token") ? QString::fromStdString(res->get_header_value("Token")) : QString();
}

// Argument: 1 for a chain (each of 张伟's sign-ins presents the token before
// it, on four threads), 0 for plain sign-ins on as many threads. After the
// first `warm` of them, 20 sign-ins of 李娜 are timed while they go on; then
// how many of 张伟's tokens are still live.
void BM_SignInBesideAChain(benchmark::State &state) {
  const bool chain = state.range(0) == 1;
  const int threads = 4;
  const int warm = benchSize(2000, 20);
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin standin(dir.path());
    if (!standin.start(0, 0)) return state.SkipWithError("stand-in did not start");
    const quint16 port = standin.httpPort();
    std::atomic<bool> stop{false};
    std::atomic<int> done{0}, refused{0};
    std::mutex tokensMutex;
    QStringList tokens;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&] {
        QString held;
        while (!stop) {
          const QString token = sessionsBenchSignInHolding(port, chain ? held : QString());
          if (token.isEmpty()) {
            ++refused;
            continue;
          }
          held = token;
          ++done;
          std::lock_guard<std::mutex> lock(tokensMutex);
          tokens << token;
        }
      });
    while (done < warm && refused < warm) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::vector<double> ms;
    for (int i = 0; i < 20; ++i) {
      QElapsedTimer t;
      t.start();
      if (standinlogin::sessionToken(port, "13912345672", "lina888888").empty()) {
        stop = true;
        for (std::thread &w : workers) w.join();
        return state.SkipWithError("李娜's sign-in refused");
      }
      ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    stop = true;
    for (std::thread &w : workers) w.join();
    if (refused > 0) return state.SkipWithError("a sign-in of the chain was refused");
    int live = 0;
    for (const QString &token : tokens)
      live += !AccountRoutes::memberForToken(std::as_const(standin.store()), token).isEmpty();
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["sign_ins"] = done.load();
    state.counters["live_sessions"] = live;
    state.counters["peak_MB"] = benchPeakMegabytes();
  }
}
// Plain sign-ins first, then the chain, on the same machine at the same time.
BENCHMARK(BM_SignInBesideAChain)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Argument: how many blocks guess 张伟's password, ten wrong ones each (each
// block's share), 32 sent at a time, after he signed in from a block of his
// own. Counted: the passwords the host checked (the phone's budget at most)
// and the guesses it refused unchecked, and the time all took; then his
// right password from his own block is timed, and from a new block answered
// (refused once the budget is used up).
void BM_SignInAfterGuessesFromManyBlocks(benchmark::State &state) {
  const int blocks = int(state.range(0));
  constexpr int kSenders = 32;
  const QString phone = QStringLiteral("13800138001"), password = QStringLiteral("zhangwei123");
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin standin(dir.path());
    if (!standin.start(0, 0)) return state.SkipWithError("stand-in did not start");
    if (standinlogin::loginFrom(standin.httpPort(), "127.200.0.9", phone, password).result != 1)
      return state.SkipWithError("his first sign-in was refused");
    const qint64 checksBefore = AccountRoutes::passwordChecks(standin.store());
    std::atomic<int> next{0}, wrong{0}, refused{0};
    const int guesses = blocks * AccountRoutes::kMaxWrongPasswords;
    QElapsedTimer all;
    all.start();
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
      senders.emplace_back([&] {
        for (int i = next++; i < guesses; i = next++) {
          const std::string from = "127." + std::to_string(1 + i % blocks / 250) + "." + std::to_string(i % blocks % 250) + ".9";
          const int result =
              standinlogin::loginFrom(standin.httpPort(), from.c_str(), phone, QStringLiteral("guess%1").arg(i)).result;
          wrong += result == -7;
          refused += result == AccountRoutes::TooManyAttempts;
        }
      });
    for (std::thread &t : senders) t.join();
    const double guessSeconds = double(all.nsecsElapsed()) / 1e9;
    if (wrong + refused != guesses) return state.SkipWithError("a guess was neither refused nor wrong");
    QElapsedTimer t;
    t.start();
    const standinlogin::LoginAnswer member = standinlogin::loginFrom(standin.httpPort(), "127.200.0.10", phone, password);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (member.result != 1) return state.SkipWithError("the member's right password was refused at his own place");
    state.counters["checked"] = double(AccountRoutes::passwordChecks(standin.store()) - checksBefore - 1);
    state.counters["refused"] = refused.load();
    state.counters["guesses_s"] = guessSeconds;
    state.counters["own_place_ms"] = ms;
    state.counters["new_place"] = standinlogin::loginFrom(standin.httpPort(), "127.201.0.9", phone, password).result;
  }
}
BENCHMARK(BM_SignInAfterGuessesFromManyBlocks)
    ->Arg(benchSize(5, 5))
    ->Arg(benchSize(200, 12))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv) {
  BenchStart start;
  start.widgets = false;
  return benchMain(argc, argv, start);
}
