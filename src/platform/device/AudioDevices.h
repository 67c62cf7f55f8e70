#pragma once
// The microphone and the speaker as the recorder and the player use them:
// 8 kHz mono 16-bit samples. A machine without one answers "none", as a
// phone does when access is refused. Tests switch in simulated devices.
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>

class AudioInputDevice {
 public:
  virtual ~AudioInputDevice() = default;
  // Samples arrive on the main thread until stop().
  virtual bool start(int sampleRate, std::function<void(const qint16 *samples, int count)> onSamples) = 0;
  virtual void stop() = 0;
};

class AudioOutputDevice {
 public:
  virtual ~AudioOutputDevice() = default;
  // Plays the samples; onFinished comes on the main thread once all were played.
  virtual bool start(int sampleRate, int channels, const QVector<qint16> &samples, std::function<void()> onFinished) = 0;
  virtual void stop() = 0;
};

namespace AudioDevices {
using MicrophoneFactory = std::function<std::unique_ptr<AudioInputDevice>()>;
using SpeakerFactory = std::function<std::unique_ptr<AudioOutputDevice>()>;
// nullptr when the machine has none.
std::unique_ptr<AudioInputDevice> makeMicrophone();
std::unique_ptr<AudioOutputDevice> makeSpeaker();
// A real speaker, and no simulated one switched in.
bool hasSystemSpeaker();
// Whether the app may record: a simulated microphone, or the system's. A
// machine without one answers no, as a phone whose member refused access.
bool hasMicrophone();
// Tests put their own devices in; an empty factory asks the system again.
void setMicrophoneFactory(MicrophoneFactory factory);
void setSpeakerFactory(SpeakerFactory factory);
}  // namespace AudioDevices

// A microphone that hears a PCM recording, 20 ms at a time on the app's clock,
// and silence after its end.
class SimulatedMicrophone : public AudioInputDevice {
 public:
  explicit SimulatedMicrophone(QVector<qint16> heard);
  ~SimulatedMicrophone() override;
  bool start(int sampleRate, std::function<void(const qint16 *, int)> onSamples) override;
  void stop() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

// What a simulated speaker played, shared with the test that reads it.
struct SimulatedSpeakerLog {
  mutable std::mutex mutex;
  QVector<qint16> played;
  int starts = 0;
  int stops = 0;
  QVector<qint16> samples() const {
    std::lock_guard<std::mutex> lock(mutex);
    return played;
  }
};

// A speaker that takes its samples in real-time pace on the app's clock.
class SimulatedSpeaker : public AudioOutputDevice {
 public:
  explicit SimulatedSpeaker(std::shared_ptr<SimulatedSpeakerLog> log);
  ~SimulatedSpeaker() override;
  bool start(int sampleRate, int channels, const QVector<qint16> &samples, std::function<void()> onFinished) override;
  void stop() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};
