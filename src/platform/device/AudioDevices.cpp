/*
 * Hands out microphones and speakers, from a test's factory if one is set and otherwise from the
 * multimedia module, and implements the simulated devices. The two factories are process-wide and
 * share one mutex. The simulated devices run on a repeating timer: at each tick the microphone
 * delivers a block of samples and the speaker moves one into its log.
 */
#include "AudioDevices.h"

#include "Dispatch.h"
#include "MultimediaModule.h"

namespace audioDevicesFile {

std::mutex &factoryMutex() {
  static std::mutex m;
  return m;
}
AudioDevices::MicrophoneFactory &microphoneFactory() {
  static AudioDevices::MicrophoneFactory f;
  return f;
}
AudioDevices::SpeakerFactory &speakerFactory() {
  static AudioDevices::SpeakerFactory f;
  return f;
}

// Seconds between ticks; at 8000 Hz mono a tick carries 8000 * 0.02 = 160 samples.
constexpr double kSimulatedTick = 0.02;

}  // namespace audioDevicesFile

std::unique_ptr<AudioInputDevice> AudioDevices::makeMicrophone() {
  {
    std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
    // A set factory has the last word: if it returns null there is no microphone, and the system
    // is not asked. It runs with the mutex held, so it must not call back into these functions,
    // which would lock the same mutex again.
    if (audioDevicesFile::microphoneFactory()) return audioDevicesFile::microphoneFactory()();
  }
  const MultimediaModule::Functions *system = MultimediaModule::functions();
  // Without the multimedia module the machine counts as having no device.
  return system ? system->makeMicrophone() : nullptr;
}

std::unique_ptr<AudioOutputDevice> AudioDevices::makeSpeaker() {
  {
    std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
    if (audioDevicesFile::speakerFactory()) return audioDevicesFile::speakerFactory()();
  }
  const MultimediaModule::Functions *system = MultimediaModule::functions();
  return system ? system->makeSpeaker() : nullptr;
}

bool AudioDevices::hasSystemSpeaker() {
  {
    std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
    if (audioDevicesFile::speakerFactory()) return false;
  }
  const MultimediaModule::Functions *system = MultimediaModule::functions();
  return system && system->hasSpeaker();
}

bool AudioDevices::hasMicrophone() {
  {
    std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
    // A simulated one is only made, never started, to see whether there is one.
    if (audioDevicesFile::microphoneFactory()) return audioDevicesFile::microphoneFactory()() != nullptr;
  }
  const MultimediaModule::Functions *system = MultimediaModule::functions();
  return system && system->hasMicrophone();
}

void AudioDevices::setMicrophoneFactory(MicrophoneFactory factory) {
  std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
  audioDevicesFile::microphoneFactory() = std::move(factory);
}

void AudioDevices::setSpeakerFactory(SpeakerFactory factory) {
  std::lock_guard<std::mutex> lock(audioDevicesFile::factoryMutex());
  audioDevicesFile::speakerFactory() = std::move(factory);
}

struct SimulatedMicrophone::Impl {
  QVector<qint16> heard;
  int position = 0;
  RepeatingTimer timer;
};

SimulatedMicrophone::SimulatedMicrophone(QVector<qint16> heard) : d(std::make_unique<Impl>()) {
  d->heard = std::move(heard);
}
SimulatedMicrophone::~SimulatedMicrophone() = default;

bool SimulatedMicrophone::start(int sampleRate, std::function<void(const qint16 *, int)> onSamples) {
  const int perTick = int(sampleRate * audioDevicesFile::kSimulatedTick);
  d->timer.start(audioDevicesFile::kSimulatedTick, [this, perTick, onSamples] {
    QVector<qint16> chunk(perTick, 0);
    // The block starts out as zeros, so whatever the recording can't fill is silence. The position
    // is kept across stop() and start(), which lets a second start go on where the first left off.
    for (int i = 0; i < perTick && d->position < d->heard.size(); ++i) chunk[i] = d->heard[d->position++];
    // The pointer is good during this call only; a receiver that keeps samples has to copy them.
    onSamples(chunk.constData(), perTick);
  });
  return true;
}

void SimulatedMicrophone::stop() { d->timer.stop(); }

struct SimulatedSpeaker::Impl {
  std::shared_ptr<SimulatedSpeakerLog> log;
  QVector<qint16> samples;
  int position = 0;
  RepeatingTimer timer;
};

SimulatedSpeaker::SimulatedSpeaker(std::shared_ptr<SimulatedSpeakerLog> log) : d(std::make_unique<Impl>()) {
  d->log = std::move(log);
}
SimulatedSpeaker::~SimulatedSpeaker() = default;

bool SimulatedSpeaker::start(int sampleRate, int channels, const QVector<qint16> &samples,
                             std::function<void()> onFinished) {
  d->samples = samples;
  d->position = 0;
  {
    std::lock_guard<std::mutex> lock(d->log->mutex);
    ++d->log->starts;
  }
  // Counts values over all channels, 320 a tick for 8000 Hz stereo. At least 1, as a step of 0
  // would never reach the end.
  const int perTick = qMax(1, int(sampleRate * channels * audioDevicesFile::kSimulatedTick));
  d->timer.start(audioDevicesFile::kSimulatedTick, [this, perTick, onFinished] {
    // The last block is shorter: with 400 samples and 160 a tick, the blocks are 160, 160 and 80.
    // Empty input finishes at the first tick.
    const int n = qMin(perTick, int(d->samples.size()) - d->position);
    {
      std::lock_guard<std::mutex> lock(d->log->mutex);
      d->log->played.append(d->samples.mid(d->position, n));
    }
    d->position += n;
    if (d->position >= d->samples.size()) {
      // Stopped before the callback, so a stop() called from there is not counted in the log.
      d->timer.stop();
      if (onFinished) onFinished();
    }
  });
  return true;
}

void SimulatedSpeaker::stop() {
  // Counts interrupted playback only; the log is locked because a test may read it from another
  // thread.
  if (d->timer.isActive()) {
    std::lock_guard<std::mutex> lock(d->log->mutex);
    ++d->log->stops;
  }
  d->timer.stop();
}
