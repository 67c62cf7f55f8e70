#pragma once
// Records the microphone into a WAV file (8 kHz, mono, 16-bit PCM) with a
// peak meter. stop() may come from any thread; the finish report follows on
// that thread.
#include <QString>
#include <functional>
#include <memory>

class AudioInputDevice;

class AudioRecorder : public std::enable_shared_from_this<AudioRecorder> {
 public:
  struct Settings {
    int sampleRate = 8000;
    int channels = 1;
    int bitDepth = 16;
  };
  // nullptr, with *error set, when there is no microphone or no file.
  static std::shared_ptr<AudioRecorder> create(const QString &wavPath, const Settings &settings, QString *error = nullptr);
  ~AudioRecorder();

  bool record();
  void stop();
  bool isRecording() const;
  QString url() const { return path_; }
  // Called once after stop() with whether the file was written.
  void setFinishHandler(std::function<void(bool success)> handler);

  void setMeteringEnabled(bool enabled) { metering_ = enabled; }
  // Takes the peak since the last update; peakPowerForChannel reads it in dB.
  void updateMeters();
  float peakPowerForChannel(int channel) const;

 private:
  AudioRecorder() = default;
  struct Impl;
  std::shared_ptr<Impl> d;
  QString path_;
  bool metering_ = false;
};
