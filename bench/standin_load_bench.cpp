// The stand-in's HTTP host under load: how long one request takes while a
// hundred idle connections are open, and how long a burst of a hundred takes.
// Loopback only; the goal is under 100 ms for the request beside the idle ones.
#include <QApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>

#include "BenchSmoke.h"
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "Standin.h"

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

}  // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
