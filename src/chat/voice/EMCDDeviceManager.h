#pragma once
// The process-wide voice device manager: recording, playback and the audio
// session (Media), the new-message sound and vibration (Remind), the
// microphone level (Microphone) and the proximity sensor (ProximitySensor).
#include <QString>
#include <functional>

#include "AudioSession.h"
#include "EMVoiceError.h"

class EMCDDeviceManagerProximitySensorDelegate {
 public:
  virtual ~EMCDDeviceManagerProximitySensorDelegate() = default;
  virtual void proximitySensorChanged(bool isCloseToUser) = 0;
};

class EMCDDeviceManagerDelegate : public EMCDDeviceManagerProximitySensorDelegate {};

class EMCDDeviceManager {
 public:
  using RecordCompletion = std::function<void(EMVoiceResult)>;
  using StopCompletion = std::function<void(const QString &recordPath, int aDuration, EMVoiceResult)>;
  using PlayCompletion = std::function<void(EMVoiceResult)>;

  static EMCDDeviceManager &sharedInstance();

  // Media
  void asyncStartRecordingWithFileName(const QString &fileName, RecordCompletion completion);
  // The completion may come off the main thread.
  void asyncStopRecordingWithCompletion(StopCompletion completion);
  void cancelCurrentRecording();
  bool isRecording() const;
  static double recordMinDuration() { return 1.0; }
  void asyncPlayingWithPath(const QString &path, PlayCompletion completion);
  void stopPlaying();
  bool isPlaying() const;
  // 0 ambient, 1 playback, 2 record.
  EMVoiceResult setupAudioSessionCategory(int category, bool isActive);
  bool convertAMRToWAV(const QString &amrPath, const QString &wavPath);
  bool convertWAVToAMR(const QString &wavPath, const QString &amrPath);

  // Remind
  quint32 playNewMessageSound();
  quint32 playVibration();

  // Microphone: the peak level of the running recording, 0 to 1.
  double emPeekRecorderVoiceMeter();

  // ProximitySensor
  bool isSupportProximitySensor() const { return isSupportProximitySensor_; }
  bool isCloseToUser() const { return isCloseToUser_; }
  bool enableProximitySensor();
  bool disableProximitySensor();
  void sensorStateChanged();

  EMCDDeviceManagerDelegate *delegate() const { return delegate_; }
  void setDelegate(EMCDDeviceManagerDelegate *delegate) { delegate_ = delegate; }
  AudioSession::Category currCategory() const { return currCategory_; }
  bool currActive() const { return currActive_; }
  double recorderStartDate() const { return recorderStartDate_; }
  double recorderEndDate() const { return recorderEndDate_; }

 private:
  EMCDDeviceManager();
  double recorderStartDate_ = 0;
  double recorderEndDate_ = 0;
  AudioSession::Category currCategory_ = AudioSession::Category::Ambient;
  bool currActive_ = false;
  bool isSupportProximitySensor_ = false;
  bool isCloseToUser_ = false;
  EMCDDeviceManagerDelegate *delegate_ = nullptr;
};
