// The stand-in's HTTP host under load: how long one request takes while a
// hundred idle connections are open, and how long a burst of a hundred takes.
// Loopback only; the goal is under 100 ms for the request beside the idle ones.
// And what one small write costs beside a large stored family: a like on one
// circle post while the circles document holds megabytes of comments.
#include <QApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Standin.h"
#include "StandinStore.h"
#include <QJsonArray>
#include <QJsonObject>

namespace {

int openIdleConnection(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

void BM_RequestBesideHundredIdleConnections(benchmark::State &state) {
  QTemporaryDir dir;
  Standin standin(dir.path());
  if (!standin.start(0, 0)) return state.SkipWithError("stand-in did not start");
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<int> idle;
    for (int i = 0; i < 100; ++i) idle.push_back(openIdleConnection(standin.httpPort()));
    httplib::Client client("127.0.0.1", standin.httpPort());
    client.set_read_timeout(120, 0);
    state.ResumeTiming();
    auto res = client.Post("/dating/Province/GetProvince", httplib::Params{});
    state.PauseTiming();
    if (!res || res->status != 200) state.SkipWithError("request failed");
    for (int fd : idle)
      if (fd >= 0) ::close(fd);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RequestBesideHundredIdleConnections)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5))->UseRealTime();

void BM_BurstOfHundredRequests(benchmark::State &state) {
  QTemporaryDir dir;
  Standin standin(dir.path());
  if (!standin.start(0, 0)) return state.SkipWithError("stand-in did not start");
  for (auto _ : state) {
    std::atomic<int> answered{0};
    std::vector<std::thread> burst;
    for (int i = 0; i < 100; ++i)
      burst.emplace_back([&] {
        httplib::Client client("127.0.0.1", standin.httpPort());
        client.set_read_timeout(120, 0);
        auto res = client.Post("/dating/Province/GetProvince", httplib::Params{});
        if (res && res->status == 200) ++answered;
      });
    for (std::thread &t : burst) t.join();
    if (answered != 100) state.SkipWithError("requests lost");
  }
}
BENCHMARK(BM_BurstOfHundredRequests)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5))->UseRealTime();

// The change the like route makes: the member's id added to one post's likes.
// Argument: megabytes of comments on the other posts.
void BM_UnrelatedLikeBesideComments(benchmark::State &state) {
  QTemporaryDir dir;
  StandinStore store(dir.path());
  const int floorsPerPost = int(state.range(0)) * 1024 * 1024 / (3 * 1500) / 20;
  store.update("circles", [&](QJsonObject &doc) {
    QJsonArray posts;
    for (int p = 0; p < 21; ++p) {
      QJsonArray floors;
      for (int f = 0; p > 0 && f < floorsPerPost; ++f)
        floors.append(QJsonObject{{"ID", f}, {"DiscussCRUID", "1002417"}, {"discussContent", QString(1500, QChar(u'评'))}});
      posts.append(QJsonObject{{"ID", 3200 + p}, {"likes", QJsonArray{}}, {"zan", 0}, {"floors", floors}});
    }
    doc.insert("circles", QJsonArray{QJsonObject{{"ID", 302}, {"posts", posts}}});
    return true;
  });
  int liker = 0;
  for (auto _ : state) {
    store.update("circles", [&](QJsonObject &doc) {
      QJsonArray circles = doc.value("circles").toArray();
      QJsonObject circle = circles.at(0).toObject();
      QJsonArray posts = circle.value("posts").toArray();
      QJsonObject post = posts.at(0).toObject();
      QJsonArray likes = post.value("likes").toArray();
      likes.append(QString::number(100000 + liker++));
      post.insert("likes", likes);
      post.insert("zan", likes.size());
      posts.replace(0, post);
      circle.insert("posts", posts);
      circles.replace(0, circle);
      doc.insert("circles", circles);
      return true;
    });
  }
}
BENCHMARK(BM_UnrelatedLikeBesideComments)
    ->Arg(benchSize(4, 1))
    ->Arg(benchSize(40, 1))
    ->Unit(benchmark::kMillisecond)
    ->Iterations(benchIterations(10))
    ->UseRealTime();

}  // namespace

int main(int argc, char **argv) { return benchMain(argc, argv); }
