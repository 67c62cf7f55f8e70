// A video call on loopback through the in-process stand-in host: both sides
// send 15 camera frames and 50 voice frames a second for 60 seconds. Claims:
// the median frame delay (pushed to shown at the peer) under 100 ms; the
// bytes per second each way are reported (kB_per_s_a_to_b, kB_per_s_b_to_a).
#include <benchmark/benchmark.h>

#include "BenchKit.h"
#include "BenchSmoke.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <memory>

#include "AudioDevices.h"
#include "BuildConfig.h"
#include "CallFrameConverter.h"
#include "ImCallListener.h"
#include "ImCallService.h"
#include "ImChatService.h"
#include "ImClient.h"
#include "ImSeedSession.h"
#include "ImVideoView.h"
#include "Preferences.h"
#include "Standin.h"
#include "VideoCapture.h"

namespace {

// Holds just the latest phase and call id reported to one side; the benchmark polls it between
// events. It waits for 5 as ringing, 6 as answered and 0 as ended, so the starting -1 matches none
// of them before a first report. The callee gets the id it must answer from here.
struct PhaseLog : ImCallListener {
  int phase = -1;
  QString callId;
  void onCallStateChanged(const ImCallSession &s, int, const ImError &) override {
    phase = s.callPhase;
    callId = s.callId;
  }
};

// Returns once the sign-in has been answered. The log is attached as a raw pointer, so it has to
// outlive the client. The flag records that an answer came, not that it was a success.
std::unique_ptr<ImClient> callBenchClient(Standin &host, const QString &name, const imseed::Member &m, PhaseLog *log) {
  auto c = std::make_unique<ImClient>(name);
  c->setHostAddress(QUrl(QStringLiteral("ws://127.0.0.1:%1/").arg(host.wsPort())));
  c->startWithKey(QString::fromUtf8(BuildConfig::kImAppKey), "pro");
  c->chatService().setSessionToken(imseed::apiToken(host.httpPort(), m));
  c->callService().attachListener(log);
  bool in = false;
  c->chatService().signIn(m.cruID, QString::fromUtf8(BuildConfig::kImPassword), [&](const QVariantMap &, const ImError &) { in = true; });
  // The callback writes to a local by reference, so the function has to stay here until it has
  // run.
  benchAwait([&] { return in; }, 10000, "a sign-in's answer");
  return c;
}

// 15 turned planar frames of the sample picture with a band moving across.
std::vector<std::vector<uchar>> callBenchFrames() {
  QImage picture(352, 288, QImage::Format_RGB32);
  for (int y = 0; y < 288; ++y)
    for (int x = 0; x < 352; ++x) picture.setPixel(x, y, qRgb(x * 255 / 352, y * 255 / 288, (x + y) % 256));
  // Converted once; each of the 15 frames then starts from a copy and differs only in its band.
  const QByteArray nv12 = videoCaptureNv12FromImage(picture, 352, 288);
  std::vector<std::vector<uchar>> frames;
  std::vector<uchar> planar(size_t(CallFrameConverter::planarBytes(352, 288)));
  for (int i = 0; i < 15; ++i) {
    QByteArray f = nv12;
    // The band touches the brightness plane alone, its first 352 * 288 bytes. It steps 20 columns
    // a frame and is 16 wide: frame 14 covers columns 280 to 295, still inside the row of 352.
    for (int row = 0; row < 288; ++row)
      for (int col = i * 20; col < i * 20 + 16; ++col) f[row * 352 + col] = char(235);
    const auto *p = reinterpret_cast<const uchar *>(f.constData());
    // Rows are packed without padding, so the stride equals the width and the colour plane starts
    // at byte 101,376.
    CallFrameConverter::nv12ToPlanar(p, 352, p + 352 * 288, 352, 352, 288, planar.data());
    frames.emplace_back(planar.size());
    // The turn needs a separate target, while the planar buffer is reused. The byte count stays
    // the same although the sides swap to 288 x 352.
    CallFrameConverter::turnPlanarClockwise(planar.data(), 352, 288, frames.back().data());
  }
  return frames;
}

void BM_VideoCallLoopback(benchmark::State &state) {
  const int seconds = int(state.range(0));
  QTemporaryDir dir;
  Standin host(dir.path());
  if (!host.start()) return state.SkipWithError("stand-in did not start");
  AudioDevices::setMicrophoneFactory([] {
    // 120 seconds of a 440 Hz tone at 8,000 samples a second, longer than the 60-second call.
    QVector<qint16> tone(8000 * 120);
    for (int i = 0; i < tone.size(); ++i) tone[i] = qint16(6000 * std::sin(2 * M_PI * 440 * i / 8000.0));
    return std::make_unique<SimulatedMicrophone>(tone);
  });
  AudioDevices::setSpeakerFactory([] { return std::make_unique<SimulatedSpeaker>(std::make_shared<SimulatedSpeakerLog>()); });
  const auto frames = callBenchFrames();
  for (auto _ : state) {
    // Declared before the clients, so they are destroyed after them and the listener pointers stay
    // valid.
    PhaseLog aLog, bLog;
    auto a = callBenchClient(host, "benchCallA", imseed::kZhang, &aLog);
    auto b = callBenchClient(host, "benchCallB", imseed::kLi, &bLog);
    a->callService().startVideoCall(imseed::kLi.cruID, 50);
    benchAwait([&] { return bLog.phase == 5; }, 10000, "the call ringing at the callee");
    b->callService().answerCall(bLog.callId);
    benchAwait([&] { return aLog.phase == 6 && bLog.phase == 6; }, 10000, "the call answered at both ends");
    ImVideoView aView, bView;
    a->callService().currentSession().setRemoteVideoView(&aView);
    b->callService().currentSession().setRemoteVideoView(&bView);

    // Entry k of pushedAt is the push time of a's frame k, in ms on the shared clock.
    std::vector<double> pushedAt, delays;
    QElapsedTimer clock;
    clock.start();
    int sent = 0, seenAtB = 0;
    const int total = seconds * 15;
    // After the last push the loop waits for frames still under way, but no later than 2 s past
    // the nominal length: for 60 s, 900 frames and at most about 62 s.
    while (sent < total || (seenAtB < sent && clock.elapsed() < seconds * 1000 + 2000)) {
      // Each due time is counted from the start, so frame 30 is due at 2,000 ms and a late turn
      // does not push back the ones after it.
      if (sent < total && clock.nsecsElapsed() / 1e6 >= sent * 1000.0 / 15) {
        const auto &f = frames[size_t(sent % 15)];
        pushedAt.push_back(clock.nsecsElapsed() / 1e6);
        a->callService().pushPreviewFrame(f.data(), 352, 288);
        // The other side sends seven pictures ahead in the cycle; its frames load the link but
        // their delay is not measured.
        b->callService().pushPreviewFrame(frames[size_t((sent + 7) % 15)].data(), 352, 288);
        ++sent;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
      // One turn can show several frames, so all new ones are taken here, paired with pushes by
      // order. The second bound keeps the index inside pushedAt.
      while (seenAtB < bView.framesShown() && seenAtB < int(pushedAt.size()))
        delays.push_back(clock.nsecsElapsed() / 1e6 - pushedAt[size_t(seenAtB++)]);
    }
    // Time and counters are read before the call is ended, so hanging up adds nothing to the
    // rates.
    const double elapsed = clock.nsecsElapsed() / 1e9;
    const ImCallService::Counters ca = a->callService().counters(), cb = b->callService().counters();
    a->callService().endCall(aLog.callId, 3);
    benchAwait([&] { return bLog.phase == 0; }, 10000, "the call's end at the callee");
    state.SetIterationTime(elapsed);
    std::sort(delays.begin(), delays.end());
    if (!delays.empty()) {
      state.counters["median_delay_ms"] = delays[delays.size() / 2];
      // With 30 delays the index is 29, the largest; the min keeps it within the list.
      state.counters["p99_delay_ms"] = delays[std::min(delays.size() - 1, size_t(delays.size() * 0.99))];
    }
    state.counters["frames_shown_at_b"] = seenAtB;
    state.counters["frames_dropped_a"] = double(ca.videoDropped);
    state.counters["kB_per_s_a_to_b"] = ca.bytesSent / elapsed / 1000;
    state.counters["kB_per_s_b_to_a"] = cb.bytesSent / elapsed / 1000;
    state.counters["voice_frames_at_b"] = double(cb.audioReceived);
    state.counters["lost_at_b"] = double(cb.videoLost + cb.audioLost);
  }
  AudioDevices::setMicrophoneFactory({});
  AudioDevices::setSpeakerFactory({});
}

}  // namespace

// Manual time reports the sending loop alone, without the sign-ins and call setup done in the same
// iteration.
BENCHMARK(BM_VideoCallLoopback)->Arg(benchSize(60, 2))->UseManualTime()->Iterations(benchIterations(1))->Unit(benchmark::kSecond);

int main(int argc, char **argv) { return benchMain(argc, argv, BenchStart{.dataFolder = true}); }
