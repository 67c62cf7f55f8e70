// A thousand comments on one status post, one after another as its author
// sends them from the detail page (any other member is held to a share of a
// post and a rate), on the stand-in host: what each costs while the
// post fills up (min / median / max milliseconds), the bytes the store writes
// for the 250th and the 1,000th comment, and how far the process's resident
// memory grows over the run (after the first comment, to the end).
#include <QFile>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <vector>

#include "BenchKit.h"
#include "Standin.h"
#include "StandinStore.h"
#include "StandinToken.h"
#include <QApplication>

namespace {

double statusCommentsResidentMb() {
  QFile f(QStringLiteral("/proc/self/statm"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> fields = f.readAll().split(' ');
  return fields.size() > 1 ? fields[1].toDouble() * 4096 / (1024 * 1024) : 0;
}

// Argument: the number of comments.
void BM_CommentsOnOneStatusPost(benchmark::State &state) {
  const int count = int(state.range(0));
  for (auto _ : state) {
    QTemporaryDir dir;
    Standin standin(dir.path());
    if (!standin.start(0, 0)) return state.SkipWithError("stand-in did not start");
    const std::string token = standinlogin::sessionToken(standin.httpPort(), "13800138001", "zhangwei123");
    if (token.empty()) return state.SkipWithError("no sign-in");
    httplib::Client client("127.0.0.1", standin.httpPort());
    client.set_read_timeout(120, 0);
    // A comment of forty characters, as members write them.
    const std::string text = QString(40, QChar(u'评')).toStdString();
    std::vector<double> ms;
    double bytesAt250 = 0, bytesAtLast = 0, residentAfterFirst = 0;
    for (int i = 1; i <= count; ++i) {
      const qint64 before = standin.store().bytesWritten();
      QElapsedTimer t;
      t.start();
      auto res = client.Post(Standin::apiPrefix() + "API/AddSincerityRing_discuss", {{"token", token}},
                             httplib::Params{{"srID", "50004"}, {"DiscussCRUID", "100231"}, {"DiscussCRUName", ""},
                                             {"byDiscussCRUID", ""}, {"byDiscussCRUName", ""}, {"DiscussType", "1"},
                                             {"yl1", ""}, {"discussContent", text}, {"sState", "1"}});
      ms.push_back(double(t.nsecsElapsed()) / 1e6);
      if (!res || res->status != 200 || res->body.find("\"Result\":1") == std::string::npos)
        return state.SkipWithError("comment refused");
      const double written = double(standin.store().bytesWritten() - before);
      if (i == 1) residentAfterFirst = statusCommentsResidentMb();
      if (i == 250) bytesAt250 = written;
      if (i == count) bytesAtLast = written;
    }
    const double residentGrowth = statusCommentsResidentMb() - residentAfterFirst;
    std::sort(ms.begin(), ms.end());
    state.counters["min_ms"] = ms.front();
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["bytes_250th"] = bytesAt250;
    state.counters["bytes_last"] = bytesAtLast;
    state.counters["rss_growth_MB"] = residentGrowth;
  }
}
BENCHMARK(BM_CommentsOnOneStatusPost)
    ->Arg(benchSize(1000, 20))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv); }
