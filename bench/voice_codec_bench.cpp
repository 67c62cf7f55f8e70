// A minute of speech through the voice file conversion, both ways. The
// counters give the speed against real time (60 s of audio per iteration)
// and the peak resident memory, which must not grow with the length.
#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <cmath>
#include <sys/resource.h>
#include "BenchRun.h"
#include "EMVoiceConverter.h"

namespace {

constexpr double kSeconds = 60.0;

// Makes a mono 16-bit WAV at 8000 samples a second in memory: 60 s is 480,000 samples, or 960,000
// bytes after the header.
QByteArray voiceBenchWav(int samples) {
  QByteArray pcm(samples * 2, '\0');
  double phase = 0;
  for (int i = 0; i < samples; ++i) {
    const double t = i / 8000.0;
    // The pitch swings between 100 and 180 Hz, so the phase is summed step by step. Working it out
    // from t alone would not follow the changing frequency.
    phase += 2 * M_PI * (140 + 40 * std::sin(2 * M_PI * 0.7 * t)) / 8000.0;
    // The loudness factor runs from 0.1 to 1.0 and the two sines add up to less than 0.8, so the
    // value times 12000 stays below 9600 and fits a qint16.
    const double v = (0.55 + 0.45 * std::sin(2 * M_PI * 3 * t)) * (0.5 * std::sin(phase) + 0.3 * std::sin(2 * phase));
    qToLittleEndian<qint16>(qint16(v * 12000), pcm.data() + 2 * i);
  }
  QByteArray h("RIFF....WAVEfmt ");
  auto le32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
  auto le16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
  h += le32(16) + le16(1) + le16(1) + le32(8000) + le32(16000) + le16(2) + le16(16) + "data" + le32(pcm.size());
  return h + pcm;
}

// The kernel's high-water mark, which never falls. A difference of two readings shows only growth
// past the highest point reached before the first one.
long voiceBenchPeakKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// The directory is declared first because the paths are built from it. The constructor also
// encodes once, so the decoding run finds its AMR input ready.
struct VoiceBenchFiles {
  QTemporaryDir dir;
  QByteArray wav = QFile::encodeName(dir.filePath("a.wav"));
  QByteArray amr = QFile::encodeName(dir.filePath("a.amr"));
  QByteArray back = QFile::encodeName(dir.filePath("b.wav"));
  VoiceBenchFiles() {
    QFile f(dir.filePath("a.wav"));
    f.open(QIODevice::WriteOnly);
    f.write(voiceBenchWav(int(kSeconds * 8000)));
    f.close();
    wavFileToAmrFile(wav.constData(), amr.constData(), 1, 16);
  }
};

void BM_EncodeMinuteToAmr(benchmark::State &state) {
  VoiceBenchFiles files;
  // Read after the files are made, so the memory used to build the WAV and encode it once is
  // already in the baseline.
  const long before = voiceBenchPeakKb();
  for (auto _ : state) benchmark::DoNotOptimize(wavFileToAmrFile(files.wav.constData(), files.amr.constData(), 1, 16));
  // kIsRate divides by the measured time: 10 iterations in 2 s give 60 * 10 / 2 = 300 times real
  // time.
  state.counters["xRealTime"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peakGrowthKb"] = double(voiceBenchPeakKb() - before);
}
BENCHMARK(BM_EncodeMinuteToAmr)->Unit(benchmark::kMillisecond);

void BM_DecodeMinuteToWav(benchmark::State &state) {
  VoiceBenchFiles files;
  const long before = voiceBenchPeakKb();
  for (auto _ : state) benchmark::DoNotOptimize(amrFileToWavFile(files.amr.constData(), files.back.constData()));
  state.counters["xRealTime"] = benchmark::Counter(kSeconds * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["peakGrowthKb"] = double(voiceBenchPeakKb() - before);
}
BENCHMARK(BM_DecodeMinuteToWav)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) { return benchRunAll(argc, argv); }
