/*
 * Holds one microphone recording and hands its WAV path to whoever asked for the stop. A recording
 * counts as running once record() has succeeded. A stop stores its completion and stops the
 * recorder on a global queue; the finish handler then clears the state and reports. The mutex
 * guards the recorder and the stop completion, which more than one thread touches.
 */
#include "EMAudioRecorderUtil.h"

#include "AudioRecorder.h"
#include "Clock.h"
#include "Dispatch.h"
#include "EMVoicePaths.h"

EMAudioRecorderUtil &EMAudioRecorderUtil::sharedInstance() {
  static EMAudioRecorderUtil util;
  return util;
}

bool EMAudioRecorderUtil::isRecording() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recorder_ != nullptr;
}

std::shared_ptr<AudioRecorder> EMAudioRecorderUtil::recorder() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return recorder_;
}

void EMAudioRecorderUtil::asyncStartRecordingWithPreparePath(const QString &path,
                                                             std::function<void(EMVoiceResult)> completion) {
  const QString wavPath = EMVoicePaths::withExtension(path, QStringLiteral("wav"));
  auto recorder = AudioRecorder::create(wavPath, AudioRecorder::Settings{8000, 1, 16});
  if (!recorder) {
    if (completion) completion(EMVoiceErrors::deviceFailed());
    return;
  }
  recorder->setMeteringEnabled(true);
  recorder->setFinishHandler([this, wavPath](bool success) {
    std::function<void(const QString &)> done;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Taken under the lock but called after it, so a completion that asks isRecording() does not
      // deadlock on the non-recursive mutex.
      done = std::move(stopCompletion_);
      stopCompletion_ = nullptr;
      recorder_.reset();
    }
    if (done) done(success ? wavPath : QString());
  });
  if (!recorder->record()) {
    if (completion) completion(EMVoiceErrors::deviceFailed());
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recorder_ = recorder;
    startDate_ = Clock::instance().now();
  }
  if (completion) completion(std::nullopt);
}

void EMAudioRecorderUtil::asyncStopRecordingWithCompletion(std::function<void(const QString &)> completion) {
  std::shared_ptr<AudioRecorder> recorder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopCompletion_ = std::move(completion);
    recorder = recorder_;
  }
  if (!recorder) return;
  // The captured shared pointer keeps the recorder alive until stop() returns, even when the
  // finish handler has already reset recorder_.
  Dispatch::globalAsync([recorder] { recorder->stop(); });
}

void EMAudioRecorderUtil::cancelCurrentRecording() {
  std::shared_ptr<AudioRecorder> recorder;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    recorder = std::move(recorder_);
    recorder_.reset();
    stopCompletion_ = nullptr;
  }
  if (!recorder) return;
  recorder->setFinishHandler(nullptr);
  if (recorder->isRecording()) recorder->stop();
}
