// A camera frame for a video call: NV12 to planar 4:2:0 and the quarter turn,
// 352 x 288 (the call's size) beside 1280 x 720, in under 0.5 ms for the
// call's size and with no allocation per frame (counted: allocs_per_frame).
#include <benchmark/benchmark.h>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "BenchRun.h"
#include "CallFrameConverter.h"

namespace {
std::atomic<long> gCallFrameAllocations{0};
}

void *operator new(std::size_t n) {
  ++gCallFrameAllocations;
  if (void *p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }

namespace {

void BM_ConvertAndTurn(benchmark::State &state) {
  const int w = int(state.range(0)), h = int(state.range(1)), stride = w + 64;
  std::vector<uchar> nv12(size_t(stride) * h * 3 / 2);
  for (size_t i = 0; i < nv12.size(); ++i) nv12[i] = uchar(i * 31 % 251);
  std::vector<uchar> planar(size_t(CallFrameConverter::planarBytes(w, h))), turned(planar.size());
  const long before = gCallFrameAllocations;
  for (auto _ : state) {
    CallFrameConverter::nv12ToPlanar(nv12.data(), stride, nv12.data() + size_t(stride) * h, stride, w, h, planar.data());
    CallFrameConverter::turnPlanarClockwise(planar.data(), w, h, turned.data());
    benchmark::DoNotOptimize(turned.data());
    benchmark::ClobberMemory();
  }
  state.counters["allocs_per_frame"] = double(gCallFrameAllocations - before) / double(state.iterations());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(planar.size()));
}

}  // namespace

BENCHMARK(BM_ConvertAndTurn)->Args({352, 288})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
int main(int argc, char **argv) { return benchRunAll(argc, argv); }
