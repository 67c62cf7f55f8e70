/*
 * Records and plays voice notes for the device manager and switches the audio session around them.
 * A start sets the session to record and notes the time; a stop takes the length from that time,
 * converts the finished WAV to AMR and reports the AMR's path. Playing goes the other way and
 * decodes the AMR to a WAV first. Resets after a recording are sent to the main thread.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Clock.h"
#include "Dispatch.h"
#include "EMAudioPlayerUtil.h"
#include "EMAudioRecorderUtil.h"
#include "EMCDDeviceManager.h"
#include "EMVoiceConverter.h"
#include "EMVoicePaths.h"

namespace deviceManagerMediaFile {
// Session changes stay on the main thread, whichever thread reports.
void resetSessionOnMain() {
  Dispatch::mainAsync([] { EMCDDeviceManager::sharedInstance().setupAudioSessionCategory(0, false); });
}
}  // namespace deviceManagerMediaFile

void EMCDDeviceManager::asyncStartRecordingWithFileName(const QString &fileName, RecordCompletion completion) {
  if (isRecording()) {
    if (completion) completion(EMVoiceErrors::stillRecording());
    return;
  }
  if (fileName.isEmpty()) {
    if (completion) completion(EMVoiceErrors::noFileName());
    return;
  }
  setupAudioSessionCategory(2, true);
  recorderStartDate_ = Clock::instance().now();
  const QString path = EMVoicePaths::recordingPath(fileName);
  QDir().mkpath(QFileInfo(path).absolutePath());
  EMAudioRecorderUtil::sharedInstance().asyncStartRecordingWithPreparePath(path, std::move(completion));
}

void EMCDDeviceManager::asyncStopRecordingWithCompletion(StopCompletion completion) {
  if (!isRecording()) {
    if (completion) completion(QString(), 0, EMVoiceErrors::notRecording());
    return;
  }
  recorderEndDate_ = Clock::instance().now();
  const double duration = recorderEndDate_ - recorderStartDate_;
  // A press of 0.6 seconds is reported as too short at once, but the recorder runs on for another
  // second before it is stopped. Until it has finished or is cancelled, isRecording() stays true
  // and a new start gets stillRecording.
  if (duration < recordMinDuration()) {
    if (completion) completion(QString(), 0, EMVoiceErrors::tooShort());
    Dispatch::after(recordMinDuration(), [] {
      EMAudioRecorderUtil::sharedInstance().asyncStopRecordingWithCompletion(
          [](const QString &) { deviceManagerMediaFile::resetSessionOnMain(); });
    });
    return;
  }
  if (!completion) {
    EMAudioRecorderUtil::sharedInstance().asyncStopRecordingWithCompletion(nullptr);
    return;
  }
  // Whole seconds, cut down: 2.9 becomes 2. Shorter recordings have returned above, so the value
  // is at least 1.
  const int seconds = int(duration);
  EMAudioRecorderUtil::sharedInstance().asyncStopRecordingWithCompletion(
      [this, completion, seconds](const QString &recordPath) {
        if (!recordPath.isEmpty()) {
          const QString amrPath = EMVoicePaths::withExtension(recordPath, QStringLiteral("amr"));
          if (convertWAVToAMR(recordPath, amrPath)) {
            QFile::remove(recordPath);
            completion(amrPath, seconds, std::nullopt);
          } else {
            // No AMR means no voice to send; the WAV stays.
            QFile::remove(amrPath);
            completion(QString(), 0, EMVoiceErrors::conversionFailed());
          }
        }
        deviceManagerMediaFile::resetSessionOnMain();
      });
}

void EMCDDeviceManager::cancelCurrentRecording() { EMAudioRecorderUtil::sharedInstance().cancelCurrentRecording(); }

bool EMCDDeviceManager::isRecording() const { return EMAudioRecorderUtil::sharedInstance().isRecording(); }

void EMCDDeviceManager::asyncPlayingWithPath(const QString &path, PlayCompletion completion) {
  EMAudioPlayerUtil &player = EMAudioPlayerUtil::sharedInstance();
  // A sound that is still playing already holds the playback session, so it is stopped and the
  // session kept. Its completion is not called.
  if (player.isPlaying())
    player.stopCurrentPlaying();
  else
    setupAudioSessionCategory(1, true);
  const QString wavPath = EMVoicePaths::withExtension(path, QStringLiteral("wav"));
  // A WAV left by an earlier decode is played as it stands; only without one is the AMR decoded.
  if (QFile::exists(wavPath) || convertAMRToWAV(path, wavPath)) {
    player.asyncPlayingWithPath(wavPath, [this, completion](EMVoiceResult error) {
      // The session is reset before the completion runs, so a completion that starts the next
      // sound does not have its session switched off afterwards.
      setupAudioSessionCategory(0, false);
      if (completion) completion(error);
    });
  } else if (completion) {
    completion(EMVoiceErrors::conversionFailed());
  }
}

void EMCDDeviceManager::stopPlaying() {
  EMAudioPlayerUtil::sharedInstance().stopCurrentPlaying();
  setupAudioSessionCategory(0, false);
}

// Asks whether a player is held, not whether it is sounding at this moment.
bool EMCDDeviceManager::isPlaying() const { return EMAudioPlayerUtil::sharedInstance().hasPlayer(); }

// The converter's own answer: a file that exists may hold no sound.
bool EMCDDeviceManager::convertAMRToWAV(const QString &amrPath, const QString &wavPath) {
  if (!QFile::exists(amrPath)) return false;
  return EMVoiceConverter::amrToWav(amrPath, wavPath) == 0;
}

bool EMCDDeviceManager::convertWAVToAMR(const QString &wavPath, const QString &amrPath) {
  if (!QFile::exists(wavPath)) return false;
  return EMVoiceConverter::wavToAmr(wavPath, amrPath) == 0;
}
