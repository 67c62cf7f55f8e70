#pragma once
// One microphone recording at a time, into a WAV beside the given path.
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

#include "EMVoiceError.h"

class AudioRecorder;

class EMAudioRecorderUtil {
 public:
  static EMAudioRecorderUtil &sharedInstance();

  bool isRecording() const;
  // The path's extension becomes "wav".
  void asyncStartRecordingWithPreparePath(const QString &path, std::function<void(EMVoiceResult)> completion);
  // The recorder stops on a global queue; completion gets the WAV's path, or ""
  // when the recording failed, off the main thread.
  void asyncStopRecordingWithCompletion(std::function<void(const QString &recordPath)> completion);
  // Drops the recording without a report; the WAV stays on disk.
  void cancelCurrentRecording();
  std::shared_ptr<AudioRecorder> recorder() const;

 private:
  EMAudioRecorderUtil() = default;
  mutable std::mutex mutex_;
  std::shared_ptr<AudioRecorder> recorder_;
  double startDate_ = 0;
  std::function<void(const QString &)> stopCompletion_;
};
