#pragma once
// The paths of the HTTP requests the suite's stand-in answered while a case
// records them, for a case that counts what a page sent:
//
//   StandinRequestLog log;   // records from here, once what was asked before landed
//   ...
//   EXPECT_EQ(log.countOnce("JoinMyCircle"), 1);
//
// The suite attaches it as its stand-in starts, before any client knows the
// port: the host calls it from its workers. A stand-in started again within a
// case logs nothing. Header only: the executables that use it link the stand-in.
#include <QString>
#include <QStringList>
#include <httplib.h>
#include <mutex>

#include "NothingUnderWay.h"
#include "Standin.h"
#include "TestSupport.h"
#include "UnderWay.h"
#include <gtest/gtest.h>

class StandinRequestLog {
 public:
  static void attach(Standin &standin) {
    state().standin = &standin;
    standin.http().set_logger([](const httplib::Request &req, const httplib::Response &) {
      State &s = state();
      std::lock_guard<std::mutex> lock(s.mutex);
      if (s.recording) s.paths << QString::fromStdString(req.path);
    });
  }

  // Before the attached stand-in goes.
  static void detach() { state().standin = nullptr; }

  // A request of an earlier step still on its way, or answered and not yet
  // logged, would be logged as this step's: the log starts once nothing is
  // under way (NothingUnderWay.h) and no request is on the stand-in's workers.
  StandinRequestLog() {
    Standin *standin = state().standin;
    const std::string late = TestSupport::waitUntilQuiet(
        [standin] { return UnderWay::total() == 0 && (!standin || standin->http().load().busy == 0); },
        [standin] {
          const size_t busy = standin ? standin->http().load().busy : 0;
          return UnderWay::describe() + (busy ? QStringLiteral(" (%1 on the stand-in's workers)").arg(busy) : QString());
        },
        60000);
    EXPECT_EQ(late, "") << "what was asked before the log started";
    record(true);
  }
  ~StandinRequestLog() { record(false); }
  StandinRequestLog(const StandinRequestLog &) = delete;
  StandinRequestLog &operator=(const StandinRequestLog &) = delete;

  // How many answered requests had a path ending in `ending`.
  int count(const QString &ending) const {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    int n = 0;
    for (const QString &p : s.paths) n += p.endsWith(ending) ? 1 : 0;
    return n;
  }
  // The same once at least `least` of them are in: the host logs a request
  // just after its answer went out, so the page may have the answer first.
  int countOnce(const QString &ending, int least = 1) const {
    EXPECT_TRUE(TestSupport::waitUntil([&] { return count(ending) >= least; }))
        << "at least " << least << " requests to " << ending.toStdString() << " logged";
    return count(ending);
  }

 private:
  struct State {
    std::mutex mutex;
    bool recording = false;
    QStringList paths;
    Standin *standin = nullptr;
  };
  static State &state() {
    static State s;
    return s;
  }
  static void record(bool on) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.recording = on;
    s.paths.clear();
  }
};
